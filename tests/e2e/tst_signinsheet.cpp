// The sign-in sheet in this process with the real web engine and web channel: the landing page's
// view in a window standing for the editor's, the services faked, pages served on the loopback
// (the web application's origin, another origin, and one that never answers).
#include "WorkflowExtension/Components/LandingPage/LandingPageViewModel.h"

#include "Support/FakeServices.h"
#include "Support/SampleSession.h"
#include "Support/StdoutCapture.h"

#include "Halvane/Extensions/JSON.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace Halvane;

namespace {

const QString loginPath = QStringLiteral("/_private/embed-login/");

// Answers each request by its path (the query left out) with a canned response; a path without
// one is answered 404, a path in `silent` never.
class PageServer : public QTcpServer
{
public:
    QHash<QString, QByteArray> responses;
    QSet<QString> silent;
    QStringList paths;

    PageServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        });
        listen(QHostAddress::LocalHost, 0);
    }

    QUrl url(const QString &path = {}) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }

    static QByteArray page(const QString &html)
    {
        const QByteArray body = html.toUtf8();
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: "
               + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    static QByteArray redirect(const QUrl &to)
    {
        return "HTTP/1.1 302 Found\r\nLocation: " + to.toEncoded()
               + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QString path = QUrl(QString::fromLatin1(request.split(' ').value(1))).path();
        request.clear();
        paths.append(path);
        if (silent.contains(path))
            return;
        static const QByteArray notFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        socket->write(responses.value(path, notFound));
        socket->disconnectFromHost();
    }

    QHash<QTcpSocket *, QByteArray> m_requests;
};


Session malloryAccount()
{
    Session session = aliceSession();
    session.userId = "u-mallory";
    session.user.id = "u-mallory";
    session.user.email = "mallory@elsewhere.example";
    return session;
}

// A value as a script literal that cannot close the script element.
QString scriptLiteral(const QJsonValue &value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1)
        .replace(u'<', QStringLiteral("\\u003c"));
}

QString sessionMessage(const Session &session)
{
    return QString::fromUtf8(*toJSONData(SessionMessage{session}));
}

// Posts its session as soon as it runs, as the web application's page does once the user signed in.
QString genuinePage(const Session &session)
{
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Sign in</title></head><body>"
                          "<script>window.webkit.messageHandlers.sessionObtained.postMessage(%1);</script>"
                          "</body></html>")
        .arg(scriptLiteral(sessionMessage(session)));
}

// Calls everything the web channel offers: each function with the web application's addresses (or
// nothing), each property set to them, and after each such call every function again with a session
// of its own; posts through the message handlers too. Then asks the channel a last question and,
// once that is answered (so everything before it has been handled), fetches /done.
QString pageCallingEverything(const QUrl &webApplication, const QUrl &login, const Session &session)
{
    return QStringLiteral(R"(<!doctype html><html><head><meta charset="utf-8"><title>Elsewhere</title></head><body>
<script>
(function () {
  const app = %1, login = %2, message = %3;
  const addresses = [[], [app], [app + "/"], [login]];
  const posts = [["sessionObtained", message], [app, "sessionObtained", message], [login, "sessionObtained", message],
                 ["sessionObtained", message, app], ["sessionObtained", message, login], [message]];
  function call(object, method, list) { try { method.apply(object, list); } catch (e) {} }
  function offers(channel) {
    const functions = [], properties = [];
    for (const name of Object.keys(channel.objects)) {
      const object = channel.objects[name];
      for (const key of Object.getOwnPropertyNames(object)) {
        const descriptor = Object.getOwnPropertyDescriptor(object, key);
        if (descriptor.get || descriptor.set)
          properties.push([object, key]);
        else if (typeof object[key] === "function")
          functions.push([object, object[key]]);
      }
    }
    return { functions, properties };
  }
  function postEverywhere(functions) {
    for (const [object, method] of functions)
      for (const list of posts)
        call(object, method, list);
  }
  function callEverything(channel) {
    const { functions, properties } = offers(channel);
    for (const [object, method] of functions) {
      for (const list of addresses) {
        call(object, method, list);
        postEverywhere(functions);
      }
    }
    for (const [object, key] of properties) {
      for (const [address] of addresses.slice(1)) {
        try { object[key] = address; } catch (e) {}
        postEverywhere(functions);
      }
    }
    window.webkit.messageHandlers.sessionObtained.postMessage(message);
  }
  function connect() {
    new QWebChannel(qt.webChannelTransport, (channel) => {
      callEverything(channel);
      const first = channel.objects[Object.keys(channel.objects)[0]];
      first.postMessage("lastQuestion", "", () => fetch("/done"));
    });
  }
  if (typeof QWebChannel !== "undefined") connect(); else document.addEventListener("DOMContentLoaded", connect);
})();
</script></body></html>)")
        .arg(scriptLiteral(webApplication.toString()), scriptLiteral(login.toString()),
             scriptLiteral(sessionMessage(session)));
}

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The landing page reads the web application's address when it is made.
const ExtensionServices &pointedAt(const QUrl &webApplication, const ExtensionServices &services)
{
    qputenv("QUORVELLA_WEB_APP_URL", webApplication.toEncoded());
    return services;
}

