/*
 * Tests the sign-in path. LandingPageViewModel builds the embedded login page address. An
 * AuthBridge takes "sessionObtained" messages that arrive through an AuthMessagePort bound to a
 * web view object, accepts them only when that view's page has the same scheme, host and port as
 * the web application, decodes the session JSON text and hands the session to a callback. The
 * landing view model stores that session and closes its login sheet. Messages are handled in a
 * later turn, so the tests wait before checking. They also check the printed lines, which must
 * never contain credentials.
 */
#include "WorkflowExtension/Components/LandingPage/AuthBridge.h"
#include "WorkflowExtension/Components/LandingPage/LandingPageViewModel.h"

#include "Support/FakeServices.h"
#include "Support/SampleSession.h"
#include "Support/StdoutCapture.h"

#include "Halvane/Extensions/JSON.h"

#include <QtTest>

using namespace Halvane;

namespace {

// The origin the bridge trusts. Pages must match its scheme, host and port.
const QUrl webApplication("http://127.0.0.1:8765");


// Encodes a session with the app's own JSON encoder, so decoding is tested against exactly the
// text the app produces.
QString sessionMessage(const Session &session)
{
    return QString::fromUtf8(*toJSONData(SessionMessage{session}));
}

} // namespace

class TestSignIn : public QObject
{
    Q_OBJECT

private slots:
    void loginUrl_data()
    {
        QTest::addColumn<QUrl>("webApplication");
        QTest::addColumn<QString>("applicationId");
        QTest::addColumn<QString>("expected");
        // The expected URL shows this id unchanged, so neither its letters nor its colon are
        // percent-encoded in the query.
        const QString id = "5f0c8e2a9b4d4c7e8a1f3b6d2e9c0a47:QVFC";
        QTest::newRow("plain") << QUrl("https://app.quorvella.example") << id
                               << "https://app.quorvella.example/_private/embed-login/?application-id=" + id
                                      + "&disable-auto-login";
        // A trailing slash on the base gives the same single-slash path as none.
        QTest::newRow("trailing slash") << QUrl("https://app.quorvella.example/") << id
                                        << "https://app.quorvella.example/_private/embed-login/?application-id=" + id
                                               + "&disable-auto-login";
        QTest::newRow("with a port") << webApplication << id
                                     << "http://127.0.0.1:8765/_private/embed-login/?application-id=" + id
                                            + "&disable-auto-login";
        // '&' and '=' in the id become %26 and %3D, so the id stays one query value and cannot add
        // keys.
        QTest::newRow("id text cannot add query keys")
            << webApplication << "x&evil=1"
            << "http://127.0.0.1:8765/_private/embed-login/?application-id=x%26evil%3D1&disable-auto-login";
        // An empty address, an address without a host, or an empty id each give an empty URL.
        QTest::newRow("no address") << QUrl() << id << QString();
        QTest::newRow("no host") << QUrl("relative/path") << id << QString();
        QTest::newRow("no application id") << webApplication << QString() << QString();
    }
    void loginUrl()
    {
        QFETCH(QUrl, webApplication);
        QFETCH(QString, applicationId);
        QFETCH(QString, expected);
        const QUrl url = LandingPageViewModel::loginUrl(webApplication, applicationId);
        // FullyEncoded makes the expected text show the percent escapes exactly.
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
        if (!expected.isEmpty()) {
            const QUrlQuery query(url);
            // Decoding the value gives back the original id, and disable-auto-login is present as
            // a key with no value.
            QCOMPARE(query.queryItemValue("application-id", QUrl::FullyDecoded), applicationId);
            QVERIFY(query.hasQueryItem("disable-auto-login"));
            QCOMPARE(query.queryItemValue("disable-auto-login"), QString());
        }
    }

