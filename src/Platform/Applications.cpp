/*
 * Finds, starts and waits for the suite's programs through their session-bus names. A launch
 * creates a PendingLaunch that watches for the name's registration before the program starts, then
 * reports once, deferred to the event loop, whether the name appeared, the time ran out or the
 * start failed. Separately, endRequested records in the process-wide EndingOwners which unique
 * owner was asked to end. afterEndingOwner then uses an EndingOwnerWait to hold a caller back
 * until that owner has released the name, so that a program on its way out is not taken for one
 * that listens.
 */
#include "Platform/Applications.h"

#include "Platform/Deployment.h"
#include "Platform/HostAutomationOverDBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

namespace Platform::Applications {

namespace {

// Any identifier other than these three gives an empty name, which leaves urlForApplication with
// no path.
QString programName(const QString &bundleIdentifier)
{
    if (bundleIdentifier == Deployment::suiteIdentifier())
        return QStringLiteral("quorvella-container");
    if (bundleIdentifier == Deployment::exportIdentifier())
        return QStringLiteral("quorvella-export");
    if (bundleIdentifier == HostAutomationBus::serviceName())
        return QStringLiteral("standin-host");
    return {};
}

QString couldNotStart(const QString &programPath)
{
    return QStringLiteral("The application at %1 could not be started.").arg(programPath);
}

QString didNotStart(const QString &bundleIdentifier, int timeLimitMs)
{
    // A limit of 10000 ms reads "within 10 seconds"; a limit of 2500 ms reads "within 2.5
    // seconds".
    return QStringLiteral("The application %1 did not start within %2 seconds.")
        .arg(bundleIdentifier)
        .arg(timeLimitMs / 1000.0);
}

QString executableIn(const QString &folder, const QString &name)
{
    // The name is taken relative to the folder; a directory, or a file of that name that cannot be
    // executed, is skipped.
    const QFileInfo candidate(QDir(folder), name);
    return candidate.isFile() && candidate.isExecutable() ? candidate.absoluteFilePath() : QString();
}

// Reports the outcome of one launch once: the name appeared, the time ran out, or the start failed.
class PendingLaunch : public QObject
{
public:
    PendingLaunch(const QDBusConnection &bus, const QString &bundleIdentifier, OpenCompletion completion,
                  int timeLimitMs)
        : m_completion(std::move(completion)),
          m_watcher(bundleIdentifier, bus, QDBusServiceWatcher::WatchForRegistration)
    {
        connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { finish(std::nullopt); });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this,
                [this, bundleIdentifier, timeLimitMs] { finish(didNotStart(bundleIdentifier, timeLimitMs)); });
        // The limit runs from construction, so it also covers the bus question and the start that
        // follow.
        m_timer.start(timeLimitMs);
    }

    // Always from the event loop, never inside the call that started the launch.
    void finish(const std::optional<QString> &error)
    {
        // Only the first outcome counts: a registration after the timeout, or a second finish from
        // the caller, is ignored.
        if (m_finished)
            return;
        m_finished = true;
        m_timer.stop();
        // The object deletes itself only after the completion has run, so its watcher and timer
        // stay alive until then.
        QTimer::singleShot(0, this, [this, error] {
            m_completion(error);
            deleteLater();
        });
    }

private:
    OpenCompletion m_completion;
    QDBusServiceWatcher m_watcher;
    QTimer m_timer;
    bool m_finished = false;
};

// A question to the bus itself about `name`.
QDBusMessage busQuestion(const QString &member, const QString &name)
{
    QDBusMessage question = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                           QStringLiteral("/org/freedesktop/DBus"),
                                                           QStringLiteral("org.freedesktop.DBus"), member);
    question.setArguments({name});
    return question;
}

// Whether `name` has an owner on `bus`, asked without waiting; `answer` gets false when the bus
// does not say.
void askIsOwned(const QDBusConnection &bus, const QString &name, QObject *context, std::function<void(bool)> answer)
{
    // A bus error counts as not owned, which for launch() means the program is started.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(busQuestion(QStringLiteral("NameHasOwner"), name)));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, answer = std::move(answer)] {
                         watcher->deleteLater();
                         const QDBusPendingReply<bool> reply = *watcher;
                         answer(!reply.isError() && reply.value());
                     });
    // A context that goes first leaves the watcher to its reply, which then reaches no one.
    QObject::connect(context, &QObject::destroyed, watcher, &QObject::deleteLater);
}

