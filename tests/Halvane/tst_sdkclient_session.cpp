// Handing the session to the client script and logging out, and what gets printed meanwhile.

#include "SDKClientTestSupport.h"

#include "Halvane/Models/Session.h"
#include "Halvane/Models/SessionStore.h"
#include "Platform/Deployment.h"
#include "Platform/MemoryKeychain.h"


using namespace Halvane;

namespace {

// Keeps what it was handed, decoded, so the test can compare; answers without any of it.
const QString clientScript = QStringLiteral(R"JS(
window.sessionCalls = 0;
window.logoutCalls = 0;
window.setSession = function (base64) {
    window.sessionCalls += 1;
    window.handedOver = new TextDecoder().decode(Uint8Array.from(atob(base64), c => c.charCodeAt(0)));
    return "session accepted";
};
window.logout = async function () {
    window.logoutCalls += 1;
    if (window.failLogout)
        throw new Error("logout refused");
    return "logged out";
};
)JS");

const QString token = QStringLiteral("tok-3f9c1d7e-SECRET");
const QString keyBody = QStringLiteral("MIIEvQIBADANBgkqhkiG9w0BAQEFAASC");
const QString sharedKey = QStringLiteral("shared-7Hq2-SECRET");

Session session()
{
    Session session;
    session.userId = QStringLiteral("u1");
    session.token = token;
    session.sharedKey = sharedKey;
    session.privateKeyPEMDollar = QStringLiteral("-----BEGIN PRIVATE KEY-----\n") + keyBody
                                  + QStringLiteral("\n-----END PRIVATE KEY-----");
    session.privateKeyPEM = session.privateKeyPEMDollar;
    session.publicKeyPEM = QStringLiteral("public");
    session.serverPublicKeyPEM = QStringLiteral("server");
    session.user.id = QStringLiteral("u1");
    session.user.name = QStringLiteral("Zoë 日本 '\"\\");
    session.user.email = QStringLiteral("zoe@example.com");
    return session;
}

QByteArray sessionJSON() { return *JSON::encoder().encode(session()); }

// No printed line may carry any part of the session.
void verifyNothingSecretPrinted(const PrintedLines &printed)
{
    const QByteArray json = sessionJSON();
    const QStringList secrets{token, keyBody, sharedKey, QString::fromUtf8(json),
                              QString::fromLatin1(json.toBase64()).left(40)};
    for (const QString &line : printed.lines())
        for (const QString &secret : secrets)
            QVERIFY2(!line.contains(secret), qPrintable(line));
}

} // namespace

class TestSDKClientSession : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SDKClient> m_client;

    void setScriptFunction(const QString &name, const QString &function)
    {
        QCOMPARE(awaitText(*m_client, QStringLiteral("window[name] = eval('(' + source + ')'); return 'set';"),
                           {{QStringLiteral("name"), name}, {QStringLiteral("source"), function}}),
                 QStringLiteral("set"));
    }

