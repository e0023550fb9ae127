#pragma once

// The container's collaborators at their edges: a scripted editor, a recording desktop, switchable
// trust, stores in a temporary folder and a scripted alert presenter.

#include "WorkflowExtension/Controllers/ContainerServices.h"

#include "Platform/AccessibilityTrust.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/HostAutomation.h"
#include "Platform/IniSettingsStore.h"
#include "Platform/ScriptedAlertPresenter.h"
#include "Platform/Workspace.h"
#include "Support/RecordingWorkspace.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

// "ok", "error" (a failure without a message) or "error:<message>".
inline Platform::ScriptResult scriptResult(const QString &form)
{
    if (form == QLatin1String("ok"))
        return std::nullopt;
    if (form == QLatin1String("error"))
        return Platform::ScriptError{};
    return Platform::ScriptError{form.section(u':', 1)};
}

// Answers each run from the event loop, as the editor does, unless its answers are held.
class ScriptedHostAutomation final : public Platform::HostAutomation
{
public:
    Platform::ScriptResult importResult, checkResult, pickResult;
    QStringList runs; // "import <path>", "check <title>", "pick <title>", in order
    std::function<void()> whileImporting; // what happens elsewhere while the editor imports
    QString holdAnswersTo; // "import", "check" or "pick": those answers wait for answerHeld()
    int waiting = 0;          // runs whose answer has not been handled to its end yet

    void importDestinationFile(const QString &path, QObject *context, Completion done) override
    {
        runs.append(QStringLiteral("import ") + path);
        if (whileImporting)
            whileImporting();
        answer(runs.last(), context, [done, result = importResult] { done(result); });
    }
    void checkShareMenuItem(const QString &title, QObject *context, Completion done) override
    {
        runs.append(QStringLiteral("check ") + title);
        answer(runs.last(), context, [done, result = checkResult] { done(result); });
    }
    void pickShareMenuItem(const QString &title, QObject *context, Completion done) override
    {
        runs.append(QStringLiteral("pick ") + title);
        answer(runs.last(), context, [done, result = pickResult] { done(result); });
    }
    void listShareMenuItems(QObject *context, ListCompletion done) override
    {
        runs.append(QStringLiteral("list"));
        answer(runs.last(), context, [done] { done(std::nullopt, {}); });
    }

    qsizetype heldAnswers() const { return m_held.size(); }

    // Gives the held answers, each to a caller still there.
    void answerHeld()
    {
        for (const auto &give : std::exchange(m_held, {}))
            give();
    }

private:
    void answer(const QString &run, QObject *context, std::function<void()> give)
    {
        ++waiting;
        auto deliver = [this, caller = QPointer<QObject>(context), give = std::move(give)] {
            if (caller)
                give();
            --waiting;
        };
        if (!holdAnswersTo.isEmpty() && run.startsWith(holdAnswersTo + u' '))
            m_held.append(deliver);
        else
            QTimer::singleShot(0, &m_lifetime, deliver);
    }

    QList<std::function<void()>> m_held;
    QObject m_lifetime; // answers still on their way when the fixture goes reach no one
};

// Runs one turn of a controller to its end: false when it did not end.
inline bool runTurn(const std::function<void(QObject *turn, std::function<void()> done)> &start)
{
    QObject turn;
    bool done = false;
    start(&turn, [&done] { done = true; });
    return QTest::qWaitFor([&] { return done; }, 10000);
}

class SwitchableTrust final : public Platform::AccessibilityTrust
{
public:
    bool trusted = true;
    mutable QList<bool> prompts;

    bool isProcessTrusted(bool prompt) const override
    {
        prompts.append(prompt);
        return trusted;
    }
};

// One container's world in a temporary folder: its bundle (with the share-destination file unless
// removed), its own and the app group's stores, and a Downloads folder.
class ContainerFixture
{
public:
    explicit ContainerFixture(const QDBusConnection &bus = QDBusConnection(QStringLiteral("no bus")))
        : notifications(bus)
    {
        QDir(m_folder.path()).mkpath(QStringLiteral("Resources"));
        QFile file(destinationFile());
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"name": "Quorvella", "program": "com.quorvella.fcp.export"})");
        Platform::AlertPresenter::setProcessPresenter(&alerts);
    }
    ~ContainerFixture() { Platform::AlertPresenter::setProcessPresenter(nullptr); }

    QString destinationFile() const { return m_folder.filePath(QStringLiteral("Resources/Quorvella.fcpxdest")); }
    void removeDestinationFile() { QFile::remove(destinationFile()); }
    QString downloadsFolder() const { return m_folder.filePath(QStringLiteral("Downloads")); }

    // Puts a file where the app group's folder is, so that its store can no longer be written (as
    // root, too), and back.
    bool blockAppGroupFolder(bool blocked)
    {
        const QString folder = m_folder.filePath(QStringLiteral("group"));
        const QString away = folder + QStringLiteral(".away");
        if (!blocked)
            return QFile::remove(folder) && QDir().rename(away, folder);
        QFile blocker(folder);
        return QDir().rename(folder, away) && blocker.open(QIODevice::WriteOnly);
    }

    // The stated answers, in the alert test mode's form.
    void answerAlerts(const QString &answers)
    {
        for (const auto &answer : Platform::ScriptedAlertPresenter::parseAnswers(answers))
            alerts.addAnswer(answer);
    }

private:
    QTemporaryDir m_folder;

public:
    ScriptedHostAutomation automation;
    SwitchableTrust trust;
    RecordingWorkspace workspace;
    Platform::IniSettingsStore standardDefaults{m_folder.filePath(QStringLiteral("standard.ini")),
                                                Platform::IniSettingsStore::ForeignWrites::ignored};
    Platform::IniSettingsStore appGroupDefaults{m_folder.filePath(QStringLiteral("group/group.ini")),
                                                Platform::IniSettingsStore::ForeignWrites::ignored};
    Platform::ScriptedAlertPresenter alerts;
    Platform::DistributedNotificationCenter notifications;
    QNetworkAccessManager network;
    ContainerServices services{Platform::Bundle(m_folder.filePath(QStringLiteral("Resources"))),
                               automation,
                               trust,
                               workspace,
                               standardDefaults,
                               appGroupDefaults,
                               notifications,
                               network,
                               downloadsFolder()};
};
