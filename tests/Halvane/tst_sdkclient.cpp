// The client's page, its readiness and the awaited call with its result rules, on a real web engine.

#include "SDKClientTestSupport.h"

#include "Halvane/Extensions/DateFormatter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QWebEnginePage>

#include <atomic>
#include <csignal>

using namespace Halvane;

namespace {

// Page functions the tests call. echo resolves with its argument. never returns a promise that
// never settles, for calls that must stay waiting. setSession stores its base64-decoded text in
// handedOver and logout clears it, so reading handedOver shows what the client handed over last.
const QString clientScript = QStringLiteral(R"JS(
window.echo = async function (value) { return value; };
window.never = function () { return new Promise(function () {}); };
window.handedOver = null;
window.setSession = function (base64) { window.handedOver = atob(base64); return "ok"; };
window.logout = function () { window.handedOver = null; };
)JS");

// A record for the decode rules. describe lists its fields for the coder, and "at" is read with
// the client's date coding, so the result rules can check how dates are read.
struct Stamp
{
    QString id;
    QDateTime at;
    static void describe(auto &self, auto &fields)
    {
        fields("id", self.id);
        fields("at", self.at);
    }
};

// Each outcome becomes a tagged text, so one table column can compare errors, texts, lists and
// records. An error shows its code and the "message" entry of userInfo.
QString render(const Error &error)
{
    return QStringLiteral("error:%1:%2").arg(error.code).arg(error.userInfo.value(QStringLiteral("message")).toString());
}

QString render(const QString &text) { return QStringLiteral("text:") + text; }

// [1,2] renders as "numbers:1,2".
QString render(const QList<qint64> &numbers)
{
    QStringList parts;
    for (qint64 n : numbers)
        parts.append(QString::number(n));
    return QStringLiteral("numbers:") + parts.join(u',');
}

// The date is written back in the full ISO form. An expected "p1@2024-03-05T10:20:30.456Z"
// therefore shows that the milliseconds survived.
QString stampText(const Stamp &stamp) { return stamp.id + u'@' + DateFormatter::iso8601Full::string(stamp.at); }

QString render(const Stamp &stamp) { return QStringLiteral("record:") + stampText(stamp); }

QString render(const QList<Stamp> &stamps)
{
    QStringList parts;
    for (const Stamp &stamp : stamps)
        parts.append(stampText(stamp));
    return QStringLiteral("records:") + parts.join(u';');
}

template <class T>
QString renderCall(SDKClient &client, const QString &body)
{
    // awaitCall gives nothing when no completion arrived.
    const auto result = awaitCall<T>(client, body);
    if (!result)
        return QStringLiteral("no completion");
    // An error is checked before the value. A result with neither renders as "nil", which the
    // table uses for the sentinel, for results that are not strings and for failed decodes.
    if (result->error)
        return render(*result->error);
    if (!result->value)
        return QStringLiteral("nil");
    return render(*result->value);
}

// A text whose decoding waits at a gate the test opens, so the test knows the decoding thread is
// inside a decode, and keeps it there. Answers this long are decoded on that thread.
struct Gated
{
    QString text;
};

struct DecodeGate
{
    // entered counts the decodes that reached the gate, and passed records that one went on past
    // it.
    std::atomic_int entered = 0;
    std::atomic_bool passed = false;
    QSemaphore opened;

    // Leftover permits are drained so that a later test's decode waits at the gate again.
    void reset()
    {
        entered = 0;
        passed = false;
        opened.tryAcquire(opened.available());
    }
    // A thousand permits let the waiting decode and any later ones through without blocking.
    void open() { opened.release(1000); }
};

DecodeGate decodeGate; // outlives every decode
// The string has decodeElsewhereFrom characters, and its JSON text two more for the quotes, so the
// answer reaches the length decoded on the other thread.
const QString gatedAnswer = QStringLiteral("return JSON.stringify('x'.repeat(%1));").arg(SDKClient::decodeElsewhereFrom);

} // namespace

template <>
struct Halvane::Coder<Gated>
{
    // The decode waits up to 30 seconds for a permit, so a test that never opens the gate cannot
    // hang forever. It then reads the text as a QString.
    static bool read(JsonReader &r, JsonNode json, Gated &out)
    {
        ++decodeGate.entered;
        decodeGate.opened.tryAcquire(1, 30000);
        decodeGate.passed = true;
        return Coder<QString>::read(r, json, out.text);
    }
    // Writing a Gated always fails; the tests only decode it.
    static bool write(JsonWriter &, const Gated &, QJsonValue &) { return false; }
};

