// The session store on a real Secret Service: runs on a private session bus with a fresh
// gnome-keyring (tests/with-keyring.sh).
#include "Halvane/Models/SessionStore.h"

#include "Halvane/Extensions/JSON.h"
#include "Platform/Deployment.h"
#include "Platform/SecretServiceKeychain.h"

#include "../Support/StdoutCapture.h"
#include "SessionStoreTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QScopeGuard>
#include <QTest>

#include <csignal>

using Halvane::Session;
using Halvane::SessionStore;
using Platform::KeychainRead;

namespace {

// What the keychain holds under the store's key, read as another program would.
KeychainRead item()
{
    return Platform::SecretServiceKeychain(Platform::Deployment::keychainAccessGroup())
        .readData(Platform::Deployment::keychainKey());
}

// A store made as a program makes it at start-up, its client becoming ready afterwards.
std::optional<Session> sessionAtStartUp(const std::function<void(SessionStore &)> &use = {})
{
    FakeSessionClient client;
    SessionStore store(client);
    const std::optional<Session> session = store.session();
    client.report(true);
    if (use)
        use(store);
    return session;
}

// The process that serves the Secret Service on this bus; 0 when none does.
uint secretServiceProcess()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    return bus ? bus->servicePid(QStringLiteral("org.freedesktop.secrets")).value() : 0;
}

} // namespace

class SessionStoreKeychainTest : public QObject
{
    Q_OBJECT

private slots:
    void signInRestartSignOut()
    {
        const Session session = sampleSession();
        StdoutCapture capture;

        const auto first = sessionAtStartUp([&](SessionStore &store) { store.setSession(session); });
        const KeychainRead written = item();
        const auto restarted = sessionAtStartUp([](SessionStore &store) { store.setSession(std::nullopt); });
        const KeychainRead afterSignOut = item();
        const auto signedOut = sessionAtStartUp();

        const QStringList printed = capture.lines();

        QVERIFY(!first);
        QCOMPARE(written.outcome, KeychainRead::Outcome::found);
        QCOMPARE(written.data, *Halvane::JSON::encoder().encode(session));
        QCOMPARE(restarted, std::optional<Session>(session));
        QCOMPARE(afterSignOut.outcome, KeychainRead::Outcome::notFound);
        QVERIFY(!signedOut);
        QCOMPARE(printed, QStringList());
    }

    // Writes and deletes start in the background, in order: the item ends as the last write.
    void setThenNoneAtOnceEndsWithNoItem()
    {
        sessionAtStartUp([](SessionStore &store) {
            store.setSession(sampleSession());
            store.setSession(std::nullopt);
        });
        QCOMPARE(item().outcome, KeychainRead::Outcome::notFound);

        sessionAtStartUp([](SessionStore &store) {
            store.setSession(std::nullopt);
            store.setSession(sampleSession(QStringLiteral("user-2")));
        });
        QCOMPARE(sessionAtStartUp(), std::optional<Session>(sampleSession(QStringLiteral("user-2"))));
        sessionAtStartUp([](SessionStore &store) { store.setSession(std::nullopt); });
    }

    // A Secret Service that has stopped answering holds the program up for a while at most: the
    // store starts signed out and says why. The read given up on spoils nothing: what is written
    // meanwhile lands in order once the service answers again.
    void stalledKeychainLeavesTheStoreSignedOut()
    {
        sessionAtStartUp([](SessionStore &store) { store.setSession(sampleSession()); });
        Platform::SecretServiceKeychain::waitForPendingJobs();
        const uint daemon = secretServiceProcess();
        QVERIFY(daemon > 0);
        QCOMPARE(::kill(pid_t(daemon), SIGSTOP), 0);
        auto resume = qScopeGuard([daemon] { ::kill(pid_t(daemon), SIGCONT); });

        StdoutCapture capture;
        FakeSessionClient client;
        std::optional<Session> restored = sampleSession();
        {
            SessionStore store(client);
            restored = store.session();
            store.setSession(sampleSession(QStringLiteral("user-2")));
        }
        resume.dismiss();
        QCOMPARE(::kill(pid_t(daemon), SIGCONT), 0);
        Platform::SecretServiceKeychain::waitForPendingJobs();
        const KeychainRead after = item();
        const QStringList printed = capture.lines();

        QVERIFY(!restored);
        QCOMPARE(printed, QStringList{QStringLiteral("Error: The keychain did not answer within 2 seconds")});
        QCOMPARE(client.calls, (QStringList{QStringLiteral("logout"), QStringLiteral("setSession")}));
        QCOMPARE(after.outcome, KeychainRead::Outcome::found);
        QCOMPARE(after.data, *Halvane::JSON::encoder().encode(sampleSession(QStringLiteral("user-2"))));
        sessionAtStartUp([](SessionStore &store) { store.setSession(std::nullopt); });
    }
};

QTEST_GUILESS_MAIN(SessionStoreKeychainTest)
#include "tst_sessionstore_keychain.moc"
