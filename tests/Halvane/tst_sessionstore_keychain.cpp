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
#include <QSignalSpy>
#include <QTemporaryDir>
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

using OptionalSession = std::optional<Session>;
Q_DECLARE_METATYPE(OptionalSession)

class SessionStoreKeychainTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_configuration;

private slots:
    // The stores record sign-ins and sign-outs in the app group's settings: kept from the tests
    // that run beside this one, as its keychain is.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_configuration.path().toUtf8()); }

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

    // The answer a stalled Secret Service gives once it runs again is not lost: the store that
    // started signed out signs in by itself, unless the user signed in or out meanwhile.
    void lateAnswerOfAStalledKeychain_data()
    {
        QTest::addColumn<bool>("writeMeanwhile");
        QTest::addColumn<OptionalSession>("meanwhile");
        QTest::addColumn<OptionalSession>("expected");
        QTest::addColumn<QStringList>("calls");

        QTest::newRow("signs in by itself") << false << std::optional<Session>() << std::optional(sampleSession())
                                            << QStringList{"logout", "setSession"};
        QTest::newRow("a sign-in meanwhile stays")
            << true << std::optional(sampleSession(QStringLiteral("user-2")))
            << std::optional(sampleSession(QStringLiteral("user-2"))) << QStringList{"logout", "setSession"};
        QTest::newRow("a sign-out meanwhile stays")
            << true << std::optional<Session>() << std::optional<Session>() << QStringList{"logout", "logout"};
    }

    void lateAnswerOfAStalledKeychain()
    {
        QFETCH(bool, writeMeanwhile);
        QFETCH(OptionalSession, meanwhile);
        QFETCH(OptionalSession, expected);
        QFETCH(QStringList, calls);

        sessionAtStartUp([](SessionStore &store) { store.setSession(sampleSession()); });
        Platform::SecretServiceKeychain::waitForPendingJobs();
        const uint daemon = secretServiceProcess();
        QVERIFY(daemon > 0);
        QCOMPARE(::kill(pid_t(daemon), SIGSTOP), 0);
        auto resume = qScopeGuard([daemon] { ::kill(pid_t(daemon), SIGCONT); });

        StdoutCapture capture;
        FakeSessionClient client;
        SessionStore store(client);
        QVERIFY(!store.session());
        QVERIFY(store.isReading());
        QSignalSpy ended(&store, &SessionStore::readingEnded);
        if (writeMeanwhile)
            store.setSession(meanwhile);
        resume.dismiss();
        QCOMPARE(::kill(pid_t(daemon), SIGCONT), 0);
        Platform::SecretServiceKeychain::waitForPendingJobs();

        if (!writeMeanwhile)
            QVERIFY(ended.wait(30000));
        QCoreApplication::sendPostedEvents(); // an answer that came after the write, if any
        QCOMPARE(store.session(), expected);
        QCOMPARE(client.calls, calls);
        QCOMPARE(capture.lines(), QStringList{QStringLiteral("Error: The keychain did not answer within 2 seconds")});
        const KeychainRead after = item();
        if (expected) {
            QCOMPARE(after.outcome, KeychainRead::Outcome::found);
            QCOMPARE(after.data, *Halvane::JSON::encoder().encode(*expected));
        } else {
            QCOMPARE(after.outcome, KeychainRead::Outcome::notFound);
        }
        sessionAtStartUp([](SessionStore &store) { store.setSession(std::nullopt); });
    }
};

QTEST_GUILESS_MAIN(SessionStoreKeychainTest)
#include "tst_sessionstore_keychain.moc"