// The owners of suite names that this process has asked to end, as the bus named them (unique
// names), and how many of those questions are still unanswered.
struct EndingOwners
{
    QSet<QString> owners; // "<name> <unique owner>"
    // Raised before a GetNameOwner question is sent and lowered when it is answered, so that
    // afterEndingOwner waits even before the owner is known.
    int unanswered = 0;

    static EndingOwners &ofProcess()
    {
        static EndingOwners ending;
        return ending;
    }
    // For the name "a.b" and the owner ":1.42" the key is "a.b :1.42".
    static QString key(const QString &name, const QString &owner) { return name + u' ' + owner; }
};

// Waits until the program that owns a name has let it go, when this process asked that owner to end.
class EndingOwnerWait : public QObject
{
public:
    EndingOwnerWait(const QDBusConnection &bus, const QString &name, OpenCompletion completion, int timeLimitMs)
        : m_name(name), m_completion(std::move(completion)),
          m_watcher(name, bus, QDBusServiceWatcher::WatchForOwnerChange)
    {
        // Every former owner is kept, because the release may come before GetNameOwner answers and
        // m_ending is set.
        connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString &, const QString &formerOwner, const QString &) {
                    m_formerOwners.insert(formerOwner);
                    // Once the owner being waited for is known, its release ends the wait.
                    if (!m_ending.isEmpty() && formerOwner == m_ending)
                        finish(std::nullopt);
                });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this, name, timeLimitMs] {
            finish(QStringLiteral("The application %1 did not end within %2 seconds.").arg(name).arg(timeLimitMs / 1000.0));
        });
        m_timer.start(timeLimitMs);
        // Asked after the watch began, so that a release in between is seen; the bus answers in
        // order, after the questions of the end requests sent before.
        auto *question = new QDBusPendingCallWatcher(bus.asyncCall(busQuestion(QStringLiteral("GetNameOwner"), name)), this);
        connect(question, &QDBusPendingCallWatcher::finished, this, [this, question] {
            question->deleteLater();
            const QDBusPendingReply<QString> owner = *question;
            ownerAnswered(owner.isError() ? QString() : owner.value());
        });
    }

private:
    void ownerAnswered(const QString &owner)
    {
        // Owners asked to end that no longer hold the name are done with.
        EndingOwners &ending = EndingOwners::ofProcess();
        const QString current = EndingOwners::key(m_name, owner);
        // Drops this name's entries for any other owner, and the current owner's own entry when it
        // has already been seen leaving. For example, with "a.b :1.5" and "a.b :1.7" recorded and
        // :1.7 as the current owner, only "a.b :1.7" stays; an empty owner drops them all.
        ending.owners.removeIf([&](const QString &key) {
            return key.startsWith(m_name + u' ') && (key != current || m_formerOwners.contains(owner));
        });
        // No owner, or an owner this process never asked to end, leaves nothing to wait for.
        if (owner.isEmpty() || !ending.owners.contains(current))
            return finish(std::nullopt);
        // From here on, the owner-change handler ends the wait when this owner lets the name go.
        m_ending = owner;
    }

    void finish(const std::optional<QString> &error)
    {
        // Only the first call acts, since both the timeout and the release can arrive.
        if (std::exchange(m_finished, true))
            return;
        m_timer.stop();
        // On success the entry of the owner that left is removed; after a timeout it stays, so
        // later waits for that name still wait.
        if (!m_ending.isEmpty() && !error)
            EndingOwners::ofProcess().owners.remove(EndingOwners::key(m_name, m_ending));
        QTimer::singleShot(0, this, [this, error] {
            m_completion(error);
            deleteLater();
        });
    }

    QString m_name;
    OpenCompletion m_completion;
    QDBusServiceWatcher m_watcher;
    QTimer m_timer;
    QSet<QString> m_formerOwners;
    QString m_ending;
    bool m_finished = false;
};

} // namespace

bool isRunning(const QString &bundleIdentifier)
{
    const QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // A missing bus interface counts as not running, and so does a failed reply, whose value is
    // false.
    return bus && bus->isServiceRegistered(bundleIdentifier).value();
}

QString urlForApplication(const QString &bundleIdentifier)
{
    const QString name = programName(bundleIdentifier);
    if (name.isEmpty())
        return {};
    if (const QString path = helperProgram(name); !path.isEmpty())
        return path;
    return QStandardPaths::findExecutable(name);
}