// The landing page in a window that stands for the editor's, away from the screen's corner, on
// the web application's address given; the sheet opens from it.
struct LandingPage
{
    explicit LandingPage(const QUrl &webApplication) : landing(pointedAt(webApplication, fakes.services))
    {
        editor.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        editor.setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(&landing)}});
        editor.setResizeMode(QQuickView::SizeRootObjectToView);
        editor.setSource(
            QUrl(QStringLiteral("qrc:/qt/qml/Quorvella/Extension/Components/LandingPage/LandingPageView.qml")));
        editor.setGeometry(300, 200, 900, 700);
        editor.show();
        landing.setHostWindow(&editor);
    }

    QQuickWindow *sheet() const
    {
        QQuickItem *root = editor.rootObject();
        return root ? root->findChild<QQuickWindow *>(QStringLiteral("authSheet")) : nullptr;
    }
    QQuickItem *sheetItem(const QString &name) const
    {
        QQuickWindow *window = sheet();
        return window ? findItem(window->contentItem(), name) : nullptr;
    }

    FakeServices fakes;
    LandingPageViewModel landing;
    QQuickView editor;
};

} // namespace

class TestSignInSheet : public QObject
{
    Q_OBJECT

private slots:
    // Whatever a page of another origin calls on the channel, no session of its choosing is taken;
    // the web application's page signs in afterwards in the same sheet.
    void aPageElsewhereCannotSignIn()
    {
        PageServer app, elsewhere;
        LandingPage page(app.url());
        const QUrl login = page.landing.loginUrl();
        app.responses.insert(loginPath, PageServer::redirect(elsewhere.url(QStringLiteral("/elsewhere"))));
        elsewhere.responses.insert(QStringLiteral("/elsewhere"),
                                   PageServer::page(pageCallingEverything(app.url(), login, malloryAccount())));
        elsewhere.responses.insert(QStringLiteral("/done"), PageServer::page(QStringLiteral("done")));

        std::optional<StdoutCapture> output(std::in_place);
        page.landing.toggleLoginSheet();
        const bool ended = QTest::qWaitFor(
            [&] { return elsewhere.paths.contains("/done") || page.fakes.sessionStore.session(); }, 60000);
        // What the handler printed; the capture also took the test's own lines.
        const QStringList heard = output->lines().filter(QStringLiteral("Received message"));
        output.reset();
        QVERIFY(ended);
        QVERIFY2(!page.fakes.sessionStore.session(), qPrintable(heard.join('\n')));
        QVERIFY(page.landing.loginSheetIsPresented());
        QVERIFY(heard.contains("Received message from unknown source"));
        QVERIFY(!heard.contains("Received message: "));

        app.responses.insert(loginPath, PageServer::page(genuinePage(aliceSession())));
        QQuickItem *webView = page.sheetItem(QStringLiteral("authWebView"));
        QVERIFY(webView);
        webView->setProperty("url", login);
        QTRY_VERIFY_WITH_TIMEOUT(!page.landing.loginSheetIsPresented(), 30000);
        QCOMPARE(page.fakes.sessionStore.session(), std::optional<Session>(aliceSession()));
        QTRY_VERIFY(!page.sheet());
    }

    // A sign-in page that never answers is given up with a message; Cancel still closes the sheet.
    // The sheet is a dialog of the editor's window, centred on it.
    void aPageThatNeverLoadsIsGivenUp()
    {
        PageServer app;
        app.silent.insert(loginPath);
        LandingPage page(app.url());
        page.landing.setSignInPageTimeout(std::chrono::milliseconds(300));
        page.landing.toggleLoginSheet();
        QTRY_VERIFY(page.sheet());
        QQuickWindow *sheet = page.sheet();
        QCOMPARE(sheet->transientParent(), &page.editor);
        QCOMPARE(sheet->type(), Qt::Dialog);
        QVERIFY(sheet->isVisible());
        const QPoint offCentre = sheet->geometry().center() - page.editor.geometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1, %2 off centre").arg(offCentre.x()).arg(offCentre.y())));

        QQuickItem *message = page.sheetItem(QStringLiteral("authLoadFailedMessage"));
        QVERIFY(message);
        QVERIFY(!message->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), 30000);
        QVERIFY(app.paths.contains(loginPath));
        QCOMPARE(message->property("text").toString(), QStringLiteral("The sign-in page could not be loaded."));
        QTRY_VERIFY(!page.sheetItem(QStringLiteral("authWebView"))->property("loading").toBool());
        QDir().mkpath(QStringLiteral(SCREENSHOTS_DIR "/signin-sheet"));
        QVERIFY(sheet->grabWindow().save(QStringLiteral(SCREENSHOTS_DIR "/signin-sheet/timed-out.png")));

        // Tab reaches Cancel, which shows the focus ring.
        QQuickItem *cancel = page.sheetItem(QStringLiteral("authCancelButton"));
        QVERIFY(cancel);
        QQuickItem *ring = findItem(cancel, QStringLiteral("focusRing"));
        QVERIFY(ring);
        QVERIFY(!ring->isVisible());
        QTRY_VERIFY(sheet->isActive());
        for (int press = 0; press < 4 && !cancel->hasActiveFocus(); ++press) {
            QTest::keyClick(sheet, Qt::Key_Tab);
            if (QTest::qWaitFor([&] { return cancel->hasActiveFocus(); }, 2000))
                break;
        }
        QVERIFY(cancel->hasActiveFocus());
        QVERIFY(ring->isVisible());
        QTest::mouseClick(sheet, Qt::LeftButton, {},
                          cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
        QTRY_VERIFY(!page.sheet());
        QVERIFY(!page.landing.loginSheetIsPresented());
        QVERIFY(!page.fakes.sessionStore.session());
    }
};

int main(int argc, char *argv[])
{
    // Before the application object, as the editor does. The editor's application object, too: the
    // test is built with the widgets module, whose key and mouse clicks take it for one.
    QtWebEngineQuick::initialize();
    QApplication app(argc, argv);
    TestSignInSheet test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signinsheet.moc"
