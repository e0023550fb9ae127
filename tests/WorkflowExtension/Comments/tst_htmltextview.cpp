// The comment text view rendered in an offscreen window: what it shows, and that hostile markup
// neither loads anything (a loopback server and a named pipe stand at every address it names) nor
// stalls the view (a watchdog ends a row that hangs; see the CMake file).
#include "WorkflowExtension/Components/Comments/RichText/HTMLTextViewModel.h"
#include "WorkflowExtension/Components/Comments/RichText/InertHtml.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/ExtensionLimits.h"
#include "WorkflowExtension/Models/UsersInComments.h"

#include "Support/FakeServices.h"
#include "Support/WatchedFiles.h"

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using Halvane::MentionedUser;

namespace {

// A loopback HTTP server that records the path of every request and answers with a small image.
class RecordingServer : public QTcpServer
{
public:
    QStringList paths;

    RecordingServer()
    {
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.fill(Qt::white);
        QByteArray png;
        QBuffer buffer(&png);
        pixel.save(&buffer, "PNG");
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(png.size()) + "\r\n\r\n" + png;
        connect(this, &QTcpServer::newConnection, this, [this, answer] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, answer] {
                    if (!socket->canReadLine())
                        return;
                    const QList<QByteArray> request = socket->readLine().split(' ');
                    paths.append(QString::fromLatin1(request.value(1)));
                    socket->write(answer);
                    socket->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }

    QString address(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
};

const QString hostQml = QStringLiteral(R"(
import QtQuick
import Quorvella.Extension

Column {
    id: host
    required property Environment environment
    property string html
    property string plain
    property url sentinel
    width: 420
    HTMLTextView { width: 420; environment: host.environment; htmlText: host.html; text: host.plain }
    TextEdit { objectName: "bare"; width: 420; textFormat: TextEdit.PlainText }
    Image { source: host.sentinel }
}
)");

QTextDocument *documentOf(QQuickItem *edit)
{
    auto *document = edit->property("textDocument").value<QQuickTextDocument *>();
    return document ? document->textDocument() : nullptr;
}

// The character format at the first character of `text` in `document`.
QTextCharFormat formatAt(QTextDocument *document, const QString &text)
{
    const int at = document->toPlainText().indexOf(text);
    if (at < 0)
        return {};
    QTextCursor cursor(document);
    cursor.setPosition(at + 1);
    return cursor.charFormat();
}

bool holdsImage(QTextDocument *document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return true;
    return false;
}

} // namespace

class TestHtmlTextView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<WatchedPipe> m_pipe;
    RecordingServer m_server;
    FakeServices m_fakes;
    Environment m_environment{m_fakes.services};
    QQuickWindow m_window;
    QQmlEngine m_engine; // no network factory: the view alone must load nothing
    QQuickItem *m_host = nullptr;
    HTMLTextViewModel *m_model = nullptr;
    QQuickItem *m_edit = nullptr;
    QQuickItem *m_bare = nullptr;
    int m_sentinels = 0;

    // Lays out and paints the window now.
    void render() { QVERIFY(!m_window.grabWindow().isNull()); }

    void show(const QString &html, const QString &plain = QStringLiteral("plain"))
    {
        m_pipe->takeOpens();
        m_host->setProperty("plain", plain);
        m_host->setProperty("html", html);
        render();
    }

    // Everything an earlier load would have asked the server for has arrived once the image below
    // the text, asked for after it, has: then the sentinel is the only request. Connections are not
    // counted: the network stack may open a spare one, or reuse it, whatever the text asked for.
    void checkNothingLoaded()
    {
        const QString sentinel = QStringLiteral("/sentinel/%1").arg(++m_sentinels);
        m_server.paths.clear();
        m_host->setProperty("sentinel", QUrl(m_server.address(sentinel)));
        QTRY_VERIFY(m_server.paths.contains(sentinel));
        QCOMPARE(m_server.paths, QStringList{sentinel});
        QCOMPARE(m_pipe->takeOpens(), 0);
    }