    void messages_data()
    {
        QTest::addColumn<QUrl>("page");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("obtained");
        // Shares scheme, host and port with webApplication. Its path and query differ and still
        // pass the origin check.
        const QUrl login("http://127.0.0.1:8765/_private/embed-login/?application-id=x");
        const QString valid = sessionMessage(aliceSession());
        // A valid message prints "Received message: " with no body after it, and delivers the
        // session.
        QTest::newRow("valid") << login << "sessionObtained" << QJsonValue(valid)
                               << QStringList{"Received message: "} << true;
        // The body must be a string. An object body is turned away with the same line as a foreign
        // origin.
        QTest::newRow("object body")
            << login << "sessionObtained" << QJsonValue(QJsonObject{{"session", QJsonObject()}})
            << QStringList{"Received message from unknown source"} << false;
        QTest::newRow("empty object") << login << "sessionObtained" << QJsonValue("{}")
                                      << QStringList{"Received message: ", "Error: Invalid session JSON"} << false;
        QString missing = valid;
        // Renaming the token key makes the session undecodable, so the token field is required.
        missing.replace("\"token\"", "\"tokenX\"");
        QTest::newRow("session without a token") << login << "sessionObtained" << QJsonValue(missing)
                                                 << QStringList{"Received message: ", "Error: Invalid session JSON"}
                                                 << false;
        QTest::newRow("not JSON") << login << "sessionObtained" << QJsonValue("{\"session\": ")
                                  << QStringList{"Received message: ", "Error: Invalid session JSON"} << false;
        // The port differs, so the page is rejected even though the host is the same.
        QTest::newRow("another origin") << QUrl("http://127.0.0.1:9999/phish") << "sessionObtained"
                                        << QJsonValue(valid) << QStringList{"Received message from unknown source"}
                                        << false;
        // Same host and port but https instead of http, which is rejected.
        QTest::newRow("another scheme") << QUrl("https://127.0.0.1:8765/") << "sessionObtained" << QJsonValue(valid)
                                        << QStringList{"Received message from unknown source"} << false;
        // A view with no address yet matches no origin.
        QTest::newRow("no page yet") << QUrl() << "sessionObtained" << QJsonValue(valid)
                                     << QStringList{"Received message from unknown source"} << false;
        // Other handler names are ignored silently: no line is printed and no session is
        // delivered.
        QTest::newRow("another handler") << login << "callbackHandler" << QJsonValue(valid) << QStringList() << false;
    }
    void messages()
    {
        QFETCH(QUrl, page);
        QFETCH(QString, handler);
        QFETCH(QJsonValue, body);
        QFETCH(QStringList, lines);
        QFETCH(bool, obtained);
        std::optional<Session> received;
        // The callback records whatever session the bridge accepts.
        AuthBridge bridge(webApplication, [&](const Session &session) { received = session; });
        // The address is the view's, read when the message comes.
        QObject webView;
        AuthMessagePort port(bridge, &webView);
        // The address is set after the port is created, which shows it is read when the message
        // arrives.
        webView.setProperty("url", page);
        StdoutCapture output;
        port.postMessage(handler, body);
        QTest::qWait(10); // handled in a later turn
        const QStringList printed = output.lines();
        QCOMPARE(printed, lines);
        QCOMPARE(received.has_value(), obtained);
        if (obtained)
            QCOMPARE(*received, aliceSession());
        // The body holds the credentials: no line may carry any of them.
        for (const char *secret : {"secret-token-123", "shared-key-456", "private-key-789"})
            QVERIFY(!printed.join('\n').contains(secret));
    }

    // The landing page stores the session and closes its sheet.
    void obtainedSessionIsStoredAndClosesTheSheet()
    {
        FakeServices fakes;
        LandingPageViewModel landing(fakes.services);
        QCOMPARE(landing.loginSheetIsPresented(), false);
        landing.toggleLoginSheet();
        QCOMPARE(landing.loginSheetIsPresented(), true);
        // Posting with the landing page's own login URL as the page address passes the origin
        // check.
        landing.authBridge()->postMessage(landing.loginUrl(), "sessionObtained", sessionMessage(aliceSession()));
        // Polls, because the message is handled in a later turn.
        QTRY_COMPARE(landing.loginSheetIsPresented(), false);
        QCOMPARE(fakes.sessionStore.session(), std::optional<Session>(aliceSession()));
        // Storing the session leaves exactly one item in the fake keychain.
        QVERIFY(fakes.keychain->items.size() == 1);
    }

    // A page that posts its session twice, or a message that arrives after Cancel, never opens
    // the sheet again.
    void laterSessionMessagesKeepTheSheetClosed_data()
    {
        QTest::addColumn<bool>("cancelFirst");
        QTest::newRow("posted twice") << false;
        QTest::newRow("after cancel") << true;
    }
    void laterSessionMessagesKeepTheSheetClosed()
    {
        QFETCH(bool, cancelFirst);
        FakeServices fakes;
        LandingPageViewModel landing(fakes.services);
        landing.toggleLoginSheet();
        landing.authBridge()->postMessage(landing.loginUrl(), "sessionObtained", sessionMessage(aliceSession()));
        if (cancelFirst)
            landing.setLoginSheetIsPresented(false);
        else
            landing.authBridge()->postMessage(landing.loginUrl(), "sessionObtained", sessionMessage(aliceSession()));
        QTest::qWait(10);
        QCOMPARE(landing.loginSheetIsPresented(), false);
        QCOMPARE(fakes.sessionStore.session(), std::optional<Session>(aliceSession()));
    }

    void invalidSessionLeavesTheSheetOpen()
    {
        FakeServices fakes;
        LandingPageViewModel landing(fakes.services);
        landing.toggleLoginSheet();
        // "{}" is valid JSON but not a session, so nothing is stored and the sheet stays open.
        landing.authBridge()->postMessage(landing.loginUrl(), "sessionObtained", QJsonValue("{}"));
        QTest::qWait(10);
        QVERIFY(landing.loginSheetIsPresented());
        QVERIFY(!fakes.sessionStore.session());
    }

    void handlerScriptsAreCarried()
    {
        FakeServices fakes;
        LandingPageViewModel landing(fakes.services);
        // Only checks that the script given to the web view mentions messageHandlers.
        QVERIFY(landing.messageHandlerScript().contains("messageHandlers"));
    }
};

QTEST_MAIN(TestSignIn)
#include "tst_signin.moc"
