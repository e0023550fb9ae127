// Comments, comment states, replies, attachments and users against the real stand-in service and
// web engine.

#include "ServiceTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Halvane;
using namespace OperationTesting;

namespace {

// Prefix of the line printed when the web engine's script fails. The expected "printed" lists
// below repeat it once for each such line the client prints.
const QString scriptError = "Error: Error Domain=WebEngineScript";
// The completion text expected when p-1001's comments load without a fault: seven ids, in this
// order.
const QString p1001Comments = "[c-101,c-102,c-103,c-104,c-105,c-106,c-107]";

// Each helper returns an Operation that calls one client method with the recorder's callbacks.
// Each callback is recorded under its label, so a table row reads as "label value" lines such as
// "completion done".
Operation comments(const QString &proofId)
{
    return [proofId](SDKClient &c, Recorder &r) {
        // Both outcomes go to the same recorder. A row expects exactly one of them: the completion
        // with the id list, or the failure with its text.
        c.loadProofComments(proofId, r.record<const QList<CommentEnvelope> &>("completion"),
                            r.record<const Error &>("failure"));
    };
}

Operation mark(const QString &commentId, CommentState state)
{
    return [commentId, state](SDKClient &c, Recorder &r) {
        c.markCommentAs(commentId, state, r.record<CommentState>("completion"), r.record<const Error &>("failure"));
    };
}

Operation unmark(const QString &commentId, CommentState state)
{
    return [commentId, state](SDKClient &c, Recorder &r) {
        c.unmarkCommentAs(commentId, state, r.record<CommentState>("completion"), r.record<const Error &>("failure"));
    };
}

// The defaults reply to c-101 on p-1001. The text, page 1 and the false flag are fixed, since
// these rows only look at how a reply fails.
Operation reply(const QString &proofId = "p-1001", const QString &parentId = "c-101")
{
    return [proofId, parentId](SDKClient &c, Recorder &r) {
        c.sendReply("Thanks", proofId, parentId, 1, false, r.record<const CommentEnvelope &>("completion"),
                    r.record<const Error &>("failure"));
    };
}

// Uploads go to reply c-102 unless another is given. The completion hands on the service's answer
// as text.
Operation attach(const QList<AttachmentToUpload> &files, const QString &replyId = "c-102")
{
    return [files, replyId](SDKClient &c, Recorder &r) {
        c.uploadAttachments(files, replyId, r.record<const QString &>("completion"), r.record<const Error &>("failure"));
    };
}

// getUser's failure callback takes a QString rather than an Error, so its failure line carries the
// printed text itself, which operations() checks.
Operation user(const QString &userId)
{
    return [userId](SDKClient &c, Recorder &r) {
        c.getUser(userId, r.record<const SpecialUser &>("completion"), r.record<const QString &>("failure"));
    };
}

} // namespace

class TestSDKClientComments : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase and shared by every test. Each row or test prepares the service
    // with the fault it needs before calling the client.
    ServiceClient m_service;
    // Holds the files written for uploads. It must be valid before any row builds its attachment
    // list.
    QTemporaryDir m_folder;

    // Writes the bytes under the name in the temporary folder and returns a file URL to it, the
    // form uploadAttachments takes.
    QUrl file(const QString &name, const QByteArray &bytes)
    {
        return QUrl::fromLocalFile(writeTestFile(m_folder, name, bytes));
    }