QString helperProgram(const QString &name)
{
    // For example, "/opt/q/bin::/tmp/x" gives two folders, with the empty part skipped, and both
    // are searched before the program's own folder.
    QStringList folders = qEnvironmentVariable("QUORVELLA_APPLICATION_PATH").split(u':', Qt::SkipEmptyParts);
    folders.append(QCoreApplication::applicationDirPath());
    for (const QString &folder : std::as_const(folders))
        if (const QString path = executableIn(folder, name); !path.isEmpty())
            return path;
    return {};
}

void openApplication(const QString &programPath, const QString &bundleIdentifier, OpenCompletion completion,
                     int timeLimitMs)
{
    // Watch before starting, so that a program quicker than us is not missed.
    auto *launch = new PendingLaunch(QDBusConnection::sessionBus(), bundleIdentifier, std::move(completion), timeLimitMs);
    // A start that fails still finishes through finish(), so its report also comes from the event
    // loop.
    if (!QProcess::startDetached(programPath, {}))
        launch->finish(couldNotStart(programPath));
    else if (isRunning(bundleIdentifier))
        launch->finish(std::nullopt);
}

void launch(const QDBusConnection &bus, const QString &bundleIdentifier, QObject *context, OpenCompletion completion,
            int timeLimitMs)
{
    // A guarded pointer: a context deleted before the outcome silences the completion.
    const QPointer<QObject> caller(context);
    auto reply = [caller, completion = std::move(completion)](const std::optional<QString> &error) {
        if (caller)
            completion(error);
    };
    // The name is watched before it is asked for, so that a program that takes it meanwhile is seen.
    auto *launch = new PendingLaunch(bus, bundleIdentifier, reply, timeLimitMs);
    // Deleting the launch together with the context stops its timer and watcher, and the
    // askIsOwned answer, tied to the launch, is then dropped as well.
    QObject::connect(context, &QObject::destroyed, launch, &QObject::deleteLater);
    askIsOwned(bus, bundleIdentifier, launch, [launch, bundleIdentifier](bool owned) {
        // An owned name succeeds without starting anything.
        if (owned)
            return launch->finish(std::nullopt);
        const QString program = urlForApplication(bundleIdentifier);
        if (program.isEmpty())
            return launch->finish(QStringLiteral("The application %1 is not installed.").arg(bundleIdentifier));
        // After a successful start, the outcome comes from the watcher's registration or from the
        // timeout.
        if (!QProcess::startDetached(program, {}))
            launch->finish(couldNotStart(program));
    });
}

void endRequested(const QDBusConnection &bus, const QString &bundleIdentifier)
{
    // With no bus connection nothing is recorded, so afterEndingOwner will not wait for this name.
    if (!bus.isConnected())
        return;
    EndingOwners &ending = EndingOwners::ofProcess();
    ++ending.unanswered;
    // The question goes out at once, so the unique name recorded is that of the owner at the time
    // the end was requested.
    auto *question = new QDBusPendingCallWatcher(bus.asyncCall(busQuestion(QStringLiteral("GetNameOwner"), bundleIdentifier)));
    QObject::connect(question, &QDBusPendingCallWatcher::finished, question, [question, bundleIdentifier] {
        question->deleteLater();
        EndingOwners &ending = EndingOwners::ofProcess();
        --ending.unanswered;
        const QDBusPendingReply<QString> owner = *question;
        // A name with no owner gives an error and records nothing, though the count still drops.
        if (!owner.isError())
            ending.owners.insert(EndingOwners::key(bundleIdentifier, owner.value()));
    });
}

void afterEndingOwner(const QString &bundleIdentifier, OpenCompletion completion, int timeLimitMs)
{
    const EndingOwners &ending = EndingOwners::ofProcess();
    // The trailing space keeps "a.b" from matching the entries of "a.bc".
    const QString prefix = bundleIdentifier + u' ';
    // An unanswered question counts as ending, because its owner may be one of this name's.
    const bool anyEnding = ending.unanswered > 0
                           || std::any_of(ending.owners.begin(), ending.owners.end(),
                                          [&](const QString &key) { return key.startsWith(prefix); });
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The completion runs inside this call when nothing is ending or the bus is gone.
    if (!anyEnding || !bus.isConnected())
        return completion(std::nullopt);
    // The wait deletes itself after calling the completion.
    new EndingOwnerWait(bus, bundleIdentifier, std::move(completion), timeLimitMs);
}

} // namespace Platform::Applications
