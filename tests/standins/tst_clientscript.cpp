// The client script bundle.js in a real hidden web page against the real stand-in service: every
// function of the contract, its messages, and the faults as the script hands them on.
//
// The page here is a small harness, not the bridge: it records posted messages and runs function
// bodies with named arguments the way the bridge does, keeping each outcome for the test to read.

#include "standins/ServiceProcess.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <memory>

using StandinTesting::ServiceProcess;

namespace {

// Page-side harness. Any window.webkit.messageHandlers.<name>.postMessage(body) is recorded as
// {name, body} in window.__messages. __call(id, body, args) turns body into an async function
// whose parameters are the argument names and runs it in a microtask. Because it runs there, even
// a synchronous throw becomes a rejection, and __call returns before the function settles. The
// outcome is stored under id as {ok, type, value} or {ok: false, error}, and the test polls for
// it.
const char harness[] = R"JS(
(function () {
    window.__messages = [];
    window.__outcomes = {};
    window.webkit = { messageHandlers: new Proxy({}, { get: (_target, name) => ({
        postMessage: (body) => window.__messages.push({ name: String(name), body: body }) }) }) };
    const AsyncFunction = Object.getPrototypeOf(async function () {}).constructor;
    window.__call = function (id, body, args) {
        const names = Object.keys(args);
        Promise.resolve()
            .then(() => new AsyncFunction(...names, body)(...names.map((name) => args[name])))
            .then((value) => { window.__outcomes[id] = { ok: true, type: typeof value, value: value }; },
                  (error) => { window.__outcomes[id] = { ok: false, error: String(error && error.message || error) }; });
    };
})();
)JS";

// QJsonDocument serializes only arrays and objects, so the value is wrapped in a one-element array
// and the brackets are cut off. E.g. the string a"b becomes ["a\"b"] and then "a\"b", a quoted,
// escaped literal that can go straight into script text.
QString jsonLiteral(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// The main world is the one the harness and bundle globals live in, so runJavaScript in MainWorld
// can reach __call and the bundle's functions.
QWebEngineScript script(const QString &name, const QString &source, QWebEngineScript::InjectionPoint point)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(point);
    script.setWorldId(QWebEngineScript::MainWorld);
    return script;
}

// What a script call ended with.
struct Outcome
{
    // False when the harness recorded nothing within call()'s wait; the other fields then keep
    // their defaults.
    bool settled = false;
    bool ok = false;
    QString type;      // typeof the result
    QJsonValue value;  // the result
    QString error;     // the rejection's message

    // Empty when the result is not a JSON string.
    QString text() const { return value.toString(); }
};

} // namespace

class TestClientScript : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before the application object exists, which is when Qt WebEngine needs
    // shared OpenGL contexts to be set.
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private:
    ServiceProcess m_service;
    // The u-alice bearer token, read once in initTestCase and used both for direct service reads
    // and to check that it never leaks from the script.
    QByteArray m_token;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEnginePage> m_page;
    // Each call gets a fresh id, so an outcome that an earlier, timed-out call records late can
    // never be read as the current one.
    int m_lastCall = 0;

    // The shared pointer keeps the result slot alive if the callback fires after a timeout has
    // already returned. The optional tells "no answer yet" apart from an answer that is an invalid
    // QVariant, such as a JavaScript undefined result.
    QJsonValue evaluate(const QString &expression)
    {
        auto result = std::make_shared<std::optional<QVariant>>();
        m_page->runJavaScript(expression, QWebEngineScript::MainWorld, [result](const QVariant &value) { *result = value; });
        if (!QTest::qWaitFor([&] { return result->has_value(); }, 30000))
            return QJsonValue::Undefined;
        return QJsonValue::fromVariant(**result);
    }

    // Starts the function with __call and then polls window.__outcomes[id] for up to 60 s.
    // Stringifying in the page brings the whole record back as one string; while nothing is
    // recorded, "null" parses to an empty object and the wait goes on.
    Outcome call(const QString &body, const QJsonObject &arguments = {})
    {
        const int id = ++m_lastCall;
        evaluate(QStringLiteral("__call(%1, %2, %3)").arg(id).arg(jsonLiteral(body), jsonLiteral(arguments)));
        QJsonObject recorded;
        const bool settled = QTest::qWaitFor([&] {
            const QJsonValue text = evaluate(QStringLiteral("JSON.stringify(window.__outcomes[%1] || null)").arg(id));
            recorded = QJsonDocument::fromJson(text.toString().toUtf8()).object();
            return !recorded.isEmpty();
        }, 60000);
        return {settled, recorded.value(u"ok").toBool(), recorded.value(u"type").toString(), recorded.value(u"value"),
                recorded.value(u"error").toString()};
    }

    // Messages posted since the last call of this function.
    QJsonArray takeMessages()
    {
        // splice(0) empties the page's array and returns what it held in one step, so no message
        // is returned twice or lost between reads.
        return QJsonDocument::fromJson(evaluate(QStringLiteral("JSON.stringify(window.__messages.splice(0))"))
                                           .toString().toUtf8()).array();
    }

    // The bytes the service itself serves for path to u-alice, used as the expected value for what
    // the script returns.
    QByteArray api(const QString &path) { return m_service.request("GET", path, {}, m_token).body; }

    void signIn()
    {
        // setSession takes the Session JSON as Base64, as the other setSession calls here do too.
        const QString session = QString::fromLatin1(m_service.sessionJson().toBase64());
        const Outcome signedIn = call(QStringLiteral("return setSession(session);"), {{"session", session}});
        QVERIFY2(signedIn.ok, qPrintable(signedIn.error));
        // The value returned to the caller must not carry the bearer token.
        QVERIFY(!signedIn.value.toVariant().toString().contains(QString::fromLatin1(m_token)));
    }