    // Markup that names the pipe and the server in every way the rich-text parser loads from.
    void hostileRows()
    {
        QTest::addColumn<QString>("html");
        const QString pipe = m_pipe->url().toString();
        const QString web = m_server.address(QStringLiteral("/page"));
        QTest::newRow("images") << "<p>a<img src=\"" + pipe + "\"><img src=\"" + web + "\">b</p>";
        QTest::newRow("image by relative address") << "<p>a<img src=\"pipe\">b</p>";
        QTest::newRow("split image tag") << "a<im<img>g src=\"" + pipe + "\">b<im<img>g src=\"" + web + "\">c";
        QTest::newRow("style sheet link")
            << "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + pipe + "\"><p>a</p>";
        QTest::newRow("style sheet import") << "<style>@import url(\"" + pipe + "\");</style><p>a</p>";
        QTest::newRow("background attributes")
            << "<body background=\"" + pipe + "\"><table background=\"" + pipe + "\"><tr><td background=\"" + web
                   + "\">a</td></tr></table></body>";
        QTest::newRow("style urls") << "<p style=\"background-image: url(" + pipe + ")\">a</p><span style=\"background: url("
                                           + web + ")\">b</span>";
        QTest::newRow("style sheet urls") << "<style>p { background-image: url(" + pipe + ") } b { background: url(" + web
                                                 + ") }</style><p><b>a</b></p>";
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_pipe = std::make_unique<WatchedPipe>(m_folder.filePath(QStringLiteral("pipe")));
        QVERIFY(m_pipe->isMade());
        QVERIFY(m_server.isListening());

        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&m_engine);
        // Beside the pipe, so a relative address in the markup names it.
        component.setData(hostQml.toUtf8(), QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("Host.qml"))));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        m_host = qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("environment"), QVariant::fromValue(&m_environment)}}));
        QVERIFY(m_host);
        m_host->setParentItem(m_window.contentItem());
        m_model = m_host->findChild<HTMLTextViewModel *>();
        m_edit = m_host->findChild<QQuickItem *>(QStringLiteral("commentText"));
        m_bare = m_host->findChild<QQuickItem *>(QStringLiteral("bare"));
        QVERIFY(m_model && m_edit && m_bare);
        m_window.resize(440, 900);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void cleanupTestCase()
    {
        delete m_host;
        m_pipe->stop();
    }

    void ordinaryCommentShowsRichText()
    {
        m_environment.usersInComments()->setMentionedUsers({{"u1", "ann@example.com", "c1"}});
        show(QStringLiteral("<p>Hi <b>there</b> <span data-mention-user-id=\"u1\">@Ann</span> see "
                            "<a href=\"http://e.com/x\">e.com</a></p>"));
        QTextDocument *document = documentOf(m_edit);
        QVERIFY(m_model->showsRichText());
        QCOMPARE(document->toPlainText(), QStringLiteral("Hi there @Ann see e.com"));
        QCOMPARE(formatAt(document, "there").fontWeight(), QFont::Bold);
        QCOMPARE(formatAt(document, "@Ann").anchorHref(), QStringLiteral("mailto:ann@example.com"));
        const QColor highlight = formatAt(document, "@Ann").background().color();
        QCOMPARE(highlight.name(), QStringLiteral("#138b3b"));
        QVERIFY(qAbs(highlight.alpha() - 128) <= 1); // half transparent
        QCOMPARE(formatAt(document, "e.com").anchorHref(), QStringLiteral("https://e.com/x"));
        QCOMPARE(formatAt(document, "e.com").foreground().color(), QColor(0x13, 0x8b, 0x3b));
        QCOMPARE(m_edit->property("font").value<QFont>().weight(), QFont::Normal);
    }

    void plainTextWithoutHtml()
    {
        show(QString(), QStringLiteral("Just <b>text</b>"));
        QVERIFY(!m_model->showsRichText());
        QCOMPARE(documentOf(m_edit)->toPlainText(), QStringLiteral("Just <b>text</b>"));
        QCOMPARE(m_edit->property("font").value<QFont>().weight(), QFont::Light);
    }

    // A reviewer's text reads in the order it was written, in either form: overrides, embeddings
    // and isolates show as "_", also when the markup spells them as references, and keep the
    // formatting around them.
    void reorderingShowsVisibly_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("shown");

        const QString reordered = QStringLiteral("Launch \u202Evom.exe\u202C teaser \u2067x\u2069");
        QTest::newRow("plain text") << QString() << reordered << "Launch _vom.exe_ teaser _x_";
        QTest::newRow("html") << "<p><b>" + reordered + "</b></p>" << QStringLiteral("plain") << "Launch _vom.exe_ teaser _x_";
        QTest::newRow("html references") << "<p>Launch &#x202E;vom.exe&#8236; teaser</p>" << QStringLiteral("plain")
                                         << "Launch _vom.exe_ teaser";
        QTest::newRow("marks stay") << "<p>a&#x200F;b</p>" << QStringLiteral("plain") << QStringLiteral("a\u200Fb");
    }

    void reorderingShowsVisibly()
    {
        QFETCH(QString, html);
        QFETCH(QString, plain);
        QFETCH(QString, shown);
        show(html, plain);
        QCOMPARE(documentOf(m_edit)->toPlainText(), shown);
        if (html.contains(u"<b>"))
            QCOMPARE(formatAt(documentOf(m_edit), "_vom").fontWeight(), QFont::Bold);
    }

    // A mention is a link under the pointer; a click mails its address only, whatever the address
    // carries after it.
    void clickedMentionMailsTheAddressOnly()
    {
        m_environment.usersInComments()->setMentionedUsers(
            {{"u1", "ann@example.com?attach=/home/ann/.ssh/id_rsa&body=x", "c1"}});
        show(QStringLiteral("<p><span data-mention-user-id=\"u1\">@Ann</span> and more words after it</p>"));
        m_fakes.workspace.calls.clear();
        QRectF first;
        QMetaObject::invokeMethod(m_edit, "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, 1));
        const QPoint mention = m_edit->mapToScene(first.center()).toPoint();
        QTest::mouseMove(&m_window, mention);
        QTRY_VERIFY(m_edit->property("hoveredLink").toString().startsWith(QStringLiteral("mailto:ann@example.com")));
        QTest::mouseClick(&m_window, Qt::LeftButton, {}, mention);
        QTRY_COMPARE(m_fakes.workspace.calls, QStringList{QStringLiteral("open mailto:ann@example.com")});
    }

    // A change of the mentioned users lays the text out again only when it changes what is shown.
    void mentionedUsersRelayOutOnlyOnChange()
    {
        UsersInComments *users = m_environment.usersInComments();
        users->setMentionedUsers({});
        show(QStringLiteral("<p><span data-mention-user-id=\"u1\">@Ann</span> hi</p>"));
        QTextDocument *document = documentOf(m_edit);
        QSignalSpy changes(document, &QTextDocument::contentsChanged);

        users->setMentionedUsers({{"u2", "bob@example.com", "c1"}});
        QCOMPARE(changes.count(), 0);

        users->setMentionedUsers({{"u2", "bob@example.com", "c1"}, {"u1", "ann@example.com", "c2"}});
        QVERIFY(changes.count() > 0);
        QCOMPARE(formatAt(document, "@Ann").anchorHref(), QStringLiteral("mailto:ann@example.com"));
    }

    void viewLoadsNothing_data() { hostileRows(); }

    void viewLoadsNothing()
    {
        QFETCH(QString, html);
        show(html);
        checkNothingLoaded();
    }

    // The renderer alone, given the markup unsanitised: still nothing is read and no image is kept.
    void rendererLoadsNothing_data() { hostileRows(); }

    void rendererLoadsNothing()
    {
        QFETCH(QString, html);
        QTextDocument *document = documentOf(m_bare);
        m_pipe->takeOpens();
        setInertHtml(document, html);
        render();
        QVERIFY(!holdsImage(document));
        checkNothingLoaded();
    }

    // Samples that froze the view for seconds to minutes: each renders at once, as plain text
    // beyond the caps. Time is watched by the test's watchdog, not asserted.
    void hostileSamplesRenderPromptly_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("rich");
        const auto nested = [](const QString &open, const QString &close, int times) {
            return open.repeated(times) + "x" + close.repeated(times);
        };
        QTest::newRow("1 MB of unclosed styles") << QStringLiteral("<style>a{}").repeated(1 << 17) << false;
        QTest::newRow("1 MB of unclosed scripts") << QStringLiteral("<script>x=1;").repeated(1 << 17) << false;
        QTest::newRow("1 MB of elements") << QStringLiteral("<b>x</b><i>y</i>").repeated(1 << 16) << false;
        QTest::newRow("100,000 nested bold") << nested("<b>", "</b>", 100000) << false;
        QTest::newRow("20 nested tables") << nested("<table><tr><td>", "</td></tr></table>", 20) << true;
        QTest::newRow("50 nested tables") << nested("<table><tr><td>", "</td></tr></table>", 50) << true;
        QTest::newRow("bold nested past the depth cap")
            << nested("<b>", "</b>", ExtensionLimits::maxRichTextDepth + 1) << false;
        QTest::newRow("lists nested to the depth cap")
            << nested("<ul><li>", "</li></ul>", ExtensionLimits::maxRichTextDepth / 2) << true;
        const QString element = QStringLiteral("<b>x</b> ");
        QTest::newRow("small elements up to the length cap")
            << element.repeated(ExtensionLimits::maxRichTextLength / element.size()) << true;
    }

    void hostileSamplesRenderPromptly()
    {
        QFETCH(QString, html);
        QFETCH(bool, rich);
        show(html, QStringLiteral("the plain text"));
        QCOMPARE(m_model->showsRichText(), rich);
        if (!rich)
            QCOMPARE(documentOf(m_edit)->toPlainText(), QStringLiteral("the plain text"));
    }
};

QTEST_MAIN(TestHtmlTextView)
#include "tst_htmltextview.moc"
