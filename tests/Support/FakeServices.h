#pragma once

// Everything an extension view-model works with, as fakes: the proof service on the fixtures, a
// session store on a keychain in memory, settings in memory, a recording desktop, scripted alerts
// and panels, notification centres that record what is posted, and a scripted launcher.
// `services` is handed to the view-models under test.

#include "FakeProofService.h"
#include "RecordingWorkspace.h"

#include "WorkflowExtension/Controllers/ExtensionServices.h"
#include "Platform/NotificationCenter.h"

#include "Halvane/Models/SessionStore.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/MemoryKeychain.h"
#include "Platform/ScriptedAlertPresenter.h"
#include "Platform/ScriptedFilePanels.h"
#include "Platform/SettingsStore.h"

#include <QCoreApplication>
#include <QMap>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <memory>

// Settings in memory; "set <key>=<value>" and "remove <key>" in order.
class MemorySettingsStore final : public Platform::SettingsStore
{
public:
    QMap<QString, QVariant> values;
    QStringList writes;

    QVariant value(const QString &key) const override { return values.value(key); }
    bool setValue(const QString &key, const QVariant &value) override
    {
        values.insert(key, value);
        writes.append(QStringLiteral("set %1=%2").arg(key, value.toString()));
        emit valueChanged(key);
        return true;
    }
    bool remove(const QString &key) override
    {
        values.remove(key);
        writes.append(QStringLiteral("remove ") + key);
        emit valueChanged(key);
        return true;
    }
};

// Posts nothing anywhere: records "<name>" or "<name> <object>" in order. Observers registered on
// it are called by post() like real receivers in this process.
class RecordingNotificationCenter final : public Platform::DistributedNotificationCenter
{
public:
    RecordingNotificationCenter() : DistributedNotificationCenter(QDBusConnection(QStringLiteral("no bus"))) {}

    mutable QStringList posts;
    // Called with every post, after it is recorded (tests order it against other records).
    std::function<void(const QString &name)> onPost;

    bool post(const QString &name, const std::optional<QString> &object = std::nullopt) const override
    {
        posts.append(object ? name + u' ' + *object : name);
        if (onPost)
            onPost(name);
        for (const auto &[observer, observed, handler] : m_observers)
            if (observer && observed == name)
                handler({name, object});
        return true;
    }
    bool addObserver(QObject *observer, const QString &name, Handler handler) override
    {
        m_observers.append({observer, name, std::move(handler)});
        return true;
    }
    void removeObserver(QObject *observer, const QString &name) override
    {
        m_observers.removeIf([&](const auto &o) { return std::get<0>(o) == observer && std::get<1>(o) == name; });
    }

private:
    QList<std::tuple<QPointer<QObject>, QString, Handler>> m_observers;
};

// The container program's launch, scripted: whether it runs, whether it is installed, and the
// open's answer (none: success). Records "isRunning <id>", "url <id>", "open <program>".
class ScriptedLauncher final : public ApplicationLauncher
{
public:
    bool running = false;
    QString installedProgram = QStringLiteral("/opt/quorvella/quorvella-container");
    std::optional<QString> openError;
    mutable QStringList calls;

    bool isRunning(const QString &bundleIdentifier) const override
    {
        calls.append(QStringLiteral("isRunning ") + bundleIdentifier);
        return running;
    }
    QString urlForApplication(const QString &bundleIdentifier) const override
    {
        calls.append(QStringLiteral("url ") + bundleIdentifier);
        return installedProgram;
    }
    void openApplication(const QString &program, const QString &, Completion completion) override
    {
        calls.append(QStringLiteral("open ") + program);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [completion, error = openError] { completion(error); },
                                  Qt::QueuedConnection);
    }
    // With an error: a program asked to end kept its name.
    std::optional<QString> endingError;
    void afterEndingOwner(const QString &bundleIdentifier, Completion completion) override
    {
        calls.append(QStringLiteral("afterEnding ") + bundleIdentifier);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [completion, error = endingError] { completion(error); },
                                  Qt::QueuedConnection);
    }
};

struct FakeServices
{
    FakeProofService proofService;
    std::shared_ptr<Platform::MemoryKeychain> keychain = std::make_shared<Platform::MemoryKeychain>();
    Halvane::SessionStore sessionStore{proofService, keychain};
    MemorySettingsStore standardDefaults;
    MemorySettingsStore appGroupDefaults;
    RecordingWorkspace workspace;
    Platform::ScriptedFilePanels filePanels;
    Platform::ScriptedAlertPresenter alerts;
    RecordingNotificationCenter notifications;
    Platform::NotificationCenter localNotifications;
    QNetworkAccessManager network;
    ScriptedLauncher launcher;
    QTemporaryDir caches;
    QObject *hostProxy = nullptr;

    ExtensionServices services{proofService,
                               sessionStore,
                               standardDefaults,
                               appGroupDefaults,
                               workspace,
                               filePanels,
                               alerts,
                               notifications,
                               localNotifications,
                               network,
                               launcher,
                               QStringLiteral("1.0.0"),
                               caches.path(),
                               [this] { return hostProxy; }};
};
