// What each service operation hands to the client script: its inputs as call arguments, unchanged
// whatever they hold. A recording script stands in for the service's; the operations' results
// and failures against the real service are the other operation tests'.

#include "OperationTestSupport.h"

#include "Halvane/Models/Upload.h"
#include "Halvane/Models/Workflow.h"
#include "Platform/ScriptedFilePanels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace Halvane;
using namespace OperationTesting;

namespace {

// Every function records its arguments and answers with what the test set for it.
const QString clientScript = QStringLiteral(R"JS(
window.received = [];
window.answers = {};
window.opened = []; // the addresses the page read files from
const open = XMLHttpRequest.prototype.open;
XMLHttpRequest.prototype.open = function (method, address, ...rest) {
    window.opened.push(String(address));
    return open.call(this, method, address, ...rest);
};
for (const name of ["inbox", "outbox", "sent", "loadAllProofs", "loadProof", "loadWorkflow", "getThumbnail",
                    "getFileDetails", "downloadFile", "uploadMediaFile", "loadProofComments", "markCommentAs",
                    "unmarkCommentAs", "createReply", "uploadAttachments", "getUser"]) {
    window[name] = async function (...args) {
        window.received.push([name, ...args]);
        return window.answers[name];
    };
}
)JS");

// Arguments built from this text must arrive in the script exactly as written. It mixes both quote
// marks, a backslash, a newline, U+2028, a closing script tag, a template placeholder and
// non-ASCII letters and emoji. If any argument were pasted into script source without escaping,
// the embedded statement would set window.hacked, which inputsReachTheScriptUnchanged checks stays
// undefined.
const QString hostile = QStringLiteral("'); window.hacked = 1; ('\" \\ \n\u2028 </script> ${x} Zoë 日本 😀");
// An answer the operations do not accept as a result. The rows that set it expect the failure
// callback, such as "Invalid proofId", rather than a completion.
const QString sentinel = QStringLiteral("null [comments.state.update]");

// Every function waits for ever; uploadMediaFile reports progress for a while first.
const QString silentScript = QStringLiteral(R"JS(
for (const name of ["inbox", "outbox", "sent", "loadAllProofs", "loadProof", "loadWorkflow", "getThumbnail",
                    "getFileDetails", "downloadFile", "loadProofComments", "markCommentAs",
                    "unmarkCommentAs", "createReply", "uploadAttachments", "getUser"])
    window[name] = () => new Promise(() => {});
window.uploadMediaFile = function (movie, record) {
    const id = JSON.parse(atob(record)).id;
    // 150 reports 10 ms apart: they outlast a deadline of 1 s unless one gap alone exceeds it.
    let percent = 0;
    const timer = setInterval(() => {
        percent += 0.5;
        window.webkit.messageHandlers.progressHandler.postMessage(JSON.stringify({uploadId: id, progress: percent}));
        if (percent >= 75)
            clearInterval(timer);
    }, 10);
    return new Promise(() => {});
};
)JS");

using Operation = std::function<void(SDKClient &, Recorder &)>;

// Builds one entry in the shape the recording script pushes onto window.received: the function
// name first, then each argument in order. For example, call("loadProof", {hostile}) gives
// ["loadProof", hostile], and call("inbox") gives ["inbox"].
QJsonArray call(const QString &function, const QJsonArray &arguments = {})
{
    QJsonArray recorded{function};
    for (const QJsonValue &argument : arguments)
        recorded.append(argument);
    return recorded;
}

} // namespace

// Registers the std::function alias with the meta-type system so it can serve as a QTest data
// column.
Q_DECLARE_METATYPE(Operation)

class TestSDKClientArguments : public QObject
{
    Q_OBJECT

private:
    // One client shared by every slot that does not build its own; it is created in initTestCase
    // on the recording script.
    std::unique_ptr<SDKClient> m_client;
    // Holds every file the tests write, as well as the download destinations that the scripted
    // panels answer with.
    QTemporaryDir m_folder;
    // Scripted answers to file panels, installed for the whole process so that download operations
    // pick a destination without a real dialog; each addAnswer queues one answer.
    Platform::ScriptedFilePanels m_panels;