class TestSDKClient : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SDKClient> m_client; // ready, shared by the tests that only make calls

private slots:
    // One client is made ready for the tests that only make calls. The tests that need their own
    // page, readiness or teardown build a client of their own.
    void initTestCase()
    {
        m_client = std::make_unique<SDKClient>(clientScript);
        QVERIFY(waitUntilReady(*m_client));
    }

    void cleanupTestCase() { m_client.reset(); }

    void readinessComesOnceAfterTheLoad()
    {
        PrintedLines printed;
        // The client is not ready right after construction; readiness arrives later through
        // initializedChanged.
        SDKClient client(clientScript);
        QVERIFY(!client.initialized());
        QSignalSpy changes(&client, &SDKClient::initializedChanged);
        QVERIFY(waitUntilReady(client));
        // The signal comes exactly once, carrying true, and the navigation line is printed once.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().toBool(), true);
        QCOMPARE(printed.linesStartingWith(QStringLiteral("Web view did finish navigation")).size(), 1);
        QCOMPARE(client.property("initialized").toBool(), true);

        // The client script has run, and the page is neither hidden nor throttled.
        QCOMPARE(awaitText(client, QStringLiteral("return typeof echo;")), QStringLiteral("function"));
        QCOMPARE(awaitText(client, QStringLiteral("return document.visibilityState;")), QStringLiteral("visible"));
        // Later calls do not emit the signal again.
        QCOMPARE(changes.size(), 1);
    }

    void pageKnowsTheServiceFromTheSettingsOnly()
    {
        // The quote in the path checks that the address reaches the page script intact.
        const QByteArray address = "http://127.0.0.1:9/base'path";
        qputenv("QUORVELLA_SERVICE_URL", address);
        SDKClient client(clientScript);
        // The variable is unset before the page is ready, yet the page still has the address, so
        // the client reads it at construction.
        qunsetenv("QUORVELLA_SERVICE_URL");
        QVERIFY(waitUntilReady(client));
        const QString config = awaitText(client, QStringLiteral("return JSON.stringify(window.quorvellaConfig);"));
        // The page's config must hold exactly one key, and its value must be the QUrl form of the
        // address.
        QCOMPARE(QJsonDocument::fromJson(config.toUtf8()).object(),
                 QJsonObject({{QStringLiteral("serviceUrl"), QUrl(QString::fromUtf8(address)).toString()}}));
    }

    void missingClientScriptLeavesTheClientNeverReady()
    {
        PrintedLines printed;
        SDKClient client(std::nullopt);
        QSignalSpy changes(&client, &SDKClient::initializedChanged);
        // Constructing the client without a script prints exactly this one line.
        QCOMPARE(printed.lines(), QStringList{QStringLiteral("Error: Could not load JavaScript bundle")});

        bool called = false;
        std::optional<Error> error;
        const FrameGuard guard;
        client.executeAsyncJavaScript<QString>(QStringLiteral("return echo('x');"), {},
                                               guard([&](ScriptResult<QString> result) {
                                                   called = true;
                                                   error = result.error;
                                               }));
        // The completion is not invoked inside the call.
        QVERIFY(!called); // never inside the call
        // It arrives later, with PageUnavailable.
        QVERIFY(spinUntil([&] { return called; }));
        QVERIFY(error);
        QCOMPARE(error->domain, ScriptError::domain);
        QCOMPARE(error->code, int(ScriptError::PageUnavailable));

        // Spinning for 500 ms shows that readiness does not arrive later either.
        spinUntil([] { return false; }, 500);
        QVERIFY(!client.initialized());
        QCOMPARE(changes.size(), 0);
        QCOMPARE(printed.linesStartingWith(QStringLiteral("Web view did finish navigation")).size(), 0);
    }

    void bundledClientScriptIsCarried() { QVERIFY(SDKClient::bundledClientScript().has_value()); }

    void callBeforeTheScriptHasRunFails()
    {
        SDKClient client(clientScript);
        // The client has not been made ready, so the call fails with an error and no value.
        const auto result = awaitCall<QString>(client, QStringLiteral("return echo('early');"));
        QVERIFY(result);
        QVERIFY(result->error);
        QVERIFY(!result->value);
    }

    void resultRules_data()
    {
        // The columns are the script body, the type asked for, the expected rendering and the
        // number of printed lines, all of which must be error lines.
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("errorLines");

        const QString stamp = QStringLiteral(R"({"id":"p1","at":"2024-03-05T10:20:30.456Z"})");
        // The text is JSON-encoded inside an array and the brackets are cut off, leaving a quoted
        // string literal: {"id":"p1"} becomes return "{\"id\":\"p1\"}";
        auto returning = [](const QString &text) {
            return QStringLiteral("return ") + QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1) + u';';
        };

        // A string asked for as text comes back as it is, even when it holds JSON. Asked for as
        // another type, it is decoded as JSON.
        QTest::newRow("string asked as text") << "return 'hello';" << "text" << "text:hello" << 0;
        QTest::newRow("empty string asked as text") << "return '';" << "text" << "text:" << 0;
        QTest::newRow("JSON asked as text stays text") << "return '[1,2]';" << "text" << "text:[1,2]" << 0;
        QTest::newRow("JSON asked as numbers is decoded") << "return '[1,2]';" << "numbers" << "numbers:1,2" << 0;
        QTest::newRow("awaited promise") << "return new Promise(r => setTimeout(() => r('later'), 20));" << "text"
                                         << "text:later" << 0;
        QTest::newRow("client-script function") << "return echo('x');" << "text" << "text:x" << 0;
        // Results that are not strings (numbers, booleans, null, undefined, objects, arrays) give
        // no value and print nothing, whatever type was asked for.
        QTest::newRow("number") << "return 42;" << "text" << "nil" << 0;
        QTest::newRow("number asked as numbers") << "return 42;" << "numbers" << "nil" << 0;
        QTest::newRow("boolean") << "return true;" << "text" << "nil" << 0;
        QTest::newRow("null") << "return null;" << "text" << "nil" << 0;
        QTest::newRow("undefined") << "const unused = 1;" << "text" << "nil" << 0;
        QTest::newRow("object") << "return {id: 'p1'};" << "record" << "nil" << 0;
        QTest::newRow("array") << "return [1, 2];" << "numbers" << "nil" << 0;
        // This exact text gives "nil" for every type, while the same text with a trailing space is
        // ordinary text.
        QTest::newRow("sentinel asked as text") << "return 'null [comments.state.update]';" << "text" << "nil" << 0;
        QTest::newRow("sentinel asked as record") << "return 'null [comments.state.update]';" << "record" << "nil"
                                                  << 0;
        QTest::newRow("near sentinel is text") << "return 'null [comments.state.update] ';" << "text"
                                               << "text:null [comments.state.update] " << 0;
        QTest::newRow("record with the service's date") << returning(stamp) << "record"
                                                        << "record:p1@2024-03-05T10:20:30.456Z" << 0;
        // A decode failure gives "nil" and prints one error line. A date without milliseconds
        // fails, and one bad date fails the whole list.
        QTest::newRow("date without milliseconds")
            << returning(QStringLiteral(R"({"id":"p1","at":"2024-03-05T10:20:30Z"})")) << "record" << "nil" << 1;
        QTest::newRow("one bad date spoils the list")
            << returning(u'[' + stamp + QStringLiteral(R"(,{"id":"p2","at":"2024-03-05 10:20:30.456Z"}])")) << "records"
            << "nil" << 1;
        QTest::newRow("list of records") << returning(u'[' + stamp + u',' + stamp + u']') << "records"
                                         << "records:p1@2024-03-05T10:20:30.456Z;p1@2024-03-05T10:20:30.456Z" << 0;
        QTest::newRow("missing key") << returning(QStringLiteral(R"({"id":"p1"})")) << "record" << "nil" << 1;
        QTest::newRow("not JSON") << "return '{';" << "record" << "nil" << 1;
        QTest::newRow("empty string asked as record") << "return '';" << "record" << "nil" << 1;
        // A throw or a rejection gives error code 1, with the message being the JavaScript error
        // text. A plain rejected value appears in JSON form, as "\"plain\"".
        QTest::newRow("throws") << "throw new Error('boom');" << "text" << "error:1:Error: boom" << 1;
        QTest::newRow("rejects") << "return Promise.reject(new TypeError('nope'));" << "record"
                                 << "error:1:TypeError: nope" << 1;
        QTest::newRow("rejects with a plain value") << "return Promise.reject('plain');" << "text"
                                                    << "error:1:\"plain\"" << 1;
        QTest::newRow("missing function") << "return noSuchFunction();" << "text"
                                          << "error:1:ReferenceError: noSuchFunction is not defined" << 1;
        QTest::newRow("body does not parse") << "return (;" << "text" << "error:1:SyntaxError: Unexpected token ';'"
                                             << 1;
    }

    void resultRules()
    {
        QFETCH(QString, body);
        QFETCH(QString, asked);
        QFETCH(QString, expected);
        QFETCH(int, errorLines);

        PrintedLines printed;
        QString actual;
        // Any other asked value means a list of records.
        if (asked == u"text")
            actual = renderCall<QString>(*m_client, body);
        else if (asked == u"numbers")
            actual = renderCall<QList<qint64>>(*m_client, body);
        else if (asked == u"record")
            actual = renderCall<Stamp>(*m_client, body);
        else
            actual = renderCall<QList<Stamp>>(*m_client, body);
        QCOMPARE(actual, expected);
        QCOMPARE(printed.linesStartingWith(QStringLiteral("Error: ")).size(), errorLines);
        // Both counts are equal, so every printed line is an error line.
        QCOMPARE(printed.lines().size(), errorLines);
    }

    void failureIsHandedOnAsPrinted()
    {
        PrintedLines printed;
        const auto result = awaitCall<QString>(*m_client, QStringLiteral("throw new RangeError('far');"));
        QVERIFY(result && result->error);
        QCOMPARE(result->error->domain, ScriptError::domain);
        QCOMPARE(result->error->code, int(ScriptError::JavaScriptException));
        // The printed line and the error handed to the completion carry the same description.
        QCOMPARE(printed.lines(), QStringList{QStringLiteral("Error: ") + result->error->description()});
    }

    // The raw call hands the outcome over as it is: a string as QString, even the sentinel that
    // the typed call turns into "nil"; any other value as QJsonValue; a throw as Error. Nothing is
    // printed.
    void rawCallReadsNothingAndPrintsNothing()
    {
        PrintedLines printed;
        QList<ScriptOutcome> outcomes;
        const FrameGuard guard;
        for (const char *body : {"return 'null [comments.state.update]';", "return 7;", "throw new Error('x');"})
            m_client->callAsyncJavaScript(QString::fromLatin1(body), {},
                                          guard([&](const ScriptOutcome &outcome) { outcomes.append(outcome); }));
        QVERIFY(spinUntil([&] { return outcomes.size() == 3; }));
        QCOMPARE(std::get<QString>(outcomes.at(0)), QStringLiteral("null [comments.state.update]"));
        QVERIFY(std::holds_alternative<QJsonValue>(outcomes.at(1)));
        QVERIFY(std::holds_alternative<Error>(outcomes.at(2)));
        QVERIFY(printed.lines().isEmpty());
    }

    void argumentsTravelAsValues()
    {
        // The text holds quotes, a backslash, a newline, U+2028, a script end tag, non-ASCII
        // letters and a surrogate pair, any of which would break the body if the text were pasted
        // into it.
        const QString hostile = QStringLiteral("'); window.hacked = true; ('\" \\ \n\u2028 </script> Zoë 日本 😀");
        const QVariantMap arguments{{QStringLiteral("text"), hostile},
                                    {QStringLiteral("count"), 3},
                                    {QStringLiteral("flag"), false},
                                    {QStringLiteral("names"), QStringList{QStringLiteral("a.mov"), QStringLiteral("b'c")}},
                                    {QStringLiteral("nested"), QVariantMap{{QStringLiteral("k"), 1.5}}}};
        // The arguments are reachable in the body by their names.
        const QString echoed = awaitText(
            *m_client,
            QStringLiteral("return JSON.stringify([text, typeof count, count, typeof flag, flag, names, nested]);"),
            arguments);
        const QJsonArray values = QJsonDocument::fromJson(echoed.toUtf8()).array();
        QCOMPARE(values.size(), 7);
        QCOMPARE(values.at(0).toString(), hostile);
        // Types are kept: count stays a number, flag a boolean, the list an array and the map an
        // object.
        QCOMPARE(values.at(1).toString(), QStringLiteral("number"));
        QCOMPARE(values.at(2).toInteger(), 3);
        QCOMPARE(values.at(3).toString(), QStringLiteral("boolean"));
        QCOMPARE(values.at(4).toBool(true), false);
        QCOMPARE(values.at(5).toArray(), QJsonArray({QStringLiteral("a.mov"), QStringLiteral("b'c")}));
        QCOMPARE(values.at(6).toObject().value(QStringLiteral("k")).toDouble(), 1.5);
        // window.hacked is still undefined, so the text was never run as code.
        QCOMPARE(awaitText(*m_client, QStringLiteral("return String(window.hacked);")), QStringLiteral("undefined"));
    }

    void concurrentCallsEachGetTheirOwnResult()
    {
        constexpr int count = 20;
        QMap<int, QString> results;
        const FrameGuard guard;
        // The delay is (count - i) * 3 ms, so call 0 waits 60 ms and call 19 waits 3 ms. The calls
        // settle in reverse order, yet each result must reach the completion of its own call.
        for (int i = 0; i < count; ++i)
            m_client->executeAsyncJavaScript<QString>(
                QStringLiteral("return new Promise(r => setTimeout(() => r(String(n)), delay));"),
                {{QStringLiteral("n"), i}, {QStringLiteral("delay"), (count - i) * 3}},
                guard([&results, i](ScriptResult<QString> result) { results.insert(i, result.value.value_or(QString())); }));
        QVERIFY(spinUntil([&] { return results.size() == count; }));
        for (int i = 0; i < count; ++i)
            QCOMPARE(results.value(i), QString::number(i));
    }

    void callFromAnotherThreadCompletesOnTheClientsThread()
    {
        QThread *completedOn = nullptr;
        QString value;
        const FrameGuard guard;
        // The worker thread only issues the call and then ends.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            m_client->executeAsyncJavaScript<QString>(QStringLiteral("return echo('across');"), {},
                                                      guard([&](ScriptResult<QString> result) {
                                                          completedOn = QThread::currentThread();
                                                          value = result.value.value_or(QString());
                                                      }));
        }));
        worker->start();
        // The worker has finished before the completion is awaited, and spinUntil runs the events
        // of this thread, where the completion must run.
        QVERIFY(worker->wait(10000));
        QVERIFY(spinUntil([&] { return completedOn != nullptr; }));
        QCOMPARE(completedOn, m_client->thread());
        QCOMPARE(value, QStringLiteral("across"));
    }

    void pageComesBackAfterTheRenderProcessDies()
    {
        SDKClient client(clientScript);
        QVERIFY(waitUntilReady(client));
        // The session is handed over before the crash so the test can see it handed over again
        // afterwards.
        QVERIFY(client.setSessionJSON(R"({"token":"t-1"})"));
        QCOMPARE(awaitText(client, QStringLiteral("return handedOver;")), QStringLiteral(R"({"token":"t-1"})"));
        int waitingEnds = 0;
        std::optional<ScriptResult<QString>> waiting;
        const FrameGuard guard;
        client.executeAsyncJavaScript<QString>(QStringLiteral("return never();"), {}, guard([&](ScriptResult<QString> result) {
            ++waitingEnds;
            waiting = result;
        }));
        // Other calls are answered while the never() call waits.
        QCOMPARE(awaitText(client, QStringLiteral("return 'still alive';")), QStringLiteral("still alive"));
        QVERIFY(!waiting);

        PrintedLines printed;
        QSignalSpy readiness(&client, &SDKClient::initializedChanged);
        const qint64 pid = client.webView()->renderProcessPid();
        QVERIFY(pid > 0);
        // Killing the render process ends the waiting call with PageUnavailable.
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(spinUntil([&] { return waiting.has_value(); }));
        QVERIFY(waiting->error);
        QCOMPARE(waiting->error->code, int(ScriptError::PageUnavailable));

        // Not ready while the page loads again, then ready with the session handed over again.
        QVERIFY(spinUntil([&] { return readiness.size() == 2; }));
        QCOMPARE(readiness.at(0).at(0).toBool(), false);
        QCOMPARE(readiness.at(1).at(0).toBool(), true);
        QVERIFY(client.initialized());
        QCOMPARE(awaitText(client, QStringLiteral("return handedOver;")), QStringLiteral(R"({"token":"t-1"})"));
        QCOMPARE(awaitText(client, QStringLiteral("return echo('back');")), QStringLiteral("back"));
        // The waiting completion runs only once, and exactly one error line is printed.
        QCOMPARE(waitingEnds, 1);
        QCOMPARE(printed.linesStartingWith(QStringLiteral("Error: ")).size(), 1);
    }

    void logoutThenSessionReachThePageInThatOrder()
    {
        SDKClient client(clientScript);
        QVERIFY(waitUntilReady(client));
        // The page sees the logout and the session in the order they were called: first t-2 is
        // held, then a later logout leaves null after t-3.
        client.logout();
        QVERIFY(client.setSessionJSON(R"({"token":"t-2"})"));
        QCOMPARE(awaitText(client, QStringLiteral("return String(handedOver);")), QStringLiteral(R"({"token":"t-2"})"));
        QVERIFY(client.setSessionJSON(R"({"token":"t-3"})"));
        client.logout();
        QCOMPARE(awaitText(client, QStringLiteral("return String(handedOver);")), QStringLiteral("null"));
    }

    void callWithoutAnAnswerEndsAtItsDeadline()
    {
        SDKClient client(clientScript);
        QVERIFY(waitUntilReady(client));
        // With a 300 ms deadline, a call that never settles ends with TimedOut and prints one
        // error line.
        client.setScriptDeadline(std::chrono::milliseconds(300));
        PrintedLines printed;
        QElapsedTimer timer;
        timer.start();
        const auto result = awaitCall<QString>(client, QStringLiteral("return never();"));
        QVERIFY(result && result->error);
        QCOMPARE(result->error->domain, ScriptError::domain);
        QCOMPARE(result->error->code, int(ScriptError::TimedOut));
        // The result may arrive slightly before 300 ms, but no earlier than 250 ms.
        QVERIFY(timer.elapsed() >= 250); // a coarse timer may fire a little early
        QCOMPARE(printed.linesStartingWith(QStringLiteral("Error: ")).size(), 1);
        // A call that answers in time is not touched.
        QCOMPARE(awaitText(client, QStringLiteral("return echo('in time');")), QStringLiteral("in time"));
    }

    void longResultsArePulledWhole_data()
    {
        QTest::addColumn<QString>("piece"); // repeated past the length that is pulled in slices
        QTest::newRow("ASCII") << QStringLiteral("abcdefgh");
        QTest::newRow("non-Latin and surrogate pairs") << QStringLiteral("Zoë 日本 😀");
    }

    void longResultsArePulledWhole()
    {
        QFETCH(QString, piece);
        // A list of texts, asked for as records: long enough to come over in several slices, with
        // surrogate pairs across slice ends.
        const QString item = QStringLiteral(R"({"id":"%1","at":"2024-03-05T10:20:30.456Z"})").arg(piece);
        // The count is 9 MiB divided by the item length. The ASCII item has 49 characters, giving
        // 192595 items and about 9.6 million characters with the commas.
        const auto result = awaitCall<QList<Stamp>>(
            *m_client, QStringLiteral("return '[' + Array(count).fill(item).join(',') + ']';"),
            {{QStringLiteral("item"), item}, {QStringLiteral("count"), 9 * 1024 * 1024 / item.size()}});
        QVERIFY(result && result->value);
        // The same count coming back shows that no item was lost or cut at a slice end.
        QCOMPARE(result->value->size(), 9 * 1024 * 1024 / item.size());
        for (const Stamp &stamp : *result->value)
            QCOMPARE(stamp.id, piece);
    }

    void pageDyingDuringAPullEndsTheCallOnce()
    {
        SDKClient client(clientScript);
        QVERIFY(waitUntilReady(client));
        int ends = 0;
        int slices = 0;
        std::optional<ScriptOutcome> outcome;
        const qint64 pid = client.webView()->renderProcessPid();
        const FrameGuard guard;
        // A 40 MiB string is long enough to be pulled in slices. The slice handler kills the
        // render process at the first slice.
        client.callAsyncJavaScript(
            QStringLiteral("return 'x'.repeat(40 * 1024 * 1024);"), {},
            guard([&](const ScriptOutcome &settled) {
                ++ends;
                outcome = settled;
            }),
            {QString(), [&](QByteArrayView) {
                 if (++slices == 1)
                     ::kill(pid_t(pid), SIGKILL);
                 return true;
             }});
        // The spin waits for both the end of the call and renewed readiness.
        QVERIFY(spinUntil([&] { return ends > 0 && client.initialized(); }));
        QCOMPARE(awaitText(client, QStringLiteral("return 'back';")), QStringLiteral("back"));
        // The call ends only once, with PageUnavailable, even though the pull breaks off as well.
        QCOMPARE(ends, 1);
        QVERIFY(std::holds_alternative<Error>(*outcome));
        QCOMPARE(std::get<Error>(*outcome).code, int(ScriptError::PageUnavailable));
    }

    // A cancelled call ends where it stands, without its completion: not started when the page
    // has not taken it yet, its value let go when it settles later, its held text let go at once and
    // no more of it pulled. The page keeps nothing for it, and the next call is answered.
    void cancelledCallEndsWhereItStands_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::newRow("not started") << "not started";
        QTest::newRow("waiting in the page") << "waiting";
        QTest::newRow("held for pulling") << "held";
    }

    void cancelledCallEndsWhereItStands()
    {
        QFETCH(QString, stage);
        SDKClient client(clientScript);
        QVERIFY(waitUntilReady(client));
        PrintedLines printed;
        int completions = 0;
        int slices = 0;
        const FrameGuard guard;
        // The body marks that it started and stores the bridge's abort signal. It then waits for
        // window.finish before building a list of 200000 records, long enough to be pulled in
        // slices.
        const QString body = QStringLiteral(
            "window.started = true; window.signal = __quorvellaBridge.signal;"
            "return new Promise(r => { window.finish = r; })"
            ".then(() => '[' + Array(200000).fill('{\"id\":\"c\",\"at\":\"2024-03-05T10:20:30.456Z\"}').join(',') + ']');");
        CallHandle handle;
        // In the held stage the raw call cancels itself from its first slice. The other stages use
        // the typed call.
        if (stage == u"held") {
            handle = client.callAsyncJavaScript(body, {}, guard([&](const ScriptOutcome &) { ++completions; }),
                                                {QString(), [&](QByteArrayView) {
                                                     if (++slices == 1)
                                                         handle.cancel();
                                                     return true;
                                                 }});
        } else {
            handle = client.executeAsyncJavaScript<QList<Stamp>>(
                body, {}, guard([&](ScriptResult<QList<Stamp>>) { ++completions; }));
        }
        if (stage == u"not started") {
            handle.cancel();
        } else {
            // QTRY_COMPARE repeats the check until the page has started the call.
            QTRY_COMPARE(awaitText(client, QStringLiteral("return String(window.started === true);")),
                         QStringLiteral("true"));
            if (stage == u"waiting")
                handle.cancel();
            QCOMPARE(awaitText(client, QStringLiteral("window.finish(); return 'finished';")),
                     QStringLiteral("finished"));
            if (stage == u"held")
                QTRY_COMPARE(slices, 1);
            // Cancelling again has no further effect.
            handle.cancel();
            handle.cancel(); // twice is once
        }
        QVERIFY(handle.isCancelled());
        // The one call running is the one that asks.
        // Its signal is aborted when it is given up while it runs (a request of the client script
        // stops there).
        const QString expected = stage == u"not started" ? QStringLiteral("false undefined 0,1")
                                 : stage == u"waiting"   ? QStringLiteral("true true 0,1")
                                                         : QStringLiteral("true false 0,1");
        QCOMPARE(awaitText(client, QStringLiteral("return String(window.started === true) + ' ' + "
                                                  "String(window.signal && window.signal.aborted) + ' ' + "
                                                  "String(__quorvellaBridge.kept());")),
                 expected);
        // Whatever was on its way has arrived by now, behind the answer just taken.
        QCOMPARE(awaitText(client, QStringLiteral("return 'after';")), QStringLiteral("after"));
        QCOMPARE(completions, 0);
        // In the held stage only the first slice was pulled.
        QCOMPARE(slices, stage == u"held" ? 1 : 0);
        QVERIFY(printed.lines().isEmpty());
    }

    // Cancelled while its answer is decoded, the call ends without its completion: the result that
    // comes afterwards is let go.
    void callCancelledWhileItsAnswerIsDecoded()
    {
        decodeGate.reset();
        PrintedLines printed;
        int completions = 0;
        const FrameGuard guard;
        const CallHandle handle = m_client->executeAsyncJavaScript<Gated>(
            gatedAnswer, {}, guard([&](ScriptResult<Gated>) { ++completions; }));
        // The decode thread is now held at the gate inside this call's decode.
        QVERIFY(spinUntil([] { return decodeGate.entered == 1; }));
        handle.cancel();
        // The gate opens only after the cancel, so the decode finishes after the call was given
        // up.
        decodeGate.open();
        // Answers decode one after another: once the next one is in, the cancelled one's has come.
        const auto next = awaitCall<Gated>(*m_client, gatedAnswer);
        QVERIFY(next && next->value);
        // The decoded text is the repeated 'x', without the JSON quotes.
        QCOMPARE(next->value->text.size(), SDKClient::decodeElsewhereFrom);
        // The cancelled call's result was dropped, and nothing was printed.
        QCOMPARE(completions, 0);
        QVERIFY(printed.lines().isEmpty());
    }

    // The client goes without waiting for a decode still running (the editor's thread is never held
    // by it): the call ends there as the waiting ones do, and its result, when it comes, goes nowhere.
    void aDecodeStillRunningIsNotWaitedFor()
    {
        decodeGate.reset();
        auto client = std::make_unique<SDKClient>(clientScript);
        QVERIFY(waitUntilReady(*client));
        QStringList events;
        const FrameGuard guard;
        client->executeAsyncJavaScript<Gated>(gatedAnswer, {}, guard([&](ScriptResult<Gated> result) {
            events.append(result.error ? QStringLiteral("failed") : QStringLiteral("decoded"));
        }));
        QVERIFY(spinUntil([] { return decodeGate.entered == 1; }));
        // The client is destroyed while its decode is still held at the gate.
        client.reset();
        // passed is still false, so the destructor returned without waiting for the decode.
        QVERIFY2(!decodeGate.passed, "the client waited for the decode");
        // The call was ended with a failure when the client went.
        QCOMPARE(events, QStringList{QStringLiteral("failed")});

        decodeGate.open();
        // This call decodes after the released one, so when it completes the late result has
        // already been dropped.
        const auto next = awaitCall<Gated>(*m_client, gatedAnswer); // behind the one let go
        QVERIFY(next && next->value);
        // The late result did not reach the completion.
        QCOMPARE(events, QStringList{QStringLiteral("failed")});
    }

    void waitingCallsFailWhenTheClientGoes()
    {
        auto client = std::make_unique<SDKClient>(clientScript);
        QVERIFY(waitUntilReady(*client));
        QStringList events;
        SDKClient *dying = client.get();
        const FrameGuard guard;
        client->executeAsyncJavaScript<QString>(
            QStringLiteral("return never();"), {}, guard([&, dying](ScriptResult<QString> result) {
                events.append(result.error ? QStringLiteral("failed") : QStringLiteral("settled"));
                // A completion that calls again while the client goes: that call ends too.
                dying->callAsyncJavaScript(QStringLiteral("return 'again';"), {}, guard([&](const ScriptOutcome &outcome) {
                    events.append(std::holds_alternative<Error>(outcome) ? QStringLiteral("again failed")
                                                                          : QStringLiteral("again settled"));
                }));
            }));
        // A raw call waits alongside the typed one.
        client->callAsyncJavaScript(QStringLiteral("return never();"), {}, guard([&](const ScriptOutcome &outcome) {
            events.append(std::holds_alternative<Error>(outcome) ? QStringLiteral("raw failed")
                                                                  : QStringLiteral("raw settled"));
        }));
        // Once this answer arrives, both waiting calls have reached the page without settling.
        QCOMPARE(awaitText(*client, QStringLiteral("return 'flush';")), QStringLiteral("flush"));
        QVERIFY(events.isEmpty());
        // Destroying the client fails the waiting calls in the order they were made. The call made
        // from inside the first completion fails before that completion returns, so "again failed"
        // comes between the other two.
        client.reset();
        // Each ends once; the call made while closing fails at once, inside the completion that made it.
        QCOMPARE(events, (QStringList{QStringLiteral("failed"), QStringLiteral("again failed"),
                                      QStringLiteral("raw failed")}));
    }
};

QUORVELLA_WEBENGINE_TEST_MAIN(TestSDKClient)
#include "tst_sdkclient.moc"
