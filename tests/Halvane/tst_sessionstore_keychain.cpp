// The session store on a real Secret Service: runs on a private session bus with a fresh
// gnome-keyring (tests/with-keyring.sh).
#include "Halvane/Models/SessionStore.h"

#include "Halvane/Extensions/JSON.h"
#include "Platform/Deployment.h"
#include "Platform/SecretServiceKeychain.h"

#include "../Support/StdoutCapture.h"
#include "SessionStoreTestSupport.h"

#include <QTest>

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
};

QTEST_GUILESS_MAIN(SessionStoreKeychainTest)
#include "tst_sessionstore_keychain.moc"