    // Clears the recorded calls and installs the answers in a single script run, so each test sees
    // only its own calls. The map is passed as the named variable "answers" instead of being
    // written into the script text. The returned 'set' confirms that the script ran.
    void answer(const QJsonObject &answers)
    {
        QCOMPARE(awaitText(*m_client, QStringLiteral("window.received = []; window.answers = answers; return 'set';"),
                           {{QStringLiteral("answers"), answers.toVariantMap()}}),
                 QStringLiteral("set"));
    }

    // Reads the recorded calls back through JSON.stringify in the page and QJsonDocument here, so
    // each entry comes back as an array of JSON values. A result that is not an array gives an
    // empty QJsonArray.
    QJsonArray received()
    {
        return QJsonDocument::fromJson(
                   awaitText(*m_client, QStringLiteral("return JSON.stringify(window.received);")).toUtf8())
            .array();
    }

    // Writes the bytes under the test folder and returns the path of the written file.
    QString writeFile(const QString &name, const QByteArray &bytes) { return writeTestFile(m_folder, name, bytes); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // The panels are installed before the client exists, and cleanupTestCase destroys the
        // client before removing them, so the panels outlive every operation that might ask them.
        Platform::FilePanels::setProcessPanels(&m_panels);
        m_client = std::make_unique<SDKClient>(clientScript);
        // Every later slot relies on the recording script having loaded; the slots stop here if
        // the page never becomes ready.
        QVERIFY(waitUntilReady(*m_client));
    }

    void cleanupTestCase()
    {
        // Destroying the client first ends any operation still waiting, before the panels it might
        // use are uninstalled.
        m_client.reset();
        Platform::FilePanels::setProcessPanels(nullptr);
    }

    // Each row gives an operation to run, the answers the script returns, the calls the script
    // must record, and the callback lines the recorder must print, in order.
    void inputsReachTheScriptUnchanged_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QJsonObject>("answers");
        QTest::addColumn<QJsonArray>("expectedCalls");
        QTest::addColumn<QStringList>("expectedCallbacks");

