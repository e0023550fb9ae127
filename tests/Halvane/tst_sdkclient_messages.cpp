// The script's messages and their routing into the progress tables, on a real web engine.

#include "SDKClientTestSupport.h"

#include <QJsonDocument>

using namespace Halvane;

namespace {

// Drives a live SDKClient page through its script message handlers and checks what gets printed
// and which progress callbacks run. The client script posts one message while the page is still
// loading, and it defines window.post. The post helper calls window.post through awaitText, then
// makes a second empty round trip so that routing has settled. Before each test, init clears both
// progress tables and installs recorders for u1 and f1; these append lines such as "upload u1 50"
// to m_calls. A PrintedLines made at the start of a test collects that test's printed lines for
// comparison.
const QString clientScript = QStringLiteral(R"JS(
window.webkit.messageHandlers.callbackHandler.postMessage("posted while the page loads");
window.post = async function (handler, body) {
    window.webkit.messageHandlers[handler].postMessage(body);
    return "posted";
};
)JS");

// Prefix of the line printed for each message the page posts. As the expected rows show, the
// handler name, " - " and the body follow it.
const QString received = QStringLiteral("Received message from JavaScript: ");

} // namespace

class TestSDKClientMessages : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and shared by every test, so only the progress tables and
    // m_calls are reset between tests.
    std::unique_ptr<SDKClient> m_client;
    QStringList m_calls; // "upload u1 50", "download f1 25"

    // Passes handler and body to window.post as script arguments, and fails unless the call
    // returns "posted". The body goes through toVariant, so a string body reaches postMessage as a
    // JS string and a JSON object as an object.
    void post(const QString &handler, const QJsonValue &body)
    {
        QCOMPARE(awaitText(*m_client, QStringLiteral("return post(handler, body);"),
                           {{QStringLiteral("handler"), handler}, {QStringLiteral("body"), body.toVariant()}}),
                 QStringLiteral("posted"));
        // One more round trip: routing queued in a later turn has run by then.
        QCOMPARE(awaitText(*m_client, QStringLiteral("return 'flushed';")), QStringLiteral("flushed"));
    }

    // The callback formats progress with QString::number, so 50.0 is logged as "50" and 42.5 as
    // "42.5". It captures this, so it must not be called after the test object is gone.
    SDKClient::ProgressHandler recorder(const QString &kind, const QString &id)
    {
        return [this, kind, id](double progress) {
            m_calls.append(kind + u' ' + id + u' ' + QString::number(progress));
        };
    }