private slots:
    // A failure here stops every test, since all of them need the folder and the running service.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(m_service.start());
    }
    void cleanupTestCase() { m_service.stop(); }

    void operations_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QStringList>("callbacks");
        QTest::addColumn<QStringList>("printed"); // prefixes

        // loadProofComments
        QTest::newRow("comments") << Fault{} << comments("p-1001") << QStringList{"completion " + p1001Comments}
                                  << QStringList{};
        // p-1003 has no comments, so the result is an empty list, not a failure.
        QTest::newRow("comments: none") << Fault{} << comments("p-1003") << QStringList{"completion []"}
                                        << QStringList{};
        // An unknown proof fails in the script, and the script error is printed twice, the same as
        // when the service fails.
        QTest::newRow("comments: unknown proof") << Fault{} << comments("p-none")
                                                 << QStringList{"failure WebEngineScript"}
                                                 << QStringList{scriptError, scriptError};
        QTest::newRow("comments: service fails") << status("loadProofComments") << comments("p-1001")
                                                 << QStringList{"failure WebEngineScript"}
                                                 << QStringList{scriptError, scriptError};
        // A single comment without an id fails the whole load: no partial list reaches the
        // completion.
        QTest::newRow("comments: one without id spoils the list")
            << malformed("loadProofComments") << comments("p-1001") << QStringList{"failure Invalid comments"}
            << QStringList{"Error: ", "Error: Invalid comments"};
        QTest::newRow("comments: no-result text") << sentinel("loadProofComments") << comments("p-1001")
                                                  << QStringList{"failure Invalid comments"}
                                                  << QStringList{"Error: Invalid comments"};
        QTest::newRow("comments: not a string") << nonString("loadProofComments") << comments("p-1001")
                                                << QStringList{"failure Invalid comments"}
                                                << QStringList{"Error: Invalid comments"};

        // markCommentAs and unmarkCommentAs print nothing of their own
        QTest::newRow("mark done") << Fault{} << mark("c-102", CommentState::done) << QStringList{"completion done"}
                                   << QStringList{};
        QTest::newRow("mark todo") << Fault{} << mark("c-104", CommentState::todo) << QStringList{"completion todo"}
                                   << QStringList{};
        QTest::newRow("mark: unknown comment") << Fault{} << mark("c-none", CommentState::done)
                                               << QStringList{"failure WebEngineScript"} << QStringList{scriptError};
        QTest::newRow("mark: service fails") << status("markCommentAs") << mark("c-102", CommentState::done)
                                             << QStringList{"failure WebEngineScript"} << QStringList{scriptError};
        // From here on, the mark failures print nothing. Only the failure callback tells of them.
        QTest::newRow("mark: no-result text") << sentinel("markCommentAs") << mark("c-102", CommentState::done)
                                              << QStringList{"failure Invalid comment"} << QStringList{};
        QTest::newRow("mark: not a string") << nonString("markCommentAs", true) << mark("c-102", CommentState::done)
                                            << QStringList{"failure Invalid comment"} << QStringList{};
        // A state written in capitals is refused like the other unreadable answers, with "Invalid
        // comment".
        QTest::newRow("mark: a state in capitals") << malformed("markCommentAs") << mark("c-102", CommentState::done)
                                                   << QStringList{"failure Invalid comment"} << QStringList{};
        QTest::newRow("mark: empty text") << text("markCommentAs", "") << mark("c-102", CommentState::done)
                                          << QStringList{"failure Invalid comment"} << QStringList{};
        QTest::newRow("unmark the state on") << Fault{} << unmark("c-101", CommentState::todo)
                                             << QStringList{"completion unmarked"} << QStringList{};
        QTest::newRow("unmark a state not on") << Fault{} << unmark("c-101", CommentState::done)
                                               << QStringList{"completion todo"} << QStringList{};
        QTest::newRow("unmark: service fails") << status("unmarkCommentAs", 502) << unmark("c-101", CommentState::todo)
                                               << QStringList{"failure WebEngineScript"} << QStringList{scriptError};
        QTest::newRow("unmark: no-result text") << sentinel("unmarkCommentAs") << unmark("c-101", CommentState::todo)
                                                << QStringList{"failure Invalid comment"} << QStringList{};
        // "Done" with a capital letter is not taken as the done state.
        QTest::newRow("unmark: not a state") << text("unmarkCommentAs", "Done") << unmark("c-101", CommentState::todo)
                                             << QStringList{"failure Invalid comment"} << QStringList{};

        // sendReply (the reply itself: replyReachesTheService)
        QTest::newRow("reply: unknown parent") << Fault{} << reply("p-1001", "c-none")
                                               << QStringList{"failure WebEngineScript"}
                                               << QStringList{scriptError, scriptError};
        // The row uses the default p-1001 and c-101, so only the fault decides the outcome.
        QTest::newRow("reply: service fails") << status("createReply") << reply()
                                              << QStringList{"failure WebEngineScript"}
                                              << QStringList{scriptError, scriptError};
        QTest::newRow("reply: without id") << malformed("createReply") << reply()
                                           << QStringList{"failure Invalid reply"}
                                           << QStringList{"Error: ", "Error: Invalid reply"};
        QTest::newRow("reply: no-result text") << sentinel("createReply") << reply()
                                               << QStringList{"failure Invalid reply"}
                                               << QStringList{"Error: Invalid reply"};

        // uploadAttachments (the files themselves: attachmentsReachTheService)
        const QList<AttachmentToUpload> one{{"1", "one", file("one.txt", "one")}};
        // Whatever text the service answers goes to the completion as it is, without being parsed.
        QTest::newRow("attachments: the answer is handed on unread")
            << text("uploadAttachments", "stored, thanks") << attach(one) << QStringList{"completion stored, thanks"}
            << QStringList{};
        QTest::newRow("attachments: unknown reply") << Fault{} << attach(one, "c-none")
                                                    << QStringList{"failure WebEngineScript"}
                                                    << QStringList{scriptError};
        QTest::newRow("attachments: service fails") << status("uploadAttachments") << attach(one)
                                                    << QStringList{"failure WebEngineScript"}
                                                    << QStringList{scriptError};
        // An answer starting with "Error: " becomes a failure carrying the rest of the text:
        // "Error: quota exceeded" gives "failure quota exceeded".
        QTest::newRow("attachments: an error as the answer")
            << text("uploadAttachments", "Error: quota exceeded") << attach(one)
            << QStringList{"failure quota exceeded"} << QStringList{};
        QTest::newRow("attachments: not a string") << nonString("uploadAttachments") << attach(one)
                                                   << QStringList{"failure Invalid response"} << QStringList{};
        // The fault is set on the upload, so a request that reached the service would fail as
        // "WebEngineScript", as in the service-fails row. Getting "Invalid file" instead shows
        // that the client stopped before sending, even though the first file is fine.
        QTest::newRow("attachments: a missing file sends nothing")
            << status("uploadAttachments") << attach({one.at(0), {"2", "gone", QUrl::fromLocalFile("/nonexistent/x")}})
            << QStringList{"failure Invalid file"} << QStringList{"Error: Invalid file"};
        // Opens, but every read fails: never sent as an empty attachment.
        QTest::newRow("attachments: a file that cannot be read sends nothing")
            << status("uploadAttachments") << attach({one.at(0), {"2", "mem", QUrl::fromLocalFile("/proc/self/mem")}})
            << QStringList{"failure Invalid file"} << QStringList{"Error: Invalid file"};
        // A folder given as one of the files is refused the same way, and nothing is sent.
        QTest::newRow("attachments: a folder sends nothing")
            << status("uploadAttachments") << attach({one.at(0), {"2", "folder", QUrl::fromLocalFile(m_folder.path())}})
            << QStringList{"failure Invalid file"} << QStringList{"Error: Invalid file"};

        // getUser
        QTest::newRow("user") << Fault{} << user("u-bruno") << QStringList{"completion u-bruno/bruno@northwind.example"}
                              << QStringList{};
        // For getUser the failure line begins with the script error text itself, not only its
        // domain.
        QTest::newRow("user: unknown") << Fault{} << user("u-none") << QStringList{"failure " + scriptError + "*"}
                                       << QStringList{scriptError, scriptError};
        QTest::newRow("user: service fails") << status("getUser") << user("u-bruno")
                                             << QStringList{"failure " + scriptError + "*"}
                                             << QStringList{scriptError, scriptError};
        // A user record with every field except the email is refused as invalid.
        QTest::newRow("user: without email")
            << text("getUser", R"({"id":"u-x","name":"X","hasActivated":true,"hasAvatar":false,"hasRegistered":true,)"
                               R"("teamId":"t-1"})")
            << user("u-x") << QStringList{"failure Error: Invalid user"}
            << QStringList{"Error: ", "Error: Invalid user"};
        QTest::newRow("user: without id") << malformed("getUser") << user("u-bruno")
                                          << QStringList{"failure Error: Invalid user"}
                                          << QStringList{"Error: ", "Error: Invalid user"};
        QTest::newRow("user: no-result text") << sentinel("getUser") << user("u-bruno")
                                              << QStringList{"failure Error: Invalid user"}
                                              << QStringList{"Error: Invalid user"};
    }

    // Runs one row. It fetches the fault, the operation and the expected callback and printed
    // lines, and lets runPrinted run and compare them.
    void operations()
    {
        QFETCH(Fault, fault);
        QFETCH(Operation, operation);
        QFETCH(QStringList, callbacks);
        QFETCH(QStringList, printed);

        Recorder recorder;
        QStringList lines;
        // runPrinted also fills lines with what was printed, which the check below uses.
        m_service.runPrinted(fault, operation, callbacks, printed, recorder, &lines);
        // After a failed comparison, the recorder's lines are not worth checking further.
        if (QTest::currentTestFailed())
            return;
        // getUser's failure gets the very line printed.
        if (recorder.lines().size() == 1 && recorder.lines().at(0).startsWith("failure Error: "))
            QCOMPARE(recorder.lines().at(0).mid(8), lines.constLast());
    }

    // Checks the state stored at the service, not only the callbacks: done after marking, unmarked
    // after unmarking.
    void stateChangesReachTheService()
    {
        QVERIFY(m_service.prepare());
        Recorder recorder;
        mark("c-102", CommentState::done)(m_service.client(), recorder);
        // waitFor counts the lines on this one recorder, so the second wait is for two lines in
        // all.
        QVERIFY(recorder.waitFor(1));
        QCOMPARE(m_service.service().comment("p-1001", "c-102").value("state").toString(), QStringLiteral("done"));
        unmark("c-102", CommentState::done)(m_service.client(), recorder);
        QVERIFY(recorder.waitFor(2));
        QCOMPARE(recorder.lines(), (QStringList{"completion done", "completion unmarked"}));
        QCOMPARE(m_service.service().comment("p-1001", "c-102").value("state").toString(), QStringLiteral("unmarked"));
    }

    void replyReachesTheService()
    {
        QVERIFY(m_service.prepare());
        // Quotes, a backslash, a line break, non-ASCII letters, an emoji and a closing script tag
        // must all come back unchanged, both in the created reply and in the stored comment.
        const QString text = "It's \"fine\" \\ back\nslash, Zoë 日本 😀 </script>";
        std::optional<CommentEnvelope> created;
        const FrameGuard guard;
        // Page 3 and the private flag true differ from reply()'s defaults, so each field is
        // checked as passed on.
        m_service.client().sendReply(text, "p-1001", "c-106", 3, true,
                                     guard([&](const CommentEnvelope &reply) { created = reply; }));
        // spinUntil keeps events running until the completion has set created.
        QVERIFY(spinUntil([&] { return created.has_value(); }));
        QCOMPARE(created->text, text);
        QCOMPARE(created->parentCommentId, QStringLiteral("c-106"));
        QCOMPARE(created->pageNumber, 3);
        QCOMPARE(created->isPrivate, true);
        QCOMPARE(created->proofId, QStringLiteral("p-1001"));
        // The comment is read back from the service under the id the reply was given.
        QCOMPARE(m_service.service().comment("p-1001", created->id).value("text").toString(), text);
    }

    void attachmentsReachTheService()
    {
        QVERIFY(m_service.prepare());
        // Four bytes from hex followed by 300000 'x', 300004 bytes in all. It is uploaded together
        // with an empty file.
        const QByteArray first = QByteArray::fromHex("0001feff") + QByteArray(300000, 'x');
        // The second field reads "ignored". The checks below expect the stored names to be the
        // local file names, quotes included.
        const QList<AttachmentToUpload> files{{"1", "ignored", file("it's \"first\".bin", first)},
                                              {"2", "ignored", file("empty", {})}};
        QString answer;
        const FrameGuard guard;
        // Any failure fails the test at once. Success hands on the service's answer, a JSON array
        // of the stored files.
        m_service.client().uploadAttachments(files, "c-102", guard([&](const QString &text) { answer = text; }),
                                             [](const Error &error) { QFAIL(qPrintable(error.description())); });
        // The answer is non-empty once it has arrived.
        QVERIFY(spinUntil([&] { return !answer.isEmpty(); }));

        const QJsonArray stored = QJsonDocument::fromJson(answer.toUtf8()).array();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(0).toObject().value("name").toString(), QStringLiteral("it's \"first\".bin"));
        QCOMPARE(stored.at(1).toObject().value("name").toString(), QStringLiteral("empty"));
        // Fetches a stored file's bytes from the service by the id in the answer, using the
        // service's own token.
        const auto content = [&](int i) {
            return m_service.service()
                .request("GET", "/api/files/" + stored.at(i).toObject().value("id").toString() + "/content", {},
                         m_service.service().token())
                .body;
        };
        QCOMPARE(content(0), first);
        // The empty file is stored as empty, not dropped.
        QCOMPARE(content(1), QByteArray());
        // Both files end up attached to c-102.
        QCOMPARE(m_service.service().comment("p-1001", "c-102").value("attachments").toArray().size(), 2);
    }

    // A comments load given up while the service has not answered stops its request: the client
    // script hands the call's signal to its request, which ends aborted, with nothing reported.
    void aGivenUpLoadStopsItsRequest()
    {
        // The hang fault keeps the service from answering, so the load is still in flight when it
        // is cancelled.
        QVERIFY(m_service.prepare({"loadProofComments", {{"fault", "hang"}}}));
        SDKClient &client = m_service.client();
        // Replaces the page's fetch with one that remembers each request's abort signal and how it
        // ended: "answered", or the error's name. The original fetch stays under unwatchedFetch.
        QCOMPARE(awaitText(client, QStringLiteral(R"JS(
            const send = window.unwatchedFetch = window.fetch;
            window.watchedRequests = [];
            window.fetch = function (resource, options) {
                const answer = send(resource, options);
                window.watchedRequests.push({ signal: options && options.signal,
                                              end: answer.then(() => "answered", (error) => error.name) });
                return answer;
            };
            return "watching";)JS")),
                 QStringLiteral("watching"));
        PrintedLines lines;
        int callbacks = 0;
        const FrameGuard guard;
        CallHandle load = client.loadProofComments("p-1001", guard([&](const QList<CommentEnvelope> &) { ++callbacks; }),
                                                   guard([&](const Error &) { ++callbacks; }));
        // Cancelling before the request exists would leave nothing to watch, so this waits until
        // the wrapper has seen one request.
        QTRY_COMPARE(awaitText(client, QStringLiteral("return String(window.watchedRequests.length);")),
                     QStringLiteral("1"));
        // Puts the page's own fetch back however the test ends, since the client is shared with
        // the tests that follow.
        const auto unwatch = qScopeGuard(
            [&] { awaitText(client, QStringLiteral("window.fetch = window.unwatchedFetch; return '';")); });
        load.cancel();
        // The request's signal must be aborted once cancel has returned.
        QCOMPARE(awaitText(client, QStringLiteral("return String(window.watchedRequests[0].signal?.aborted);")),
                 QStringLiteral("true"));
        // The request ends with AbortError instead of staying unanswered.
        QCOMPARE(awaitText(client, QStringLiteral("return await window.watchedRequests[0].end;")),
                 QStringLiteral("AbortError"));
        // Neither callback runs for a cancelled load.
        QCOMPARE(callbacks, 0);
        QVERIFY(lines.lines().isEmpty());
    }

    // A named pipe is refused at once, whether or not anything writes to it; before, the upload
    // waited for a writer and sent whatever came.
    void namedPipeIsNeverRead()
    {
        QVERIFY(m_service.prepare());
        const QString pipe = m_folder.filePath("pipe.mov");
        // mkfifo creates the pipe with read and write for the owner only.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        // A writer that sends a few bytes as soon as someone opens the pipe for reading.
        std::unique_ptr<QThread> writer(QThread::create([pipe] {
            // QFile's open for writing blocks until some reader opens the pipe, which the upload
            // must never do.
            QFile end(pipe);
            if (end.open(QIODevice::WriteOnly))
                end.write("from the pipe");
        }));
        writer->start();
        // Lets the writer go however the test ends: its open waits for a reader.
        const auto release = qScopeGuard([&] {
            // A non-blocking open for reading never waits, and it lets the writer's open return,
            // so wait() can finish.
            const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
            writer->wait();
            ::close(reader);
            QFile::remove(pipe);
        });

        PrintedLines lines;
        Recorder recorder;
        // The upload must fail as "Invalid file" without reading from the pipe.
        m_service.run({}, attach({{"1", "pipe.mov", QUrl::fromLocalFile(pipe)}}), {"failure Invalid file"}, recorder);
        QCOMPARE(lines.lines(), QStringList{"Error: Invalid file"});
        // Nothing was attached to c-102.
        QCOMPARE(m_service.service().comment("p-1001", "c-102").value("attachments").toArray().size(), 0);
    }
};

QUORVELLA_WEBENGINE_TEST_MAIN(TestSDKClientComments)
#include "tst_sdkclient_comments.moc"