private slots:
    void initTestCase()
    {
        m_client = std::make_unique<SDKClient>(clientScript);
        QVERIFY(waitUntilReady(*m_client));
    }

    void cleanupTestCase() { m_client.reset(); }

    void sessionReachesTheScriptWhole()
    {
        PrintedLines printed;
        QCOMPARE(m_client->setSession(session()), session());
        QVERIFY(printed.lines().isEmpty()); // returns before the script has run
        QVERIFY(spinUntil([&] { return !printed.lines().isEmpty(); }));
        QCOMPARE(printed.lines(), QStringList{QStringLiteral("Session set: session accepted")});
        QCOMPARE(awaitText(*m_client, QStringLiteral("return handedOver;")), QString::fromUtf8(sessionJSON()));
        verifyNothingSecretPrinted(printed);
    }

    void scriptAnswerIsOnlyPrinted_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("line");

        QTest::newRow("number") << "function () { return 7; }" << "Session set: 7";
        QTest::newRow("nothing") << "function () {}" << "Session set: null";
        QTest::newRow("object") << "function () { return {ok: true}; }" << "Session set: {\"ok\":true}";
        QTest::newRow("promise is not awaited") << "async function () { return 'later'; }" << "Session set: {}";
        QTest::newRow("throws") << "function () { throw new Error('bad session'); }"
                                << "Error setting session: Error Domain=WebEngineScript Code=1 "
                                   "UserInfo={message=Error: bad session}";
        QTest::newRow("missing function") << "undefined"
                                          << "Error setting session: Error Domain=WebEngineScript Code=1 "
                                             "UserInfo={message=TypeError: setSession is not a function}";
    }

    void scriptAnswerIsOnlyPrinted()
    {
        QFETCH(QString, function);
        QFETCH(QString, line);
        setScriptFunction(QStringLiteral("setSession"), function);
        PrintedLines printed;
        QVERIFY(m_client->setSession(session()));
        QVERIFY(spinUntil([&] { return !printed.lines().isEmpty(); }));
        QCOMPARE(printed.lines(), QStringList{line});
        verifyNothingSecretPrinted(printed);
    }

    void sessionThatIsNotUtf8IsNotSent()
    {
        QCOMPARE(awaitText(*m_client, QStringLiteral("sessionCalls = 0; return 'reset';")), QStringLiteral("reset"));
        PrintedLines printed;
        QVERIFY(!m_client->setSessionJSON(QByteArray("{\"token\":\"\xff\xfe\"}")));
        QCOMPARE(printed.lines(), QStringList{QStringLiteral("Error: Invalid session")});
        QCOMPARE(awaitText(*m_client, QStringLiteral("return String(sessionCalls);")), QStringLiteral("0"));
        QCOMPARE(printed.lines().size(), 1);
    }

    void sessionBeforeThePageCanTakeItFailsLater()
    {
        SDKClient client(std::nullopt);
        PrintedLines printed;
        QCOMPARE(client.setSession(session()), session());
        QVERIFY(printed.lines().isEmpty());
        QVERIFY(spinUntil([&] { return !printed.lines().isEmpty(); }));
        QCOMPARE(printed.linesStartingWith(QStringLiteral("Error setting session: ")).size(), 1);
        QCOMPARE(printed.lines().size(), 1);
        verifyNothingSecretPrinted(printed);
    }

    void storeHandsItsSessionToTheClientOnceReady()
    {
        PrintedLines printed;
        SDKClient client(clientScript);
        auto keychain = std::make_shared<Platform::MemoryKeychain>();
        keychain->items.insert(Platform::Deployment::keychainKey(), sessionJSON());
        SessionStore store(client, keychain);
        QCOMPARE(store.session(), std::optional<Session>(session()));

        QVERIFY(waitUntilReady(client));
        QVERIFY(spinUntil([&] { return !printed.linesStartingWith(QStringLiteral("Session set: ")).isEmpty(); }));
        QCOMPARE(awaitText(client, QStringLiteral("return handedOver;")), QString::fromUtf8(sessionJSON()));

        store.setSession(std::nullopt);
        QCOMPARE(awaitText(client, QStringLiteral("return String(logoutCalls);")), QStringLiteral("1"));
        QVERIFY(!keychain->items.contains(Platform::Deployment::keychainKey()));
        verifyNothingSecretPrinted(printed);
    }

    void logoutPrintsNothing_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("succeeds") << false;
        QTest::newRow("fails") << true;
    }

    void logoutPrintsNothing()
    {
        QFETCH(bool, fails);
        QCOMPARE(awaitText(*m_client, QStringLiteral("failLogout = fails; logoutCalls = 0; return 'ok';"),
                           {{QStringLiteral("fails"), fails}}),
                 QStringLiteral("ok"));
        PrintedLines printed;
        m_client->logout();
        // The logout call was made before this one, so it has run by the time this answers.
        QCOMPARE(awaitText(*m_client, QStringLiteral("return String(logoutCalls);")), QStringLiteral("1"));
        QVERIFY(printed.lines().isEmpty());
    }
};

QUORVELLA_WEBENGINE_TEST_MAIN(TestSDKClientSession)
#include "tst_sdkclient_session.moc"