private slots:
    void initTestCase()
    {
        PrintedLines printed;
        m_client = std::make_unique<SDKClient>(clientScript);
        // Every later test depends on this client being ready, so the whole class stops here if it
        // isn't.
        QVERIFY(waitUntilReady(*m_client));
        // Posted by the client script before the channel was up: kept, then delivered.
        QVERIFY(spinUntil([&] { return !printed.linesStartingWith(received).isEmpty(); }));
        // Exactly one received line means the message posted during loading was delivered once,
        // and no other message arrived.
        QCOMPARE(printed.linesStartingWith(received),
                 QStringList{received + QStringLiteral("callbackHandler - posted while the page loads")});
    }

    void cleanupTestCase() { m_client.reset(); }

    void init()
    {
        m_calls.clear();
        // Clearing first drops whatever the previous test installed, which leaves u1 and f1 as the
        // only ids that record.
        m_client->uploadProgressHandlers().clear();
        m_client->downloadProgressHandlers().clear();
        m_client->uploadProgressHandlers().insert(QStringLiteral("u1"), recorder(QStringLiteral("upload"), QStringLiteral("u1")));
        m_client->downloadProgressHandlers().insert(QStringLiteral("f1"), recorder(QStringLiteral("download"), QStringLiteral("f1")));
    }

    // A test's own handlers may write its locals: none outlives it.
    void cleanup()
    {
        m_client->uploadProgressHandlers().clear();
        m_client->downloadProgressHandlers().clear();
    }

    void onlyTheThreeHandlersExist()
    {
        // The compare uses the order reported by Object.keys, so adding, removing or reordering a
        // handler fails this test.
        QCOMPARE(awaitText(*m_client, QStringLiteral("return Object.keys(window.webkit.messageHandlers).join();")),
                 QStringLiteral("callbackHandler,progressHandler,downloadProgressHandler"));
    }

    // Each row posts one body to one handler. lines holds prefixes of the printed lines in order,
    // and calls holds the exact entries m_calls must end with. String bodies are parsed as JSON,
    // while object and number bodies are printed but call no callback.
    void routing_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QStringList>("lines"); // each printed line starts with its entry
        QTest::addColumn<QStringList>("calls");

        const QString upload50 = QStringLiteral(R"({"uploadId":"u1","progress":50})");
        const QString download25 = QStringLiteral(R"({"fileId":"f1","progress":25})");
        const QString progress = QStringLiteral("progressHandler");
        const QString download = QStringLiteral("downloadProgressHandler");

        // The progress line shows 50.0, but the recorder logs "50" because of QString::number.
        QTest::newRow("upload progress") << progress << QJsonValue(upload50)
                                         << QStringList{received + progress + QStringLiteral(" - ") + upload50,
                                                        QStringLiteral("Progress: 50.0 for u1")}
                                         << QStringList{QStringLiteral("upload u1 50")};
        // Key order and an extra field are accepted, and the first prefix stops at the received
        // text because the printed body differs from the posted one.
        QTest::newRow("fractional upload progress")
            << progress << QJsonValue(QStringLiteral(R"({"progress":42.5,"uploadId":"u1","extra":true})"))
            << QStringList{received, QStringLiteral("Progress: 42.5 for u1")}
            << QStringList{QStringLiteral("upload u1 42.5")};
        // An id with no table entry still prints its progress line, but nothing is called.
        QTest::newRow("upload without an entry")
            << progress << QJsonValue(QStringLiteral(R"({"uploadId":"u2","progress":50})"))
            << QStringList{received, QStringLiteral("Progress: 50.0 for u2")} << QStringList{};
        // Download progress prints only the received line, with no progress line of its own.
        QTest::newRow("download progress") << download << QJsonValue(download25)
                                           << QStringList{received + download + QStringLiteral(" - ") + download25}
                                           << QStringList{QStringLiteral("download f1 25")};
        QTest::newRow("download without an entry")
            << download << QJsonValue(QStringLiteral(R"({"fileId":"f2","progress":25})")) << QStringList{received}
            << QStringList{};
        // Even though this object holds a valid upload record, it prints as JSON starting with {
        // and routes to no callback.
        QTest::newRow("object body")
            << progress << QJsonValue(QJsonObject{{QStringLiteral("uploadId"), QStringLiteral("u1")}, {QStringLiteral("progress"), 50}})
            << QStringList{received + progress + QStringLiteral(" - {")} << QStringList{};
        QTest::newRow("number body") << progress << QJsonValue(7) << QStringList{received + progress + QStringLiteral(" - 7")}
                                     << QStringList{};
        // A missing progress, or one given as text, prints an Error line and calls nothing.
        QTest::newRow("progress missing") << progress << QJsonValue(QStringLiteral(R"({"uploadId":"u1"})"))
                                          << QStringList{received, QStringLiteral("Error: ")} << QStringList{};
        QTest::newRow("progress as text")
            << progress << QJsonValue(QStringLiteral(R"({"uploadId":"u1","progress":"50"})"))
            << QStringList{received, QStringLiteral("Error: ")} << QStringList{};
        // The download route looks for fileId, so an upload record sent to it fails.
        QTest::newRow("upload record to the download handler") << download << QJsonValue(upload50)
                                                               << QStringList{received, QStringLiteral("Error: ")}
                                                               << QStringList{};
        QTest::newRow("not JSON") << download << QJsonValue(QStringLiteral("garbage"))
                                  << QStringList{received, QStringLiteral("Error: ")} << QStringList{};
        // callbackHandler only prints, even a body that progressHandler would route.
        QTest::newRow("callback handler is only printed")
            << QStringLiteral("callbackHandler") << QJsonValue(upload50)
            << QStringList{received + QStringLiteral("callbackHandler - ") + upload50} << QStringList{};
    }

    void routing()
    {
        QFETCH(QString, handler);
        QFETCH(QJsonValue, body);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, calls);

        PrintedLines printed;
        post(handler, body);
        const QStringList actual = printed.lines();
        // The size check stops extra or missing lines from passing, while startsWith lets rows
        // leave out variable text such as error details.
        QCOMPARE(actual.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QVERIFY2(actual.at(i).startsWith(lines.at(i)), qPrintable(actual.at(i)));
        QCOMPARE(m_calls, calls);
    }

    void progressIsPrintedBeforeTheCallbackRuns()
    {
        PrintedLines printed;
        QStringList seenByCallback;
        m_client->uploadProgressHandlers()[QStringLiteral("u1")] = [&](double) { seenByCallback = printed.lines(); };
        post(QStringLiteral("progressHandler"), QStringLiteral(R"({"uploadId":"u1","progress":100})"));
        // The callback copied the printed lines while it ran. Seeing both the received line and
        // the progress line shows the progress line is printed before the callback is called.
        QCOMPARE(seenByCallback.size(), 2);
        QCOMPARE(seenByCallback.last(), QStringLiteral("Progress: 100.0 for u1"));
    }

    // insert on an existing key replaces the value, so only "second" logs for u1, and "third"
    // replaces init's f1 recorder.
    void laterRegistrationReplacesTheEarlier()
    {
        m_client->uploadProgressHandlers().insert(QStringLiteral("u1"), recorder(QStringLiteral("first"), QStringLiteral("u1")));
        m_client->uploadProgressHandlers().insert(QStringLiteral("u1"), recorder(QStringLiteral("second"), QStringLiteral("u1")));
        m_client->downloadProgressHandlers().insert(QStringLiteral("f1"), recorder(QStringLiteral("third"), QStringLiteral("f1")));
        post(QStringLiteral("progressHandler"), QStringLiteral(R"({"uploadId":"u1","progress":10})"));
        post(QStringLiteral("downloadProgressHandler"), QStringLiteral(R"({"fileId":"f1","progress":20})"));
        QCOMPARE(m_calls, (QStringList{QStringLiteral("second u1 10"), QStringLiteral("third f1 20")}));
    }

    // The callback removes its own entry while it is being called, so the second post finds no u1
    // and only "once 1" is logged.
    void handlerMayReplaceItsOwnEntry()
    {
        auto &handlers = m_client->uploadProgressHandlers();
        handlers[QStringLiteral("u1")] = [&](double progress) {
            m_calls.append(QStringLiteral("once ") + QString::number(progress));
            handlers.remove(QStringLiteral("u1"));
        };
        post(QStringLiteral("progressHandler"), QStringLiteral(R"({"uploadId":"u1","progress":1})"));
        post(QStringLiteral("progressHandler"), QStringLiteral(R"({"uploadId":"u1","progress":2})"));
        QCOMPARE(m_calls, QStringList{QStringLiteral("once 1")});
    }
};

QUORVELLA_WEBENGINE_TEST_MAIN(TestSDKClientMessages)
#include "tst_sdkclient_messages.moc"
