// The session hand-over against the real stand-in service: a call that needs the session's token
// works once it is handed over, and fails with 401 after logout.

#include "ServiceTestSupport.h"

#include "Halvane/Models/Session.h"

using namespace Halvane;
using namespace OperationTesting;

namespace {

// The proof, or the failure's message.
QString loadProof(SDKClient &client)
{
    Recorder recorder;
    QString message;
    const FrameGuard guard;
    client.loadProof("p-1001", recorder.record<const Proof &>("completion"), guard([&](const Error &error) {
        message = error.userInfo.value("message").toString();
        recorder.record<const Error &>("failure")(error);
    }));
    if (!recorder.waitFor(1, 0))
        return "<no callback>";
    return recorder.lines().at(0).startsWith("completion") ? recorder.lines().at(0) : message;
}

} // namespace

class TestSDKClientSignIn : public QObject
{
    Q_OBJECT

private:
    ServiceProcess m_service;

    std::unique_ptr<SDKClient> readyClient()
    {
        qputenv("QUORVELLA_SERVICE_URL", m_service.url().toEncoded());
        auto client = std::make_unique<SDKClient>();
        qunsetenv("QUORVELLA_SERVICE_URL");
        return waitUntilReady(*client) ? std::move(client) : nullptr;
    }

    Session fixtureSession()
    {
        const auto session = JSON::decoder().decode<Session>(m_service.sessionJson("u-chen"));
        if (!session)
            qFatal("the fixture session does not decode");
        return *session.value;
    }

private slots:
    void initTestCase() { QVERIFY2(m_service.start(), qPrintable(m_service.errorString())); }

    void handedOverSessionOpensTheService()
    {
        const auto client = readyClient();
        QVERIFY(client);
        QVERIFY2(loadProof(*client).contains("HTTP 401"), qPrintable(loadProof(*client)));

        PrintedLines printed;
        QVERIFY(client->setSession(fixtureSession()));
        QCOMPARE(loadProof(*client), QStringLiteral("completion p-1001"));
        QCOMPARE(printed.linesStartingWith("Session set: "), QStringList{"Session set: true"});
    }

    void logoutClosesIt()
    {
        const auto client = readyClient();
        QVERIFY(client);
        QVERIFY(client->setSession(fixtureSession()));
        QCOMPARE(loadProof(*client), QStringLiteral("completion p-1001"));

        client->logout();
        QVERIFY2(loadProof(*client).contains("HTTP 401"), qPrintable(loadProof(*client)));
        // Nothing but a new hand-over opens it again.
        QVERIFY(client->setSession(fixtureSession()));
        QCOMPARE(loadProof(*client), QStringLiteral("completion p-1001"));
    }
};

QUORVELLA_WEBENGINE_TEST_MAIN(TestSDKClientSignIn)
#include "tst_sdkclient_signin.moc"