        // Answers are JSON text that the client parses. "[]" is an empty proof list, which the
        // completion prints as "[]".
        const QString proofList = QStringLiteral("[]");
        // A file-details answer whose id is the hostile text, used both by the getFileDetails row
        // and by the downloads, which ask for details before the file.
        const QString details = QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("id"), hostile}, {QStringLiteral("name"), QStringLiteral("x.bin")}})
                .toJson(QJsonDocument::Compact));
        // The download answer is the Base64 form of the bytes; the client is expected to decode
        // and save them.
        const QString bytes = QString::fromLatin1(QByteArrayLiteral("file bytes").toBase64());

        // Folders 0, 1 and 2 map to the inbox, outbox and sent script functions, each called with
        // no arguments.
        QTest::newRow("inbox") << Operation([](SDKClient &c, Recorder &r) {
            c.fetchProofsInFolder(0, r.record<const QList<Proof> &>("completion"), r.record<const Error &>("failure"));
        }) << QJsonObject{{QStringLiteral("inbox"), proofList}} << QJsonArray{call("inbox")}
                               << QStringList{"completion []"};
        QTest::newRow("outbox") << Operation([](SDKClient &c, Recorder &r) {
            c.fetchProofsInFolder(1, r.record<const QList<Proof> &>("completion"));
        }) << QJsonObject{{QStringLiteral("outbox"), proofList}} << QJsonArray{call("outbox")}
                                << QStringList{"completion []"};
        QTest::newRow("sent") << Operation([](SDKClient &c, Recorder &r) {
            c.fetchProofsInFolder(2, r.record<const QList<Proof> &>("completion"));
        }) << QJsonObject{{QStringLiteral("sent"), proofList}} << QJsonArray{call("sent")}
                              << QStringList{"completion []"};
        // Folder numbers outside 0 to 2 reach no script function and call neither callback, so the
        // row expects no recorded call and no line.
        for (int folder : {3, -1})
            QTest::addRow("folder %d names none", folder) << Operation([folder](SDKClient &c, Recorder &r) {
                c.fetchProofsInFolder(folder, r.record<const QList<Proof> &>("completion"),
                                      r.record<const Error &>("failure"));
            }) << QJsonObject{} << QJsonArray{} << QStringList{};
        // The answer holds three lists, and the completion prints all three, empty here.
        QTest::newRow("loadAllProofs") << Operation([](SDKClient &c, Recorder &r) {
            c.loadAllProofs(r.record<const QList<QList<Proof>> &>("completion"));
        }) << QJsonObject{{QStringLiteral("loadAllProofs"), QStringLiteral("[[],[],[]]")}}
                                       << QJsonArray{call("loadAllProofs")} << QStringList{"completion [[],[],[]]"};
        QTest::newRow("loadProof") << Operation([](SDKClient &c, Recorder &r) {
            c.loadProof(hostile, r.record<const Proof &>("completion"), r.record<const Error &>("failure"));
        }) << QJsonObject{{QStringLiteral("loadProof"), sentinel}} << QJsonArray{call("loadProof", {hostile})}
                                   << QStringList{"failure Invalid proofId"};
        QTest::newRow("loadWorkflow") << Operation([](SDKClient &c, Recorder &r) {
            c.loadWorkflow(hostile, r.record<const Workflow &>("completion"), r.record<const Error &>("failure"));
        }) << QJsonObject{{QStringLiteral("loadWorkflow"), sentinel}} << QJsonArray{call("loadWorkflow", {hostile})}
                                      << QStringList{"failure Invalid workflowId"};
        // Gives no callbacks, so only the recorded call is checked. The thumbnail destination is a
        // file in the test folder.
        QTest::newRow("getThumbnail") << Operation([this](SDKClient &c, Recorder &) {
            c.getThumbnail(hostile, QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("t.png"))));
        }) << QJsonObject{{QStringLiteral("getThumbnail"), sentinel}} << QJsonArray{call("getThumbnail", {hostile})}
                                      << QStringList{};
        QTest::newRow("getFileDetails") << Operation([](SDKClient &c, Recorder &r) {
            c.getFileDetails(hostile, r.record<const FileDetails &>("completion"));
        }) << QJsonObject{{QStringLiteral("getFileDetails"), details}}
                                        << QJsonArray{call("getFileDetails", {hostile})}
                                        << QStringList{"completion " + hostile + "/x.bin"};
        // Queues the save destination that the download's panel will receive. The client asks for
        // the file details and then the file, both with the proof's fileId. It reports start, and
        // then success with the chosen path.
        QTest::newRow("downloadFile") << Operation([this](SDKClient &c, Recorder &r) {
            m_panels.addAnswer(QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("saved.bin"))));
            Proof proof;
            proof.fileId = hostile;
            c.downloadFile(proof, r.record<>("start"), {}, r.record<const QUrl &>("success"),
                           r.record<const Error &>("failure"));
        }) << QJsonObject{{QStringLiteral("getFileDetails"), details}, {QStringLiteral("downloadFile"), bytes}}
                                      << QJsonArray{call("getFileDetails", {hostile}), call("downloadFile", {hostile})}
                                      << QStringList{"start", "success " + m_folder.filePath("saved.bin")};
        // One folder answer serves both files. Each id gets its own details call and download
        // call, and success is reported once per file with the folder path. The calls may
        // interleave, which is why the test compares them sorted.
        QTest::newRow("prepareDownload") << Operation([this](SDKClient &c, Recorder &r) {
            m_panels.addAnswer(QUrl::fromLocalFile(m_folder.path()));
            c.prepareDownload({hostile, QStringLiteral("second")}, r.record<>("start"), {},
                              r.record<const QUrl &>("success"), r.record<const Error &>("failure"),
                              r.record<>("canceled"));
        }) << QJsonObject{{QStringLiteral("getFileDetails"), details}, {QStringLiteral("downloadFile"), bytes}}
                                         << QJsonArray{call("getFileDetails", {hostile}),
                                                       call("getFileDetails", {QStringLiteral("second")}),
                                                       call("downloadFile", {hostile}),
                                                       call("downloadFile", {QStringLiteral("second")})}
                                         << QStringList{"start", "success " + m_folder.path(),
                                                        "success " + m_folder.path()};
        QTest::newRow("loadProofComments") << Operation([](SDKClient &c, Recorder &r) {
            c.loadProofComments(hostile, r.record<const QList<CommentEnvelope> &>("completion"));
        }) << QJsonObject{{QStringLiteral("loadProofComments"), QStringLiteral("[]")}}
                                           << QJsonArray{call("loadProofComments", {hostile})}
                                           << QStringList{"completion []"};
        // The state is sent as its text "done". The completion prints the state parsed from the
        // answer.
        QTest::newRow("markCommentAs") << Operation([](SDKClient &c, Recorder &r) {
            c.markCommentAs(hostile, CommentState::done, r.record<CommentState>("completion"),
                            r.record<const Error &>("failure"));
        }) << QJsonObject{{QStringLiteral("markCommentAs"), QStringLiteral("done")}}
                                       << QJsonArray{call("markCommentAs", {hostile, QStringLiteral("done")})}
                                       << QStringList{"completion done"};
        QTest::newRow("unmarkCommentAs sends the state cleared") << Operation([](SDKClient &c, Recorder &r) {
            c.unmarkCommentAs(hostile, CommentState::todo, r.record<CommentState>("completion"),
                              r.record<const Error &>("failure"));
        }) << QJsonObject{{QStringLiteral("unmarkCommentAs"), QStringLiteral("unmarked")}}
                                                                 << QJsonArray{call("unmarkCommentAs",
                                                                                    {hostile, QStringLiteral("todo")})}
                                                                 << QStringList{"completion unmarked"};
        // The count 3 and the flag true must reach the script as a JSON number and a boolean, not
        // as strings. The quote in the second argument and the backslash in the third must survive
        // unchanged.
        QTest::newRow("sendReply: a number and a boolean") << Operation([](SDKClient &c, Recorder &r) {
            c.sendReply(hostile, QStringLiteral("p\"1"), QStringLiteral("c\\1"), 3, true,
                        r.record<const CommentEnvelope &>("completion"), r.record<const Error &>("failure"));
        }) << QJsonObject{{QStringLiteral("createReply"), sentinel}}
                                                           << QJsonArray{call("createReply",
                                                                              {hostile, QStringLiteral("p\"1"),
                                                                               QStringLiteral("c\\1"), 3, true})}
                                                           << QStringList{"failure Invalid reply"};
        // getUser reports failure as a QString, not an Error, so its line carries the "Error:"
        // prefix.
        QTest::newRow("getUser") << Operation([](SDKClient &c, Recorder &r) {
            c.getUser(hostile, r.record<const SpecialUser &>("completion"), r.record<const QString &>("failure"));
        }) << QJsonObject{{QStringLiteral("getUser"), sentinel}} << QJsonArray{call("getUser", {hostile})}
                                 << QStringList{"failure Error: Invalid user"};
        // With no attachments, the script still receives an empty contents array, the hostile
        // reply id and an empty names array.
        QTest::newRow("uploadAttachments: no files") << Operation([](SDKClient &c, Recorder &r) {
            c.uploadAttachments({}, hostile, r.record<const QString &>("completion"), r.record<const Error &>("failure"));
        }) << QJsonObject{{QStringLiteral("uploadAttachments"), QStringLiteral("stored")}}
                                                     << QJsonArray{call("uploadAttachments",
                                                                        {QJsonArray{}, hostile, QJsonArray{}})}
                                                     << QStringList{"completion stored"};
    }

    // Runs one row. It installs the answers, starts the operation through the recorder and waits
    // up to 300 for the expected number of callback lines. It then compares those lines and the
    // recorded calls, and finally checks that no argument ran as script.
    void inputsReachTheScriptUnchanged()
    {
        QFETCH(Operation, operation);
        QFETCH(QJsonObject, answers);
        QFETCH(QJsonArray, expectedCalls);
        QFETCH(QStringList, expectedCallbacks);

        answer(answers);
        Recorder recorder;
        recorder.call([&] { operation(*m_client, recorder); });
        // For rows that expect no line, this only gives the client time. A stray callback would
        // still show up in the comparison that follows.
        QVERIFY(recorder.waitFor(expectedCallbacks.size(), 300));
        QCOMPARE(recorder.lines(), expectedCallbacks);
        QVERIFY(!recorder.calledInsideCall());

        // Downloads start their files in list order, but may ask in any order after that.
        QJsonArray calls = received();
        // Both lists are sorted before they are compared, so calls issued in a different order
        // still match, while a missing, extra or changed call does not.
        QList<QJsonValue> sorted(calls.begin(), calls.end());
        QList<QJsonValue> expected(expectedCalls.begin(), expectedCalls.end());
        // Orders calls by their serialized JSON text, which gives one total order for arrays of
        // mixed strings, numbers and booleans.
        const auto byText = [](const QJsonValue &a, const QJsonValue &b) {
            return QJsonDocument(a.toArray()).toJson() < QJsonDocument(b.toArray()).toJson();
        };
        std::sort(sorted.begin(), sorted.end(), byText);
        std::sort(expected.begin(), expected.end(), byText);
        QCOMPARE(sorted, expected);
        // window.hacked stays undefined only if no hostile argument was run as code.
        QCOMPARE(awaitText(*m_client, QStringLiteral("return typeof window.hacked;")), QStringLiteral("undefined"));
    }

    // Checks the exact script arguments for attachments. The contents are sent as Base64 text in
    // list order, the reply id is sent as given, and the names sent are the last path components
    // of the file URLs, not the display names listed with each attachment.
    void attachmentsGoAsBase64AndLastPathComponents()
    {
        // Three bytes outside plain text, including a zero byte, followed by 70000 'a', for 70003
        // bytes in all. This makes the file content larger than a tiny sample.
        const QByteArray first = QByteArray::fromHex("00ff10") + QByteArray(70000, 'a');
        // Base64 of zero bytes is the empty string, which is what the check of the second content
        // expects.
        const QByteArray second; // an empty attachment is still sent
        // A single quote and double quotes in a file name must reach the script unchanged in the
        // names array.
        const QString firstPath = writeFile(QStringLiteral("it's \"1\".txt"), first);
        // On this path the backslash is part of the file name, not a separator, so the whole of
        // "back\slash" is the last component.
        const QString secondPath = writeFile(QStringLiteral("back\\slash"), second);
        answer({{QStringLiteral("uploadAttachments"), QStringLiteral("stored")}});

        Recorder recorder;
        // The first field of each attachment does not appear in the recorded call. The call holds
        // only the name, the contents, the reply id and the names.
        const QList<AttachmentToUpload> attachments{
            {QStringLiteral("1"), QStringLiteral("ignored name"), QUrl::fromLocalFile(firstPath)},
            {QStringLiteral("2"), QStringLiteral("ignored too"), QUrl::fromLocalFile(secondPath)}};
        recorder.call([&] {
            m_client->uploadAttachments(attachments, QStringLiteral("r-1"), recorder.record<const QString &>("completion"),
                                        recorder.record<const Error &>("failure"));
        });
        QVERIFY(recorder.waitFor(1));
        QCOMPARE(recorder.lines(), QStringList{"completion stored"});
        QVERIFY(!recorder.calledInsideCall());
        const QJsonArray calls = received();
        QCOMPARE(calls.size(), 1);
        const QJsonArray sent = calls.at(0).toArray();
        // The four entries are the function name, the contents array, the reply id and the names
        // array.
        QCOMPARE(sent.size(), 4);
        QCOMPARE(sent.at(0).toString(), QStringLiteral("uploadAttachments"));
        const QJsonArray contents = sent.at(1).toArray();
        QCOMPARE(contents.size(), 2);
        QCOMPARE(contents.at(0).toString(), QString::fromLatin1(first.toBase64()));
        QCOMPARE(contents.at(1).toString(), QString());
        QCOMPARE(sent.at(2).toString(), QStringLiteral("r-1"));
        QCOMPARE(sent.at(3).toArray(),
                 (QJsonArray{QStringLiteral("it's \"1\".txt"), QStringLiteral("back\\slash")}));
    }

    // Checks that the movie goes as Base64 of its bytes and that the upload record goes as Base64
    // of a JSON object. The test then checks that the address the page read the movie from no
    // longer serves it.
    void uploadSendsTheMovieAndTheRecordAsBase64()
    {
        QByteArray movie;
        // 100001 bytes leave a remainder of 2 when divided by 3, so the Base64 ends in one "=".
        // Each byte is i * 7919 % 251; for example, i = 1 gives 138. The largest product,
        // 791,900,000, fits in an int.
        for (int i = 0; i < 100001; ++i) // not a multiple of 3: the text ends in "=" fill
            movie.append(char(i * 7919 % 251));
        const QString path = writeFile(QStringLiteral("clip.mov"), movie);
        // The filename carries both quote marks. The fractional timestamp checks that the record
        // keeps a double and does not round it to an integer.
        Upload upload{QStringLiteral("6F1C1E9A-0D3B-4E38-9C43-7C1B2A1D0E5F"), QStringLiteral("clip'\".mov"), 0,
                      1717171717.25};
        answer({{QStringLiteral("uploadMediaFile"), QStringLiteral("f-123")}});

        Recorder recorder;
        recorder.call([&] {
            m_client->uploadMediaFile(upload, QUrl::fromLocalFile(path), {},
                                      recorder.record<const QString &>("completion"),
                                      recorder.record<const QString &>("cancellation"));
        });
        QVERIFY(recorder.waitFor(1));
        QCOMPARE(recorder.lines(), QStringList{"completion f-123"});
        QVERIFY(!recorder.calledInsideCall());

        const QJsonArray calls = received();
        QCOMPARE(calls.size(), 1);
        const QJsonArray sent = calls.at(0).toArray();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(0).toString(), QStringLiteral("uploadMediaFile"));
        QCOMPARE(sent.at(1).toString(), QString::fromLatin1(movie.toBase64()));
        // AbortOnBase64DecodingErrors makes the result test false on any invalid character, so the
        // QVERIFY below fails on malformed text instead of comparing partly decoded bytes.
        const auto record = QByteArray::fromBase64Encoding(sent.at(2).toString().toLatin1(),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(record);
        QCOMPARE(QJsonDocument::fromJson(*record).object(),
                 (QJsonObject{{QStringLiteral("id"), upload.id},
                              {QStringLiteral("filename"), upload.filename},
                              {QStringLiteral("progress"), 0},
                              {QStringLiteral("timestamp"), 1717171717.25}}));

        // The page read the movie once; its address serves nothing any more.
        QCOMPARE(awaitText(*m_client, QStringLiteral(R"JS(
            const address = window.opened[window.opened.length - 1];
            return __quorvellaBridge.textOfOffered(address).then(() => "read again: " + address,
                                                                  () => "refused");
        )JS")), QStringLiteral("refused"));
    }

    // An empty string as the upload answer is not a file id. It ends the upload through
    // cancellation, with "Invalid response".
    void emptyUploadAnswerIsInvalid()
    {
        const QString path = writeFile(QStringLiteral("empty-answer.mov"), QByteArray("movie"));
        answer({{QStringLiteral("uploadMediaFile"), QString()}});
        Recorder recorder;
        recorder.call([&] {
            m_client->uploadMediaFile(Upload{QStringLiteral("U-1"), QStringLiteral("a.mov"), 0, 1}, QUrl::fromLocalFile(path),
                                      {}, recorder.record<const QString &>("completion"),
                                      recorder.record<const QString &>("cancellation"));
        });
        QVERIFY(recorder.waitFor(1));
        QCOMPARE(recorder.lines(), QStringList{"cancellation Error: Invalid response"});
    }

    // A movie one byte over SDKClient::maximumMovieSize is refused before any script call. The
    // cancellation reason is also printed, and nothing is recorded in the page.
    void movieTooLargeForTheScriptIsRefusedBeforeTheCall()
    {
        // Sparse: the size is there without the bytes.
        QFile movie(m_folder.filePath(QStringLiteral("huge.mov")));
        // resize on a new file makes it sparse where the file system allows, so the test does not
        // write about 384 MiB of data.
        QVERIFY(movie.open(QIODevice::WriteOnly) && movie.resize(SDKClient::maximumMovieSize + 1));
        movie.close();
        answer({{QStringLiteral("uploadMediaFile"), QStringLiteral("f-1")}});

        PrintedLines printed;
        Recorder recorder;
        recorder.call([&] {
            m_client->uploadMediaFile(Upload{QStringLiteral("U-2"), QStringLiteral("huge.mov"), 0, 1},
                                      QUrl::fromLocalFile(movie.fileName()), {},
                                      recorder.record<const QString &>("completion"),
                                      recorder.record<const QString &>("cancellation"));
        });
        QVERIFY(recorder.waitFor(1));
        // The text shows the file size of 402653167 next to the limit of 402653166, which is
        // maximumMovieSize, and the same limit in MiB.
        const QString reason = "Error: The movie is 402653167 bytes; the upload takes at most 402653166 bytes (384 MiB)";
        QCOMPARE(recorder.lines(), QStringList{"cancellation " + reason});
        QCOMPARE(printed.lines().constLast(), reason);
        // An empty recording shows the size check happens before the script call.
        QCOMPARE(received(), QJsonArray());
        QFile::remove(movie.fileName());
    }

    // Starts every waiting operation on a client whose script never answers, then destroys the
    // client. Each pending operation must then end through its failure path, and no completion may
    // run.
    void waitingOperationsFailWhenTheClientGoes()
    {
        // A separate client on the silent script, so that the shared recording client and its
        // answers stay untouched.
        auto client = std::make_unique<SDKClient>(silentScript);
        QVERIFY(waitUntilReady(*client));
        const QString movie = writeFile(QStringLiteral("waiting.mov"), QByteArray("movie"));
        const QString attachment = writeFile(QStringLiteral("waiting.txt"), QByteArray("text"));
        Proof proof;
        proof.fileId = QStringLiteral("f-1");
        // Only one panel answer is queued, and only the folder download reports start before the
        // client goes.
        m_panels.addAnswer(QUrl::fromLocalFile(m_folder.path()));

        Recorder recorder;
        SDKClient &c = *client;
        recorder.call([&] {
            c.fetchProofsInFolder(0, recorder.record<const QList<Proof> &>("inbox"), recorder.record<const Error &>("inbox failed"));
            c.loadAllProofs(recorder.record<const QList<QList<Proof>> &>("all"), recorder.record<const Error &>("all failed"));
            c.loadProof("p", recorder.record<const Proof &>("proof"), recorder.record<const Error &>("proof failed"));
            c.loadWorkflow("w", recorder.record<const Workflow &>("workflow"), recorder.record<const Error &>("workflow failed"));
            c.loadProofComments("p", recorder.record<const QList<CommentEnvelope> &>("comments"),
                                recorder.record<const Error &>("comments failed"));
            c.markCommentAs("c", CommentState::done, recorder.record<CommentState>("mark"), recorder.record<const Error &>("mark failed"));
            c.sendReply("t", "p", "c", 1, false, recorder.record<const CommentEnvelope &>("reply"),
                        recorder.record<const Error &>("reply failed"));
            c.uploadAttachments({AttachmentToUpload{QStringLiteral("a"), QStringLiteral("a"), QUrl::fromLocalFile(attachment)}},
                                "r", recorder.record<const QString &>("attachments"),
                                recorder.record<const Error &>("attachments failed"));
            c.getUser("u", recorder.record<const SpecialUser &>("user"), recorder.record<const QString &>("user failed"));
            c.getFileDetails("f", recorder.record<const FileDetails &>("details"), recorder.record<const Error &>("details failed"));
            c.downloadFile(proof, recorder.record<>("start"), {}, recorder.record<const QUrl &>("saved"),
                           recorder.record<const Error &>("download failed"));
            c.prepareDownload({"f-1", "f-2"}, recorder.record<>("folder start"), {}, recorder.record<const QUrl &>("folder saved"),
                              recorder.record<const Error &>("folder failed"), recorder.record<>("folder canceled"));
            c.uploadMediaFile(Upload{QStringLiteral("U-3"), QStringLiteral("w.mov"), 0, 1}, QUrl::fromLocalFile(movie), {},
                              recorder.record<const QString &>("uploaded"), recorder.record<const QString &>("upload cancelled"));
        });
        // Everything has reached the page and waits there.
        QCOMPARE(awaitText(c, QStringLiteral("return 'waiting';")), QStringLiteral("waiting"));
        // Waits 300 with nothing to look for, so that any callback arriving early would be caught
        // by the comparison below.
        spinUntil([] { return false; }, 300);
        QCOMPARE(recorder.lines(), QStringList{"folder start"});

        // Destroying the client ends every waiting call. The lines below come from that
        // destruction and not from any answer.
        client.reset();
        QStringList ended = recorder.lines();
        // The failures arrive in no fixed order, so the lines are sorted before the comparison.
        // The folder download fails once for each of its two files, and the callbacks that take a
        // QString carry the full error text instead of the domain alone.
        ended.sort();
        QCOMPARE(ended, (QStringList{"all failed WebEngineScript", "attachments failed WebEngineScript",
                                     "comments failed WebEngineScript", "details failed WebEngineScript",
                                     "download failed WebEngineScript", "folder failed WebEngineScript",
                                     "folder failed WebEngineScript", "folder start", "inbox failed WebEngineScript",
                                     "mark failed WebEngineScript", "proof failed WebEngineScript",
                                     "reply failed WebEngineScript",
                                     "upload cancelled Error: Error Domain=WebEngineScript Code=2 "
                                     "UserInfo={message=the page was closed}",
                                     "user failed Error: Error Domain=WebEngineScript Code=2 "
                                     "UserInfo={message=the page was closed}",
                                     "workflow failed WebEngineScript"}));
    }

    // With a one-second deadline, a call that never answers fails with TimedOut. The upload, which
    // keeps reporting progress every 10 ms, ends only after its reports stop at 75, with code 3.
    void operationsEndAtTheirDeadline()
    {
        SDKClient client(silentScript);
        QVERIFY(waitUntilReady(client));
        // The deadline is set after the client is ready, and it applies to the calls made below.
        client.setScriptDeadline(std::chrono::seconds(1));
        const QString movie = writeFile(QStringLiteral("slow.mov"), QByteArray("movie"));

        Recorder recorder;
        QList<double> progress;
        std::optional<Error> proofError;
        const FrameGuard guard;
        recorder.call([&] {
            client.loadProof("p", recorder.record<const Proof &>("proof"), guard([&](const Error &error) {
                proofError = error;
                recorder.record<const Error &>("proof failed")(error);
            }));
            client.uploadMediaFile(Upload{QStringLiteral("U-4"), QStringLiteral("slow.mov"), 0, 1}, QUrl::fromLocalFile(movie),
                                   guard([&](double percent) { progress.append(percent); }),
                                   recorder.record<const QString &>("uploaded"),
                                   recorder.record<const QString &>("upload cancelled"));
        });
        // Waits for both endings. The proof fails at about one second, and the upload is cancelled
        // after its last report at about 1.5 s, so the proof's line comes first.
        QVERIFY(recorder.waitFor(2));
        QCOMPARE(recorder.lines().at(0), QStringLiteral("proof failed WebEngineScript"));
        QCOMPARE(proofError->code, int(ScriptError::TimedOut));
        // The upload reported progress for longer than the deadline: it ends only once that stops.
        QVERIFY2(recorder.lines().at(1).startsWith("upload cancelled Error: Error Domain=WebEngineScript Code=3"),
                 qPrintable(recorder.lines().at(1)));
        // The final progress value shows that every one of the 150 reports, each adding 0.5,
        // arrived before the upload was cancelled.
        QCOMPARE(progress.constLast(), 75.0);
    }
};

// Supplies the test's main function through the project's WebEngine test macro, which runs this
// class.
QUORVELLA_WEBENGINE_TEST_MAIN(TestSDKClientArguments)
#include "tst_sdkclient_arguments.moc"