private slots:
    void initTestCase()
    {
        // The service must run, and its token be known, before the page is given the service URL.
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        m_token = m_service.token();

        QFile bundle(QStringLiteral(CLIENT_SCRIPT));
        QVERIFY(bundle.open(QIODevice::ReadOnly));
        // A profile built without a storage name is off the record, so the page keeps nothing on
        // disk between runs.
        m_profile = std::make_unique<QWebEngineProfile>();
        m_page = std::make_unique<QWebEnginePage>(m_profile.get());
        const QString config = QStringLiteral("window.quorvellaConfig = %1;")
                                   .arg(jsonLiteral(QJsonObject{{"serviceUrl", m_service.url().toString()}}));
        // Config and harness run at document creation, so window.quorvellaConfig and the fake
        // webkit handlers already exist when the bundle runs at document ready.
        m_page->scripts().insert(script(QStringLiteral("config"), config + QString::fromLatin1(harness),
                                        QWebEngineScript::DocumentCreation));
        m_page->scripts().insert(script(QStringLiteral("bundle"), QString::fromUtf8(bundle.readAll()),
                                        QWebEngineScript::DocumentReady));
        bool loaded = false;
        const QObject waiting; // the connection ends with this frame; the page does not
        connect(m_page.get(), &QWebEnginePage::loadFinished, &waiting, [&loaded](bool ok) { loaded = ok; });
        m_page->setHtml(QStringLiteral("<html></html>"));
        QTRY_VERIFY_WITH_TIMEOUT(loaded, 30000);
        // Waits until the bundle has defined its globals instead of relying on loadFinished alone.
        QTRY_COMPARE(evaluate(QStringLiteral("typeof loadAllProofs")).toString(), QStringLiteral("function"));
    }

    void init()
    {
        // Each test starts from the fixtures with no faults, signed in again because some tests
        // sign out or set a bad session, and with the messages of that sign-in dropped.
        QVERIFY(m_service.reset());
        signIn();
        takeMessages();
    }

    void cleanupTestCase()
    {
        // The page goes before the profile it was built on, as Qt WebEngine requires that a
        // profile outlive its pages.
        m_page.reset();
        m_profile.reset();
    }

    void everyFunctionIsGlobal()
    {
        // Each name of the contract must be a global function of the bundle.
        for (const char *name : {"setSession", "logout", "inbox", "outbox", "sent", "loadAllProofs", "loadProof",
                                 "loadWorkflow", "getThumbnail", "uploadMediaFile", "loadProofComments", "markCommentAs",
                                 "unmarkCommentAs", "getFileDetails", "downloadFile", "createReply", "uploadAttachments",
                                 "getUser"})
            QVERIFY2(evaluate(QStringLiteral("typeof %1").arg(QLatin1StringView(name))).toString() == u"function", name);
    }

    void jsonFunctionsReturnTheServiceText_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QJsonObject>("arguments");
        QTest::addColumn<QString>("path");

        // Each row pairs a script call with the service path whose body it should return
        // unchanged.
        QTest::newRow("inbox") << "return inbox();" << QJsonObject() << "/api/folders/inbox";
        QTest::newRow("outbox") << "return outbox();" << QJsonObject() << "/api/folders/outbox";
        QTest::newRow("sent") << "return sent();" << QJsonObject() << "/api/folders/sent";
        QTest::newRow("loadAllProofs") << "return loadAllProofs();" << QJsonObject() << "/api/folders";
        QTest::newRow("loadProof") << "return loadProof(proofId);" << QJsonObject{{"proofId", "p-1004"}}
                                   << "/api/proofs/p-1004";
        QTest::newRow("loadWorkflow") << "return loadWorkflow(workflowId);"
                                      << QJsonObject{{"workflowId", "wf-standard"}} << "/api/workflows/wf-standard";
        QTest::newRow("loadProofComments") << "return loadProofComments(proofId);"
                                           << QJsonObject{{"proofId", "p-1001"}} << "/api/proofs/p-1001/comments";
        QTest::newRow("getFileDetails") << "return getFileDetails(fileId);" << QJsonObject{{"fileId", "a-2006"}}
                                        << "/api/files/a-2006";
        QTest::newRow("getUser") << "return getUser(userId);" << QJsonObject{{"userId", "u-dana"}} << "/api/users/u-dana";
    }

    void jsonFunctionsReturnTheServiceText()
    {
        QFETCH(QString, body);
        QFETCH(QJsonObject, arguments);
        QFETCH(QString, path);

        const Outcome outcome = call(body, arguments);
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        // The script must hand over the raw response text, not a parsed object.
        QCOMPARE(outcome.type, QStringLiteral("string"));
        // Compared byte for byte with what the service answers directly.
        QCOMPARE(outcome.text().toUtf8(), api(path));
    }

    void thumbnailIsBase64OfAPng()
    {
        const Outcome outcome = call(QStringLiteral("return getThumbnail(fileId);"), {{"fileId", "f-1001"}});
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        // The strict decode fails on any character outside the Base64 alphabet; the result
        // converts to true only on success.
        const auto png = QByteArray::fromBase64Encoding(outcome.text().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(png);
        QCOMPARE(png.decoded, api(QStringLiteral("/api/files/f-1001/thumbnail")));
        // The decoded bytes must also load as a PNG image.
        QVERIFY(!QImage::fromData(png.decoded, "PNG").isNull());
    }

    void downloadReportsProgressAndReturnsBase64()
    {
        const Outcome outcome = call(QStringLiteral("return downloadFile(fileId);"), {{"fileId", "f-2001"}});
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        const auto bytes = QByteArray::fromBase64Encoding(outcome.text().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(bytes);
        QCOMPARE(bytes.decoded, api(QStringLiteral("/api/files/f-2001/content")));

        const QJsonArray messages = takeMessages();
        // Each message must be a downloadProgressHandler post whose body is a JSON string holding
        // this fileId and a progress value that rises strictly.
        QVERIFY(!messages.isEmpty());
        // Starting below zero lets a first progress of 0 pass the strictly-rising check.
        double last = -1;
        for (const QJsonValue &message : messages) {
            QCOMPARE(message[u"name"].toString(), QStringLiteral("downloadProgressHandler"));
            QVERIFY(message[u"body"].isString());
            const QJsonObject progress = QJsonDocument::fromJson(message[u"body"].toString().toUtf8()).object();
            QCOMPARE(progress.value(u"fileId").toString(), QStringLiteral("f-2001"));
            QVERIFY(progress.value(u"progress").toDouble() > last);
            last = progress.value(u"progress").toDouble();
        }
        // The last report must be exactly 100.
        QCOMPARE(last, 100.0);
    }

    void uploadSendsThePiecesAndReturnsTheFileId()
    {
        // 4 MiB + 3 bytes, i.e. 4194307, splits into pieces of 0.75 MiB, 1.5 MiB and the remaining
        // 1.75 MiB + 3 bytes, which is shorter than the 3 MiB a doubling would give.
        QByteArray movie(4 * 1024 * 1024 + 3, Qt::Uninitialized); // three pieces, the last one short
        // Bytes vary with their index, so a piece sent out of place or twice would fail the
        // content comparison.
        for (qsizetype i = 0; i < movie.size(); ++i)
            movie[i] = char((i * 2654435761u) >> 24);
        const QJsonObject upload{{"id", "8E0C2F4A-1B7D-4C55-9A63-2D1E0F3B5A77"}, {"filename", "Final cut 2.mov"},
                                 {"progress", 0}, {"timestamp", 1709647629.042}};
        // The bridge puts both Base64 texts into the script text itself.
        const QString body = QStringLiteral("return uploadMediaFile('%1', '%2');")
                                 .arg(QString::fromLatin1(movie.toBase64()),
                                      QString::fromLatin1(QJsonDocument(upload).toJson(QJsonDocument::Compact).toBase64()));
        const Outcome outcome = call(body);
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        const QString fileId = outcome.text();
        // The stored content must equal the whole movie, and the file details must carry the
        // record's filename.
        QCOMPARE(api(QStringLiteral("/api/files/%1/content").arg(fileId)), movie);
        QCOMPARE(QJsonDocument::fromJson(api(QStringLiteral("/api/files/") + fileId)).object().value(u"name").toString(),
                 QStringLiteral("Final cut 2.mov"));

        const QJsonArray messages = takeMessages();
        QList<double> progress;
        for (const QJsonValue &message : messages) {
            // Every message must be a progressHandler post tied to this upload's id.
            QCOMPARE(message[u"name"].toString(), QStringLiteral("progressHandler"));
            const QJsonObject record = QJsonDocument::fromJson(message[u"body"].toString().toUtf8()).object();
            QCOMPARE(record.value(u"uploadId"), upload.value(u"id"));
            progress.append(record.value(u"progress").toDouble());
        }
        // A small first piece, so progress comes soon; each later one twice the last.
        const double mib = 1024 * 1024;
        // Cumulative bytes over the total: 786432 / 4194307 gives about 18.75 %, 2359296 / 4194307
        // gives about 56.25 %, and the last piece reaches exactly 100.
        const QList<double> expected{0.75 * mib / movie.size() * 100, 2.25 * mib / movie.size() * 100, 100.0};
        QCOMPARE(progress, expected);
    }

    void badUploadInputIsRejected_data()
    {
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QString>("upload");
        // A valid record, so in the movie rows only the movie is wrong.
        const QString record = QString::fromLatin1(QByteArray(R"({"id":"u1","filename":"a.mov","progress":0,"timestamp":1})").toBase64());
        QTest::newRow("movie with a line break") << "AAAA\nAAAA" << record;
        // Each piece is checked as it is decoded: the first one before the service hears of the upload.
        QTest::newRow("movie with a character outside the alphabet") << "AAA*" << record;
        QTest::newRow("movie with fill before its end") << "AA==AAAA" << record;
        QTest::newRow("empty movie") << "" << record;
        // Braces are outside the Base64 alphabet, so the record cannot be decoded.
        QTest::newRow("record not Base64") << "AAAA" << "{}";
        QTest::newRow("record without filename") << "AAAA" << QString::fromLatin1(QByteArray(R"({"id":"u1"})").toBase64());
    }

    void badUploadInputIsRejected()
    {
        QFETCH(QString, movie);
        QFETCH(QString, upload);
        const Outcome outcome = call(QStringLiteral("return uploadMediaFile(movie, upload);"),
                                     {{"movie", movie}, {"upload", upload}});
        // Checking settled first tells a rejection apart from no answer at all, since ok is also
        // false on a timeout.
        QVERIFY(outcome.settled);
        QVERIFY(!outcome.ok);
        // A rejected upload must post no progress.
        QVERIFY(takeMessages().isEmpty());
    }

    void commentChangesReachTheService()
    {
        const Outcome marked = call(QStringLiteral("return markCommentAs(commentId, state);"),
                                    {{"commentId", "c-105"}, {"state", "done"}});
        // markCommentAs resolves with the new state, and unmarkCommentAs with "unmarked".
        QCOMPARE(marked.text(), QStringLiteral("done"));
        const Outcome unmarked = call(QStringLiteral("return unmarkCommentAs(commentId, state);"),
                                      {{"commentId", "c-105"}, {"state", "done"}});
        QCOMPARE(unmarked.text(), QStringLiteral("unmarked"));

        // Quotes, a backslash, a line break and non-ASCII characters must all survive the trip
        // through the script and the service unchanged.
        const QString text = QStringLiteral("It's \"fine\" \\ now\nsecond line – 日本語");
        const Outcome reply = call(QStringLiteral("return createReply(text, proofId, parentCommentId, pageNumber, isPrivate);"),
                                   {{"text", text}, {"proofId", "p-1001"}, {"parentCommentId", "c-105"},
                                    {"pageNumber", 2}, {"isPrivate", true}});
        QVERIFY2(reply.ok, qPrintable(reply.error));
        const QJsonObject created = QJsonDocument::fromJson(reply.text().toUtf8()).object();
        QCOMPARE(created.value(u"text").toString(), text);
        QCOMPARE(created.value(u"pageNumber").toInteger(), 2);
        QCOMPARE(created.value(u"isPrivate").toBool(), true);

        const QString replyId = created.value(u"id").toString();
        const Outcome attached = call(QStringLiteral("return uploadAttachments(contents, replyId, names);"),
                                      {{"contents", QJsonArray{QString::fromLatin1(QByteArray("one").toBase64()),
                                                               QString::fromLatin1(QByteArray("two!").toBase64())}},
                                       {"replyId", replyId},
                                       {"names", QJsonArray{"a'b\\c.txt", "clip.mov"}}});
        QVERIFY2(attached.ok, qPrintable(attached.error));
        QCOMPARE(attached.type, QStringLiteral("string"));
        const QJsonArray comments = QJsonDocument::fromJson(api(QStringLiteral("/api/proofs/p-1001/comments"))).array();
        // Reads the attachments from the last comment of p-1001, where the newly created reply is
        // expected to be.
        const QJsonArray attachments = comments.last()[u"attachments"].toArray();
        QCOMPARE(attachments.size(), 2);
        QCOMPARE(attachments[0][u"name"].toString(), QStringLiteral("a'b\\c.txt"));
        QCOMPARE(api(QStringLiteral("/api/files/%1/content").arg(attachments[1][u"id"].toString())), QByteArray("two!"));

        // With no files, the script still resolves, with an empty JSON array as text.
        const Outcome none = call(QStringLiteral("return uploadAttachments([], replyId, []);"), {{"replyId", replyId}});
        QCOMPARE(none.text(), QStringLiteral("[]"));
    }

    void idsTravelAsOnePathSegment()
    {
        // A slash, quote, backslash, line break and query in the id must stay inside one encoded
        // segment, so the service sees an unknown proof and answers 404 rather than routing to the
        // comments or reading a query.
        const Outcome outcome = call(QStringLiteral("return loadProof(proofId);"), {{"proofId", "p-1001/comments\"\\\n?x=1"}});
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.error.contains(u"HTTP 404"), qPrintable(outcome.error));
    }

    // A URL drops the segments "." and "..": such ids still reach the handler that looks them up.
    void dotSegmentIdsReachTheirHandler_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("error");
        QTest::newRow("loadProof .") << "return loadProof(id);" << "." << "loadProof failed: HTTP 404 Unknown proof";
        QTest::newRow("loadProof ..") << "return loadProof(id);" << ".." << "loadProof failed: HTTP 404 Unknown proof";
        QTest::newRow("loadProofComments ..") << "return loadProofComments(id);" << ".."
                                              << "loadProofComments failed: HTTP 404 Unknown proof";
        QTest::newRow("getFileDetails ..") << "return getFileDetails(id);" << ".."
                                           << "getFileDetails failed: HTTP 404 Unknown file";
        QTest::newRow("markCommentAs .") << "return markCommentAs(id, 'done');" << "."
                                         << "markCommentAs failed: HTTP 404 Unknown comment";
        QTest::newRow("a dollar sign stays itself") << "return loadProof(id);" << "$.."
                                                    << "loadProof failed: HTTP 404 Unknown proof";
    }

    void dotSegmentIdsReachTheirHandler()
    {
        QFETCH(QString, body);
        QFETCH(QString, id);
        QFETCH(QString, error);
        const Outcome outcome = call(body, {{"id", id}});
        QVERIFY(!outcome.ok);
        // The whole rejection message is compared: the function name, "failed: HTTP", the status
        // and the service's text.
        QCOMPARE(outcome.error, error);
    }

    void faultsReachTheCaller_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonValue>("value");

        // The row gives no "value" for nonString and expects the number 42.
        QTest::newRow("number") << "loadProof" << QJsonObject{{"fault", "nonString"}} << "return loadProof('p-1001');"
                                << true << "number" << QJsonValue(42);
        QTest::newRow("boolean") << "getThumbnail" << QJsonObject{{"fault", "nonString"}, {"value", false}}
                                 << "return getThumbnail('f-1001');" << true << "boolean" << QJsonValue(false);
        QTest::newRow("object") << "loadAllProofs" << QJsonObject{{"fault", "nonString"}, {"value", QJsonObject{{"a", 1}}}}
                                << "return loadAllProofs();" << true << "object" << QJsonValue(QJsonObject{{"a", 1}});
        // typeof null is "object" in JavaScript, hence the type column for this row.
        QTest::newRow("null") << "getUser" << QJsonObject{{"fault", "nonString"}, {"value", QJsonValue::Null}}
                              << "return getUser('u-alice');" << true << "object" << QJsonValue(QJsonValue::Null);
        QTest::newRow("sentinel") << "markCommentAs" << QJsonObject{{"fault", "sentinel"}}
                                  << "return markCommentAs('c-101', 'done');" << true << "string"
                                  << QJsonValue("null [comments.state.update]");
        QTest::newRow("text for a download") << "downloadFile" << QJsonObject{{"fault", "text"}, {"text", "[1,2]"}}
                                             << "return downloadFile('f-1001');" << true << "string" << QJsonValue("[1,2]");
        QTest::newRow("malformed state") << "markCommentAs" << QJsonObject{{"fault", "malformed"}}
                                         << "return markCommentAs('c-101', 'done');" << true << "string" << QJsonValue("DONE");
        // For a failing row, the value column holds the expected rejection message and the type
        // stays empty.
        QTest::newRow("status") << "uploadMediaFile" << QJsonObject{{"fault", "status"}, {"status", 507}}
                                << "return uploadMediaFile('AAAA', btoa('{\"id\":\"u\",\"filename\":\"f.mov\"}'));"
                                << false << "" << QJsonValue("uploadMediaFile failed: HTTP 507 Injected fault");
    }

    void faultsReachTheCaller()
    {
        QFETCH(QString, function);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, body);
        QFETCH(bool, ok);
        QFETCH(QString, type);
        QFETCH(QJsonValue, value);

        // The fault is set for one function only, and init's reset clears it before the next row.
        QVERIFY(m_service.setFault(function, fault));
        const Outcome outcome = call(body);
        QCOMPARE(outcome.ok, ok);
        if (ok) {
            QCOMPARE(outcome.type, type);
            QCOMPARE(outcome.value, value);
        } else {
            QCOMPARE(outcome.error, value.toString());
        }
    }

    void malformedThumbnailIsNotStrictBase64()
    {
        QVERIFY(m_service.setFault(QStringLiteral("getThumbnail"), {{"fault", "malformed"}}));
        const Outcome outcome = call(QStringLiteral("return getThumbnail('f-1001');"));
        // The malformed thumbnail contains a line break, so strict Base64 decoding must reject it.
        QVERIFY(outcome.text().contains(u'\n'));
        QVERIFY(!QByteArray::fromBase64Encoding(outcome.text().toLatin1(), QByteArray::AbortOnBase64DecodingErrors));
    }

    void signedOutCallsAreRejected()
    {
        // evaluate rather than call: logout is run without waiting for any outcome record.
        evaluate(QStringLiteral("logout()"));
        const Outcome outcome = call(QStringLiteral("return inbox();"));
        QVERIFY(!outcome.ok);
        // Once signed out, the service refuses the script's requests with 401.
        QVERIFY2(outcome.error.contains(u"HTTP 401"), qPrintable(outcome.error));

        const Outcome badSession = call(QStringLiteral("return setSession(session);"),
                                        {{"session", QString::fromLatin1(QByteArray("{\"token\": 5}").toBase64())}});
        QVERIFY(!badSession.ok);
        QVERIFY(!call(QStringLiteral("return inbox();")).ok);
    }

    void sessionDataNeverLeavesTheScript()
    {
        const QByteArray session = m_service.sessionJson();
        const Outcome broken = call(QStringLiteral("return setSession(session);"),
                                    {{"session", QString::fromLatin1(session.left(session.size() - 1).toBase64())}});
        QVERIFY(!broken.ok);
        QVERIFY(!broken.error.contains(QString::fromLatin1(m_token)));

        signIn();
        // The download posts progress messages, so the message check below has something to
        // examine.
        call(QStringLiteral("return downloadFile('a-2004');"));
        QVERIFY(m_service.setFault(QStringLiteral("getUser"), {{"fault", "status"}, {"status", 500}}));
        const Outcome failed = call(QStringLiteral("return getUser('u-alice');"));
        QVERIFY(!failed.error.contains(QString::fromLatin1(m_token)));
        const QByteArray messages = QJsonDocument(takeMessages()).toJson();
        QVERIFY(!messages.isEmpty());
        // The token may appear neither in a failure message nor in any posted message.
        QVERIFY(!messages.contains(m_token));
    }
};

// Builds the test application, calling initMain first.
QTEST_MAIN(TestClientScript)
#include "tst_clientscript.moc"
