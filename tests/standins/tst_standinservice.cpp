// The stand-in service, as a real process on loopback: sessions, fixtures, changes, uploads,
// injected faults and the open endpoints.

#include "Halvane/Extensions/JSON.h"
#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/CommentFiles.h"
#include "Halvane/Models/Proof.h"
#include "Halvane/Models/Session.h"
#include "Halvane/Models/Workflow.h"
#include "standins/ServiceProcess.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using StandinTesting::HttpReply;
using StandinTesting::ServiceProcess;

namespace {

QJsonValue json(const HttpReply &reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

QByteArray jsonBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Linear search; an empty object means that no record has this id, which callers test with
// isEmpty.
QJsonObject findById(const QJsonArray &records, const QString &id)
{
    for (const QJsonValue &record : records)
        if (record.toObject().value(u"id").toString() == id)
            return record.toObject();
    return {};
}

// The bridge's decoder: the service's date form.
template <class T>
Halvane::Decoded<T> decoded(const HttpReply &reply)
{
    // Returns a Decoded that converts to false on failure and carries an error whose description
    // the tests print through QVERIFY2.
    return Halvane::JsonDecoder(Halvane::DateCoding::Iso8601Full).decode<T>(reply.body);
}

// One connection of our own, for requests no ordinary client sends: a foreign Host, a body
// announced but not sent, bytes that trickle in.
class RawConnection
{
public:
    // The result of the wait is not checked; a failed connect only shows up later, in what send,
    // the reads and closed() report.
    explicit RawConnection(const QUrl &service)
    {
        m_socket.connectToHost(service.host(), quint16(service.port()));
        m_socket.waitForConnected(5000);
    }

    bool send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        // Counts as sent when the wait succeeds or when nothing is left to write, since
        // waitForBytesWritten reports false once the buffer is already empty; an empty send, as in
        // the idle row, therefore also counts as sent.
        return m_socket.waitForBytesWritten(5000) || m_socket.bytesToWrite() == 0;
    }

    // What the service sent until it closed the connection, or until `ms` passed.
    QByteArray readUntilClosed(int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        // Loops until the peer closes or the deadline passes; each wait is clamped to at least 1
        // ms, because 0 would return at once and -1 would wait without limit.
        while (m_socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired())
            m_socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        // Appends to the bytes kept by earlier reads, so the result also holds an answer that
        // readAnswer has already returned.
        return m_received += m_socket.readAll();
    }

    // One whole answer: its status line, up to the end of the body it announces.
    QByteArray readAnswer(int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        // Reads until the blank line that ends the head, then until the body announced by
        // Content-Length has arrived. For example, a head ending at index 100 with Content-Length:
        // 12 needs 100 + 4 + 12 = 116 bytes. With no Content-Length the captured number is empty,
        // reads as 0, and the answer ends right after the head.
        for (;;) {
            m_received += m_socket.readAll();
            const qsizetype end = m_received.indexOf("\r\n\r\n");
            if (end >= 0) {
                // Matched case-sensitively, so only a header spelled exactly this way sets the
                // length.
                static const QRegularExpression length(QStringLiteral("Content-Length: (\\d+)"));
                const qsizetype total =
                    end + 4 + length.match(QString::fromLatin1(m_received.left(end))).captured(1).toLongLong();
                if (m_received.size() >= total)
                    return m_received.left(total);
            }
            // Gives up and returns whatever has arrived when the deadline passes or no more data
            // comes, for example after the service closes the connection.
            if (deadline.hasExpired() || !m_socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                return m_received;
        }
    }

    // Only UnconnectedState counts as closed; a socket still in ClosingState counts as open.
    bool closed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

// Builds a head with CRLF line endings and the closing blank line; an empty host leaves out the
// Host header, which the no-Host row relies on. For example, line "GET / HTTP/1.1" with host "h"
// and no headers gives "GET / HTTP/1.1\r\nHost: h\r\n\r\n".
QByteArray requestHead(const QByteArray &line, const QByteArray &host, const QByteArrayList &headers = {})
{
    QByteArray head = line + "\r\n";
    if (!host.isEmpty())
        head += "Host: " + host + "\r\n";
    for (const QByteArray &header : headers)
        head += header + "\r\n";
    return head + "\r\n";
}

// Accepts only the year down to the seconds, exactly three fraction digits and a literal Z, so a
// date with an offset such as +00:00, or without milliseconds, fails.
const QRegularExpression serviceDate(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));

} // namespace

// One service process serves all the tests, and init resets it before each one, so every test
// starts from the fixtures with no fault set.
class TestStandinService : public QObject
{
    Q_OBJECT

private:
    ServiceProcess m_service;
    // The default session's token, fetched once; resetRestoresFixturesAndKeepsTokens checks that a
    // reset leaves it unchanged.
    QByteArray m_token;

    // Always sends the default token, so these calls act as that session's user; tests that need
    // another user, or no token at all, call m_service.request directly.
    HttpReply get(const QString &path) { return m_service.request("GET", path, {}, m_token); }
    HttpReply post(const QString &path, const QJsonObject &body)
    {
        return m_service.request("POST", path, jsonBody(body), m_token);
    }
    // Uploads in three steps: start with the name and size to get an upload id, PUT each piece at
    // its byte offset, then complete, whose body is the new file id. Returns an empty string if
    // any piece is not answered 204 or completion is not answered 200. For example, 3 MiB plus 17
    // bytes in 1 MiB pieces is sent at offsets 0, 1048576, 2097152 and 3145728, and the last piece
    // carries 17 bytes.
    QString upload(const QByteArray &bytes, const QString &name, qsizetype pieceSize)
    {
        const HttpReply started = post(QStringLiteral("/api/uploads"), {{"filename", name}, {"size", bytes.size()}});
        const QString path = QStringLiteral("/api/uploads/") + json(started).toObject().value(u"uploadId").toString();
        for (qsizetype at = 0; at < bytes.size(); at += pieceSize) {
            const HttpReply piece = m_service.request("PUT", path + QStringLiteral("?offset=%1").arg(at),
                                                      bytes.mid(at, pieceSize), m_token, "application/octet-stream");
            if (piece.status != 204)
                return {};
        }
        const HttpReply finished = m_service.request("POST", path + QStringLiteral("/complete"), {}, m_token);
        return finished.status == 200 ? QString::fromUtf8(finished.body) : QString();
    }

private slots:
    void initTestCase()
    {
        // The error string shows why the process could not start.
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        m_token = m_service.token();
        QVERIFY(!m_token.isEmpty());
    }

    // Restores the fixtures and clears faults, uploads and made-up comments before every test;
    // counts checked later, such as the seven comments on p-1001, only hold from this fresh state.
    void init() { QVERIFY(m_service.reset()); }

    void apiNeedsValidToken_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<int>("status");

        // An empty authorization value sends no header at all; otherwise TOKEN is replaced with
        // the real token before the request is sent.
        QTest::newRow("no header") << "/api/folders" << QByteArray() << 401;
        QTest::newRow("unknown token") << "/api/folders" << QByteArray("Bearer 0123456789abcdef") << 401;
        QTest::newRow("token without scheme") << "/api/proofs/p-1001" << QByteArray("TOKEN") << 401;
        QTest::newRow("other scheme") << "/api/users/u-alice" << QByteArray("Basic TOKEN") << 401;
        QTest::newRow("empty bearer") << "/api/files/f-1001/content" << QByteArray("Bearer ") << 401;
        QTest::newRow("valid") << "/api/folders" << QByteArray("Bearer TOKEN") << 200;
        // Same value as the valid row; the test switches to a lower-case header name for this tag,
        // since HTTP header names are case-insensitive.
        QTest::newRow("valid, header in lower case") << "/api/proofs/p-1001" << QByteArray("Bearer TOKEN") << 200;
        // The version file is an open route, so it answers without any header.
        QTest::newRow("open version file") << "/apple/fcp/fcp_version.txt" << QByteArray() << 200;
    }

    void apiNeedsValidToken()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);

        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_service.url().toString() + path));
        // The lower-case row is picked by its tag text, so renaming that row would make it test
        // the usual spelling instead.
        const QByteArray name = QByteArray(QTest::currentDataTag()).contains("lower case") ? "authorization"
                                                                                           : "Authorization";
        if (!authorization.isEmpty())
            request.setRawHeader(name, authorization.replace("TOKEN", m_token));
        QNetworkReply *reply = network.get(request);
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        // A refusal must not echo the token back.
        if (status == 401)
            QVERIFY(!reply->readAll().contains(m_token));
        delete reply;
    }

    void everyUserHasAWorkingSession()
    {
        // Each fixture user must have a session whose user id matches in both places, whose key
        // fields are all strings, and whose token opens the API.
        for (const char *user : {"u-alice", "u-bruno", "u-chen", "u-dana", "u-eli"}) {
            const QJsonObject session = QJsonDocument::fromJson(m_service.sessionJson(QString::fromLatin1(user))).object();
            QCOMPARE(session.value(u"userId").toString(), QString::fromLatin1(user));
            QCOMPARE(session.value(u"user").toObject().value(u"id").toString(), QString::fromLatin1(user));
            for (const char *key : {"token", "sharedKey", "privateKeyPEM$", "publicKeyPEM", "serverPublicKeyPEM",
                                    "privateKeyPEM"})
                QVERIFY2(session.value(QLatin1StringView(key)).isString(), key);
            const QByteArray token = session.value(u"token").toString().toUtf8();
            QCOMPARE(m_service.request("GET", QStringLiteral("/api/folders"), {}, token).status, 200);
        }
        // An unknown user gets no session JSON at all, rather than an error object.
        QVERIFY(m_service.sessionJson(QStringLiteral("u-nobody")).isEmpty());
    }

    void foldersHoldTheFixtureProofs()
    {
        // The answer is an array of three arrays, in the order inbox, outbox, sent; each proof in
        // them must match what its own routes return.
        const QJsonArray folders = json(get(QStringLiteral("/api/folders"))).toArray();
        QCOMPARE(folders.size(), 3);
        // Expected proof counts per folder: 11 + 3 + 4 = 18 proofs in all.
        const QList<std::pair<const char *, qsizetype>> expected = {{"inbox", 11}, {"outbox", 3}, {"sent", 4}};
        QSet<qint64> statuses;
        QSet<QString> categories;
        int overdue = 0, withWorkflow = 0, withoutFile = 0;
        for (int i = 0; i < 3; ++i) {
            const QJsonArray folder = folders[i].toArray();
            QCOMPARE(folder.size(), expected[i].second);
            // Each folder also has its own route, whose answer must equal the matching array in
            // the full list.
            QCOMPARE(json(get(QStringLiteral("/api/folders/") + QLatin1StringView(expected[i].first))).toArray(), folder);
            for (const QJsonValue &value : folder) {
                const QJsonObject proof = value.toObject();
                statuses.insert(proof.value(u"status").toInteger());
                categories.insert(proof.value(u"fileCategory").toString());
                // Adding a bool to an int counts the proofs that have the flag; the same trick
                // counts the proofs with a workflow and those without a file.
                overdue += proof.value(u"isOverdue").toBool();
                withWorkflow += proof.contains(u"workflowId");
                withoutFile += !proof.contains(u"fileId");
                // Dates are optional, but any date present must be in the service's form; the
                // proof id in the message names the record that failed.
                for (const char *dateKey : {"dueDate", "createdDate"})
                    if (proof.contains(QLatin1StringView(dateKey)))
                        QVERIFY2(serviceDate.match(proof.value(QLatin1StringView(dateKey)).toString()).hasMatch(),
                                 qPrintable(proof.value(u"id").toString()));
                // A proof fetched on its own must be identical to its entry in the folder list.
                QCOMPARE(json(get(QStringLiteral("/api/proofs/") + proof.value(u"id").toString())).toObject(), proof);
                if (proof.contains(u"workflowId")) {
                    const QJsonObject workflow = json(get(QStringLiteral("/api/workflows/") + proof.value(u"workflowId").toString())).toObject();
                    QCOMPARE(workflow.value(u"id"), proof.value(u"workflowId"));
                    QVERIFY(!workflow.value(u"steps").toArray().isEmpty());
                }
                if (proof.contains(u"fileId"))
                    QCOMPARE(get(QStringLiteral("/api/files/") + proof.value(u"fileId").toString()).status, 200);
            }
        }
        // The fixtures must cover exactly these status values, no more and no fewer.
        QCOMPARE(statuses, (QSet<qint64>{0, 10, 20, 30, 50, 60, 66, 70, 100}));
        QVERIFY(categories.contains(QStringLiteral("video")) && categories.size() > 1);
        // At least one overdue proof, one proof with a workflow and one proof without a file must
        // exist across the folders.
        QVERIFY(overdue > 0 && withWorkflow > 0 && withoutFile > 0);
    }

    // A fixture file may have no thumbnail, one that is answered late (tiles then poll for it), or
    // content that comes slowly (a download's ring is seen moving).
    void thumbnailsFollowTheirFixtureRules()
    {
        QCOMPARE(get(QStringLiteral("/api/files/f-1008/thumbnail")).status, 404);
        QElapsedTimer clock;
        clock.start();
        const HttpReply late = get(QStringLiteral("/api/files/f-1007/thumbnail"));
        QCOMPARE(late.status, 200);
        // The timing check is a lower bound only, so a slow machine cannot make it fail.
        QVERIFY(clock.elapsed() >= 2400);
        QVERIFY(!QImage::fromData(late.body).isNull());
        // A large file that comes slowly, whole.
        clock.restart();
        // The whole body must arrive despite the slow pace, which its exact byte count checks.
        QCOMPARE(get(QStringLiteral("/api/files/f-1009/content")).body.size(), 25165824);
        QVERIFY(clock.elapsed() >= 2500);
    }

    void commentsCarryRepliesPinsMentionsAndAttachments()
    {
        // p-1001 holds seven fixture comments; the loop counts features across all of them.
        const QJsonArray comments = json(get(QStringLiteral("/api/proofs/p-1001/comments"))).toArray();
        QCOMPARE(comments.size(), 7);
        int replies = 0, privateOnes = 0, ranges = 0, mentions = 0;
        QSet<QString> states;
        for (const QJsonValue &value : comments) {
            const QJsonObject comment = value.toObject();
            QCOMPARE(comment.value(u"proofId").toString(), QStringLiteral("p-1001"));
            QVERIFY(serviceDate.match(comment.value(u"createdDate").toString()).hasMatch());
            // A reply's parent must be among the same proof's comments.
            if (comment.contains(u"parentCommentId")) {
                ++replies;
                QVERIFY(!findById(comments, comment.value(u"parentCommentId").toString()).isEmpty());
            }
            privateOnes += comment.value(u"isPrivate").toBool();
            states.insert(comment.value(u"state").toString());
            // Pins with a duration are counted as ranges, and at least one must exist.
            for (const QJsonValue &pin : comment.value(u"pins").toArray())
                ranges += pin.toObject().contains(u"duration");
            // Each mention in the HTML text names a user id in a data attribute, and every
            // mentioned user must be known to the API.
            const QRegularExpression mention(QStringLiteral("data-mention-user-id=\"([^\"]+)\""));
            for (const QRegularExpressionMatch &match : mention.globalMatch(comment.value(u"htmlText").toString())) {
                ++mentions;
                QCOMPARE(get(QStringLiteral("/api/users/") + match.captured(1)).status, 200);
            }
            for (const QJsonValue &attachment : comment.value(u"attachments").toArray()) {
                const QJsonObject file = attachment.toObject();
                const HttpReply details = get(QStringLiteral("/api/files/") + file.value(u"id").toString());
                QCOMPARE(json(details).toObject().value(u"name"), file.value(u"name"));
                // An attachment's declared size must equal the length of its downloaded content.
                QCOMPARE(get(QStringLiteral("/api/files/%1/content").arg(file.value(u"id").toString())).body.size(),
                         file.value(u"size").toInteger());
            }
            QCOMPARE(get(QStringLiteral("/api/users/") + comment.value(u"user").toObject().value(u"id").toString()).status, 200);
        }
        QVERIFY(replies >= 2 && privateOnes >= 1 && ranges >= 1 && mentions >= 2);
        // The comment states seen must be exactly these three.
        QCOMPARE(states, (QSet<QString>{"unmarked", "todo", "done"}));
        // A proof with no comments answers an empty array, not 404.
        QCOMPARE(json(get(QStringLiteral("/api/proofs/p-1003/comments"))).toArray(), QJsonArray());
    }

    // Comments made up in bulk: as many as asked, in threads, each HTML text as long as asked, all
    // decoding as the suite's records; the mentioned users exist; a reset takes them away.
    void manyCommentsAreMadeUpOnRequest()
    {
        using namespace Halvane;
        QVERIFY(m_service.setManyComments({"p-1001", "p-1002"}, 25, 4, 600));
        // An unknown proof or a negative count refuses the whole request.
        QVERIFY(!m_service.setManyComments({"p-none"}, 25));
        QVERIFY(!m_service.setManyComments({"p-1001"}, -1));
        const auto comments = decoded<QList<CommentEnvelope>>(get(QStringLiteral("/api/proofs/p-1002/comments")));
        QVERIFY2(comments, qPrintable(comments.error.description()));
        QCOMPARE(comments.value->size(), 25);
        QCOMPARE(comments.value->at(0).id, QStringLiteral("p-1002-m-0"));
        // With 25 comments and 4, the list runs root m-0 at index 0, its four replies at indexes 1
        // to 4, then root m-1 at index 5, so each thread takes five places.
        QCOMPARE(comments.value->at(4).parentCommentId, std::optional<QString>(QStringLiteral("p-1002-m-0")));
        QCOMPARE(comments.value->at(5).id, QStringLiteral("p-1002-m-1"));
        for (const CommentEnvelope &comment : *comments.value) {
            QCOMPARE(comment.proofId, QStringLiteral("p-1002"));
            QVERIFY(comment.htmlText.size() >= 600);
        }
        QVERIFY(comments.value->at(0).htmlText.contains(QStringLiteral("data-mention-user-id=\"u-alice\"")));
        QVERIFY(decoded<SpecialUser>(get(QStringLiteral("/api/users/u-alice"))));

        QVERIFY(m_service.reset());
        // After the reset, p-1002 is back to its two fixture comments.
        QCOMPARE(json(get(QStringLiteral("/api/proofs/p-1002/comments"))).toArray().size(), 2);
    }

    void answersDecodeAsTheSuitesRecords()
    {
        using namespace Halvane;
        // Decodes every folder, and through the suite's own types every comment, user, attachment,
        // workflow and file reachable from it, so any fixture the client could not read fails
        // here.
        const auto folders = decoded<QList<QList<Proof>>>(get(QStringLiteral("/api/folders")));
        QVERIFY2(folders, qPrintable(folders.error.description()));
        for (const QList<Proof> &folder : *folders.value) {
            for (const Proof &proof : folder) {
                const auto comments = decoded<QList<CommentEnvelope>>(get(QStringLiteral("/api/proofs/%1/comments").arg(proof.id)));
                QVERIFY2(comments, qPrintable(proof.id + u' ' + comments.error.description()));
                for (const CommentEnvelope &comment : *comments.value) {
                    const auto user = decoded<SpecialUser>(get(QStringLiteral("/api/users/") + comment.user.id));
                    QVERIFY2(user, qPrintable(user.error.description()));
                    for (const QVFile &file : comment.attachments)
                        QVERIFY(decoded<FileDetails>(get(QStringLiteral("/api/files/") + file.id)));
                }
                if (proof.workflowId) {
                    const auto workflow = decoded<Workflow>(get(QStringLiteral("/api/workflows/") + *proof.workflowId));
                    QVERIFY2(workflow, qPrintable(workflow.error.description()));
                }
                if (proof.fileId)
                    QVERIFY(decoded<FileDetails>(get(QStringLiteral("/api/files/") + *proof.fileId)));
            }
        }
        // Write answers are decoded too: a new reply, and added attachments as a list of files.
        const HttpReply reply = post(QStringLiteral("/api/proofs/p-3004/comments"),
                                     {{"text", "ok"}, {"parentCommentId", "c-401"}, {"pageNumber", 1}, {"isPrivate", false}});
        QVERIFY(decoded<CommentEnvelope>(reply));
        const HttpReply attached = post(QStringLiteral("/api/comments/c-401/attachments"),
                                        {{"files", QJsonArray{QJsonObject{{"name", "n.txt"}, {"content", "bg=="}}}}});
        QVERIFY(decoded<QList<QVFile>>(attached));
        // The control route lists the sessions and is called without a token.
        for (const QJsonValue &session : json(m_service.request("GET", QStringLiteral("/_control/sessions"))).toArray())
            QVERIFY(JSON::decoder().decodeValue<Session>(session));

        // A malformed answer is one that the suite cannot decode.
        QVERIFY(m_service.setFault(QStringLiteral("loadAllProofs"), {{"fault", "malformed"}}));
        // With the fault set, the folders answer must fail typed decoding.
        QVERIFY(!decoded<QList<QList<Proof>>>(get(QStringLiteral("/api/folders"))));
        QVERIFY(m_service.setFault(QStringLiteral("getUser"), {{"fault", "malformed"}}));
        QVERIFY(!decoded<SpecialUser>(get(QStringLiteral("/api/users/u-alice"))));
    }

    void thumbnailsArePngImages()
    {
        const HttpReply reply = get(QStringLiteral("/api/files/f-1001/thumbnail"));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.contentType, QByteArray("image/png"));
        QImage image;
        QVERIFY(image.loadFromData(reply.body, "PNG"));
        QVERIFY(!image.isNull());
        // Two different files must not share one image.
        QVERIFY(get(QStringLiteral("/api/files/f-1002/thumbnail")).body != reply.body);
        QCOMPARE(get(QStringLiteral("/api/files/f-none/thumbnail")).status, 404);
    }

    void unknownRecordsAreNotFound_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("proof") << "/api/proofs/p-none";
        // An id with an encoded slash, quote and line break must still reach the proof route as a
        // single id and answer 404.
        QTest::newRow("id with slash, quote and line break") << "/api/proofs/a%2Fb%22c%0A";
        QTest::newRow("comments of an unknown proof") << "/api/proofs/p-none/comments";
        QTest::newRow("workflow") << "/api/workflows/wf-none";
        QTest::newRow("user") << "/api/users/u-none";
        QTest::newRow("file details") << "/api/files/f-none";
        QTest::newRow("file content") << "/api/files/f-none/content";
        // Only the three known folder names have routes.
        QTest::newRow("folder") << "/api/folders/archive";
        QTest::newRow("unknown route") << "/api/nothing";
    }

    void unknownRecordsAreNotFound()
    {
        QFETCH(QString, path);
        QCOMPARE(get(path).status, 404);
    }

    void stateChangesPersist_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("result");

        // c-101 starts as todo.
        QTest::newRow("mark done") << "mark" << "done" << 200 << "done";
        QTest::newRow("mark unmarked") << "mark" << "unmarked" << 200 << "unmarked";
        QTest::newRow("unmark the state it has") << "unmark" << "todo" << 200 << "unmarked";
        QTest::newRow("unmark another state") << "unmark" << "done" << 200 << "todo";
        QTest::newRow("state in another case") << "mark" << "Done" << 400 << "todo";
        QTest::newRow("no state") << "mark" << "" << 400 << "todo";
    }

    void stateChangesPersist()
    {
        QFETCH(QString, action);
        QFETCH(QString, state);
        QFETCH(int, status);
        QFETCH(QString, result);

        const HttpReply reply = post(QStringLiteral("/api/comments/c-101/") + action, {{"state", state}});
        QCOMPARE(reply.status, status);
        if (status == 200)
            QCOMPARE(QString::fromUtf8(reply.body), result);
        // The service's stored record is checked too, so the change must persist beyond the
        // answer.
        QCOMPARE(m_service.comment(QStringLiteral("p-1001"), QStringLiteral("c-101")).value(u"state").toString(), result);
        // For an unknown comment a valid request gets 404, while an invalid state still gets 400,
        // so the body is judged even when the comment does not exist.
        QCOMPARE(post(QStringLiteral("/api/comments/c-none/") + action, {{"state", state}}).status,
                 status == 200 ? 404 : 400);
    }

    void replyIsAddedToTheProof()
    {
        // Quotes, a backslash, markup, a line break and non-ASCII letters must all round-trip
        // exactly through JSON and storage.
        const QString text = QStringLiteral("Quote \" backslash \\ <b>tag</b>\nsecond line – ünïcödé");
        const HttpReply reply = post(QStringLiteral("/api/proofs/p-1001/comments"),
                                     {{"text", text}, {"parentCommentId", "c-104"}, {"pageNumber", 3}, {"isPrivate", true}});
        QCOMPARE(reply.status, 201);
        const QJsonObject created = json(reply).toObject();
        QCOMPARE(created.value(u"text").toString(), text);
        QCOMPARE(created.value(u"parentCommentId").toString(), QStringLiteral("c-104"));
        QCOMPARE(created.value(u"pageNumber").toInteger(), 3);
        QCOMPARE(created.value(u"isPrivate").toBool(), true);
        QCOMPARE(created.value(u"state").toString(), QStringLiteral("unmarked"));
        QCOMPARE(created.value(u"user").toObject().value(u"id").toString(), QStringLiteral("u-alice"));
        // The HTML form of the text must not carry the tag as markup.
        QVERIFY(!created.value(u"htmlText").toString().contains(u"<b>"));
        QVERIFY(serviceDate.match(created.value(u"createdDate").toString()).hasMatch());

        // The stored comment must equal the returned one, field for field.
        QCOMPARE(m_service.comment(QStringLiteral("p-1001"), created.value(u"id").toString()), created);
        // Seven fixture comments plus this reply.
        QCOMPARE(json(get(QStringLiteral("/api/proofs/p-1001"))).toObject().value(u"commentCount").toInteger(), 8);

        // The author is whoever the token belongs to.
        const HttpReply asBruno = m_service.request("POST", QStringLiteral("/api/proofs/p-1002/comments"),
                                                    jsonBody({{"text", "ok"}, {"parentCommentId", "c-201"},
                                                              {"pageNumber", 1}, {"isPrivate", false}}),
                                                    m_service.token(QStringLiteral("u-bruno")));
        // The author comes from the second user's token, not from the default session.
        QCOMPARE(json(asBruno).toObject().value(u"user").toObject().value(u"email").toString(),
                 QStringLiteral("bruno@northwind.example"));
    }

    void badRepliesAreRefused_data()
    {
        QTest::addColumn<QString>("proofId");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");

        // Each bad body differs from this valid one in a single field, so each row tests one rule.
        const QJsonObject good{{"text", "ok"}, {"parentCommentId", "c-101"}, {"pageNumber", 1}, {"isPrivate", false}};
        QJsonObject textless = good;
        textless.remove(u"text");
        QJsonObject fractionalPage = good;
        fractionalPage[u"pageNumber"] = 1.5;
        QJsonObject privateAsText = good;
        privateAsText[u"isPrivate"] = QStringLiteral("false");
        QJsonObject unknownParent = good;
        unknownParent[u"parentCommentId"] = QStringLiteral("c-none");
        QJsonObject parentOfAnotherProof = good;
        // c-201 belongs to p-1002, as the second user's reply shows, so as a parent for p-1001 it
        // is not found.
        parentOfAnotherProof[u"parentCommentId"] = QStringLiteral("c-201");

        QTest::newRow("no text") << "p-1001" << textless << 400;
        QTest::newRow("page number with fraction") << "p-1001" << fractionalPage << 400;
        QTest::newRow("private flag as text") << "p-1001" << privateAsText << 400;
        QTest::newRow("unknown parent") << "p-1001" << unknownParent << 404;
        QTest::newRow("parent on another proof") << "p-1001" << parentOfAnotherProof << 404;
        QTest::newRow("unknown proof") << "p-none" << good << 404;
    }

    void badRepliesAreRefused()
    {
        QFETCH(QString, proofId);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);

        QCOMPARE(post(QStringLiteral("/api/proofs/%1/comments").arg(proofId), body).status, status);
        // Every refusal must leave p-1001's seven comments untouched.
        QCOMPARE(json(get(QStringLiteral("/api/proofs/p-1001/comments"))).toArray().size(), 7);
    }

    void attachmentsAreStoredAndListed()
    {
        // The second file is 3000 bytes that are not text, so its content must pass through Base64
        // unchanged.
        const QByteArray first("first file\n"), second(3000, '\x7f');
        const QJsonArray files{QJsonObject{{"name", "a \"quoted\" name.txt"}, {"content", QString::fromLatin1(first.toBase64())}},
                               QJsonObject{{"name", "clip.mov"}, {"content", QString::fromLatin1(second.toBase64())}}};
        const HttpReply reply = post(QStringLiteral("/api/comments/c-102/attachments"), {{"files", files}});
        QCOMPARE(reply.status, 201);
        const QJsonArray added = json(reply).toArray();
        QCOMPARE(added.size(), 2);
        // Names with quotes are kept exactly as sent.
        QCOMPARE(added[0].toObject().value(u"name").toString(), QStringLiteral("a \"quoted\" name.txt"));
        QCOMPARE(added[1].toObject().value(u"size").toInteger(), 3000);
        // The comment's stored attachments must equal the returned list, in the same order.
        QCOMPARE(m_service.comment(QStringLiteral("p-1001"), QStringLiteral("c-102")).value(u"attachments").toArray(), added);
        QCOMPARE(get(QStringLiteral("/api/files/%1/content").arg(added[0].toObject().value(u"id").toString())).body, first);
        QCOMPARE(get(QStringLiteral("/api/files/%1/content").arg(added[1].toObject().value(u"id").toString())).body, second);

        // A file that is not Base64 refuses the whole request.
        const QJsonArray broken{QJsonObject{{"name", "ok.txt"}, {"content", "b2s="}},
                                QJsonObject{{"name", "bad.txt"}, {"content", "b2s=\n"}}};
        // The first file is valid, yet nothing is stored: c-101 keeps its single fixture
        // attachment.
        QCOMPARE(post(QStringLiteral("/api/comments/c-101/attachments"), {{"files", broken}}).status, 400);
        QCOMPARE(m_service.comment(QStringLiteral("p-1001"), QStringLiteral("c-101")).value(u"attachments").toArray().size(), 1);
        QCOMPARE(post(QStringLiteral("/api/comments/c-none/attachments"), {{"files", QJsonArray()}}).status, 404);
        // An empty file list is accepted and answers an empty array.
        QCOMPARE(json(post(QStringLiteral("/api/comments/c-101/attachments"), {{"files", QJsonArray()}})).toArray(),
                 QJsonArray());
    }

    void uploadStoresTheBytes()
    {
        QByteArray movie(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        // A fixed pattern derived from the index, so a piece that is dropped, repeated or shifted
        // changes the bytes and fails the comparison.
        for (qsizetype i = 0; i < movie.size(); ++i)
            movie[i] = char((i * 7919) >> 3);
        const QString fileId = upload(movie, QStringLiteral("export 1.mov"), 1024 * 1024);
        QVERIFY(!fileId.isEmpty());
        // An uploaded file's details hold only its id and name.
        QCOMPARE(json(get(QStringLiteral("/api/files/") + fileId)).toObject(),
                 (QJsonObject{{"id", fileId}, {"name", "export 1.mov"}}));
        QCOMPARE(get(QStringLiteral("/api/files/%1/content").arg(fileId)).body, movie);
        // Uploaded files get a thumbnail too.
        QCOMPARE(get(QStringLiteral("/api/files/%1/thumbnail").arg(fileId)).status, 200);
        // Uploading the same bytes under the same name again gives a new file id.
        QVERIFY(upload(movie, QStringLiteral("export 1.mov"), 1024 * 1024) != fileId);
    }

    void brokenUploadsAreRefused()
    {
        // Starting an upload needs a filename and a size above zero.
        QCOMPARE(post(QStringLiteral("/api/uploads"), {{"filename", "empty.mov"}, {"size", 0}}).status, 400);
        QCOMPARE(post(QStringLiteral("/api/uploads"), {{"size", 10}}).status, 400);
        QCOMPARE(m_service.request("PUT", QStringLiteral("/api/uploads/up-none?offset=0"), "x", m_token).status, 404);
        QCOMPARE(m_service.request("POST", QStringLiteral("/api/uploads/up-none/complete"), {}, m_token).status, 404);

        const HttpReply started = post(QStringLiteral("/api/uploads"), {{"filename", "a.mov"}, {"size", 10}});
        QCOMPARE(started.status, 201);
        const QString path = QStringLiteral("/api/uploads/") + json(started).toObject().value(u"uploadId").toString();
        const auto put = [&](int offset, const QByteArray &bytes) {
            return m_service.request("PUT", path + QStringLiteral("?offset=%1").arg(offset), bytes, m_token).status;
        };
        // The declared size is 10: each offset must continue exactly where the received bytes end,
        // and no piece may run past byte 10.
        QCOMPARE(put(0, "01234"), 204);
        QCOMPARE(put(0, "01234"), 409);     // offset behind the bytes received
        QCOMPARE(put(5, "567890"), 413);    // beyond the declared size
        // Completing with only 5 of the 10 bytes received is a conflict.
        QCOMPARE(m_service.request("POST", path + QStringLiteral("/complete"), {}, m_token).status, 409);
        QCOMPARE(put(5, "56789"), 204);
        const HttpReply finished = m_service.request("POST", path + QStringLiteral("/complete"), {}, m_token);
        QCOMPARE(finished.status, 200);
        QCOMPARE(get(QStringLiteral("/api/files/%1/content").arg(QString::fromUtf8(finished.body))).body,
                 QByteArray("0123456789"));
        // A completed upload is gone, so completing it again finds nothing.
        QCOMPARE(m_service.request("POST", path + QStringLiteral("/complete"), {}, m_token).status, 404);
    }

    void faultsReplaceResults_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");

        // The two content types the service uses for a faulted answer: verbatim text, or a JSON
        // value.
        const QByteArray verbatim("text/x-script-result; charset=utf-8");
        const QByteArray value("application/x-script-value+json");
        // Each row sets a fault on one function, calls a route that function serves, and expects
        // this exact status, content type and body; an empty content type is not checked.
        QTest::newRow("status") << "loadProof" << QJsonObject{{"fault", "status"}, {"status", 503}}
                                << "/api/proofs/p-1001" << 503 << QByteArray() << QByteArray("Injected fault");
        QTest::newRow("sentinel") << "markCommentAs" << QJsonObject{{"fault", "sentinel"}} << "/api/comments/c-101/mark"
                                  << 200 << verbatim << QByteArray("null [comments.state.update]");
        QTest::newRow("text") << "getUser" << QJsonObject{{"fault", "text"}, {"text", "[1,2]"}} << "/api/users/u-alice"
                              << 200 << verbatim << QByteArray("[1,2]");
        QTest::newRow("non-string, default") << "loadAllProofs" << QJsonObject{{"fault", "nonString"}}
                                             << "/api/folders" << 200 << value << QByteArray("42");
        QTest::newRow("non-string object") << "getThumbnail"
                                           << QJsonObject{{"fault", "nonString"}, {"value", QJsonObject{{"a", true}}}}
                                           << "/api/files/f-1001/thumbnail" << 200 << value << QByteArray("{\"a\":true}");
        QTest::newRow("non-string null") << "inbox" << QJsonObject{{"fault", "nonString"}, {"value", QJsonValue::Null}}
                                         << "/api/folders/inbox" << 200 << value << QByteArray("null");
        QTest::newRow("malformed state") << "unmarkCommentAs" << QJsonObject{{"fault", "malformed"}}
                                         << "/api/comments/c-101/unmark" << 200 << verbatim << QByteArray("UNMARKED");
        QTest::newRow("malformed empty list") << "loadProofComments" << QJsonObject{{"fault", "malformed"}}
                                              << "/api/proofs/p-1003/comments" << 200 << verbatim << QByteArray("[{}]");
        // A malformed fault changes only successful results; the 404 for an unknown proof passes
        // through as usual.
        QTest::newRow("malformed errors pass") << "loadProof" << QJsonObject{{"fault", "malformed"}}
                                               << "/api/proofs/p-none" << 404 << QByteArray() << QByteArray("Unknown proof");
    }

    void faultsReplaceResults()
    {
        QFETCH(QString, function);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);

        // The mark and unmark routes are POSTs that carry a state; every other row uses a GET.
        const auto call = [&] { return path.contains(u"/comments/c-") ? post(path, {{"state", "todo"}}) : get(path); };
        QVERIFY(m_service.setFault(function, fault));
        const HttpReply reply = call();
        QCOMPARE(reply.status, status);
        if (!contentType.isEmpty())
            QCOMPARE(reply.contentType, contentType);
        QCOMPARE(reply.body, body);

        // Other functions answer as before, and "none" clears the fault.
        QCOMPARE(get(QStringLiteral("/api/workflows/wf-quick")).status, 200);
        QVERIFY(m_service.setFault(function, {{"fault", "none"}}));
        const HttpReply cleared = call();
        // Once cleared, the answer must carry neither the script-result content type nor the
        // injected status body.
        QCOMPARE(cleared.contentType.startsWith("text/x-script-result") || cleared.body == "Injected fault", false);
    }

    void malformedRecordsLoseTheirId()
    {
        QVERIFY(m_service.setFault(QStringLiteral("loadAllProofs"), {{"fault", "malformed"}}));
        const HttpReply all = get(QStringLiteral("/api/folders"));
        const QJsonArray folders = QJsonDocument::fromJson(all.body).array();
        // Only the first proof of the first folder loses its id; the second proof keeps it, and
        // the third folder still holds four proofs.
        QVERIFY(!folders[0][0].toObject().contains(u"id"));
        QVERIFY(folders[0][1].toObject().contains(u"id"));
        QCOMPARE(folders[2].toArray().size(), 4);

        QVERIFY(m_service.setFault(QStringLiteral("downloadFile"), {{"fault", "malformed"}}));
        const HttpReply content = get(QStringLiteral("/api/files/f-1001/content"));
        // The malformed download arrives as Base64 broken into lines; decoding it after removing
        // the line breaks must give all 65536 bytes of the file.
        QVERIFY(content.body.contains('\n'));
        const auto lenient = QByteArray::fromBase64Encoding(QByteArray(content.body).replace('\n', ""));
        QVERIFY(lenient);
        QCOMPARE(lenient.decoded.size(), 65536);
    }

    // As a proxy that cut the answer sends it: half the body, no length, then the connection ends.
    void cutAnswerEndsEarlyWithoutALength()
    {
        const QByteArray whole = get(QStringLiteral("/api/files/f-1001/content")).body;
        QCOMPARE(whole.size(), 65536);
        QVERIFY(m_service.setFault(QStringLiteral("downloadFile"), {{"fault", "cut"}}));
        RawConnection connection(m_service.url());
        QVERIFY(connection.send(requestHead("GET /api/files/f-1001/content HTTP/1.1",
                                            "127.0.0.1:" + QByteArray::number(m_service.url().port()),
                                            {"Authorization: Bearer " + m_token})));
        const QByteArray answer = connection.readUntilClosed();
        QVERIFY(connection.closed());
        const qsizetype headEnd = answer.indexOf("\r\n\r\n");
        QVERIFY2(answer.startsWith("HTTP/1.1 200 ") && headEnd > 0, answer.left(200).constData());
        // With no Content-Length in the head, a reader can only see where the body ends when the
        // connection closes.
        QVERIFY(!answer.left(headEnd).toLower().contains("\r\ncontent-length:"));
        // The body must be exactly the first half: 32768 of the 65536 bytes.
        QCOMPARE(answer.mid(headEnd + 4), whole.left(whole.size() / 2));
    }

    void delayAnswersNormallyLater()
    {
        QVERIFY(m_service.setFault(QStringLiteral("loadWorkflow"), {{"fault", "delay"}, {"ms", 300}}));
        QElapsedTimer clock;
        clock.start();
        const HttpReply reply = get(QStringLiteral("/api/workflows/wf-quick"));
        // The delay fault gives a normal answer, but only after at least the given 300 ms.
        QVERIFY(clock.elapsed() >= 300);
        QCOMPARE(reply.status, 200);
        QCOMPARE(json(reply).toObject().value(u"name").toString(), QStringLiteral("Quick check"));
    }

    void hangHoldsTheAnswerUntilReset()
    {
        QVERIFY(m_service.setFault(QStringLiteral("getFileDetails"), {{"fault", "hang"}}));
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_service.url().toString() + QStringLiteral("/api/files/f-1001")));
        request.setRawHeader("Authorization", "Bearer " + m_token);
        QNetworkReply *held = network.get(request);
        // The reset must not overtake the held request on its way to the service.
        QSignalSpy sent(held, &QNetworkReply::requestSent);
        QTRY_VERIFY(sent.count() > 0);

        // Other requests go through meanwhile; the held one is still open after them.
        QCOMPARE(get(QStringLiteral("/api/files/f-1002/content")).status, 200);
        QCOMPARE(get(QStringLiteral("/api/users/u-bruno")).status, 200);
        QVERIFY(!held->isFinished());

        QVERIFY(m_service.reset());
        QTRY_VERIFY(held->isFinished());
        // The reset releases the held request with 503, after which the fault is gone and the same
        // route answers 200.
        QCOMPARE(held->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 503);
        QCOMPARE(get(QStringLiteral("/api/files/f-1001")).status, 200);
        delete held;
    }

    void badFaultRequestsAreRefused_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::newRow("unknown function") << QJsonObject{{"function", "loadEverything"}, {"fault", "hang"}};
        // A known function that serves no route cannot take a fault either.
        QTest::newRow("function without a request") << QJsonObject{{"function", "setSession"}, {"fault", "hang"}};
        QTest::newRow("unknown fault") << QJsonObject{{"function", "loadProof"}, {"fault", "explode"}};
        QTest::newRow("delay without ms") << QJsonObject{{"function", "loadProof"}, {"fault", "delay"}};
        QTest::newRow("negative delay") << QJsonObject{{"function", "loadProof"}, {"fault", "delay"}, {"ms", -1}};
        // A status fault must name an error status; 200 is refused.
        QTest::newRow("success status") << QJsonObject{{"function", "loadProof"}, {"fault", "status"}, {"status", 200}};
        // A nonString fault needs a value that is not a string.
        QTest::newRow("string as non-string") << QJsonObject{{"function", "loadProof"}, {"fault", "nonString"}, {"value", "x"}};
        QTest::newRow("text without text") << QJsonObject{{"function", "loadProof"}, {"fault", "text"}};
        QTest::newRow("malformed upload id") << QJsonObject{{"function", "uploadMediaFile"}, {"fault", "malformed"}};
    }

    void badFaultRequestsAreRefused()
    {
        QFETCH(QJsonObject, request);
        // The control route is called without a token.
        QCOMPARE(m_service.request("POST", QStringLiteral("/_control/faults"), jsonBody(request)).status, 400);
        // A refused fault request must leave the routes answering normally.
        QCOMPARE(get(QStringLiteral("/api/proofs/p-1001")).status, 200);
    }

    void resetRestoresFixturesAndKeepsTokens()
    {
        // One change and one fault are set, and both must be gone after the reset, while the
        // default token stays the same.
        QVERIFY(post(QStringLiteral("/api/comments/c-101/mark"), {{"state", "done"}}).status == 200);
        QVERIFY(m_service.setFault(QStringLiteral("loadProof"), {{"fault", "status"}, {"status", 500}}));
        QVERIFY(m_service.reset());
        QCOMPARE(m_service.comment(QStringLiteral("p-1001"), QStringLiteral("c-101")).value(u"state").toString(),
                 QStringLiteral("todo"));
        QCOMPARE(get(QStringLiteral("/api/proofs/p-1001")).status, 200);
        QCOMPARE(m_service.token(), m_token);
    }

    void updateFilesAndErrorReports()
    {
        const HttpReply version = m_service.request("GET", QStringLiteral("/apple/fcp/fcp_version.txt"));
        // Trimmed, so whitespace around the version in the file does not matter.
        QCOMPARE(version.body.trimmed(), QByteArray("1.0.0"));
        QVERIFY(!m_service.request("GET", QStringLiteral("/apple/fcp/Quorvella_for_Final_Cut_Pro.dmg")).body.isEmpty());

        QCOMPARE(m_service.request("POST", QStringLiteral("/_control/update"),
                                   jsonBody({{"versionText", "1.10.0"}, {"packageAvailable", false}})).status, 204);
        QCOMPARE(m_service.request("GET", QStringLiteral("/apple/fcp/fcp_version.txt")).body.trimmed(), QByteArray("1.10.0"));
        QCOMPARE(m_service.request("GET", QStringLiteral("/apple/fcp/Quorvella_for_Final_Cut_Pro.dmg")).status, 404);
        QCOMPARE(m_service.request("POST", QStringLiteral("/_control/update"), jsonBody({{"versionText", 2}})).status, 400);

        // Error reports are accepted with 202 without a token, kept as the raw body text, and
        // readable through the control route.
        QCOMPARE(m_service.request("POST", QStringLiteral("/error-reports"), "{\"message\":\"boom\"}").status, 202);
        const QJsonArray reports = json(m_service.request("GET", QStringLiteral("/_control/error-reports"))).toArray();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].toObject().value(u"body").toString(), QStringLiteral("{\"message\":\"boom\"}"));
    }

    void preflightAllowsTheClientScript()
    {
        // A preflight to the API needs no token.
        const HttpReply preflight = m_service.request("OPTIONS", QStringLiteral("/api/proofs/p-1001"));
        QCOMPARE(preflight.status, 204);
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_service.url().toString() + QStringLiteral("/api/uploads/x?offset=0")));
        // Even an opaque origin gets the wildcard answer.
        request.setRawHeader("Origin", "null");
        request.setRawHeader("Access-Control-Request-Method", "PUT");
        QNetworkReply *reply = network.sendCustomRequest(request, "OPTIONS");
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->rawHeader("Access-Control-Allow-Origin"), QByteArray("*"));
        QVERIFY(reply->rawHeader("Access-Control-Allow-Methods").contains("PUT"));
        QVERIFY(reply->rawHeader("Access-Control-Allow-Headers").contains("Authorization"));
        delete reply;

        // The test controls, which hand out tokens, are for this machine's tests, not for web pages.
        const HttpReply controlPreflight = m_service.request("OPTIONS", QStringLiteral("/_control/sessions"));
        QCOMPARE(controlPreflight.status, 403);
        QNetworkReply *sessions = network.get(QNetworkRequest(QUrl(m_service.url().toString() + QStringLiteral("/_control/sessions"))));
        QTRY_VERIFY(sessions->isFinished());
        // Without a CORS header, browsers keep a control answer away from page scripts.
        QVERIFY(!sessions->hasRawHeader("Access-Control-Allow-Origin"));
        delete sessions;
        // The refused control preflight must not affect the API.
        QCOMPARE(get(QStringLiteral("/api/folders")).status, 200);
    }

    // A web page may not reach the test controls: not through a name of its own that resolves
    // to this machine (its Host), nor from its own origin (its Origin).
    void controlsAnswerOnlyTheirOwnOrigin_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("host"); // "PORT" stands for the service's port
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<int>("status");
        const QByteArray sessions = "GET /_control/sessions HTTP/1.1", reset = "POST /_control/reset HTTP/1.1";
        // The Host must be the loopback address or localhost, in any letter case, with the
        // service's port; any other name or port, or no Host at all, is refused.
        QTest::newRow("loopback address") << sessions << QByteArray("127.0.0.1:PORT") << QByteArray() << 200;
        QTest::newRow("localhost") << sessions << QByteArray("LocalHost:PORT") << QByteArray() << 200;
        QTest::newRow("own origin") << reset << QByteArray("127.0.0.1:PORT") << QByteArray("http://localhost:PORT")
                                    << 204;
        QTest::newRow("rebound name") << sessions << QByteArray("attacker.example:PORT") << QByteArray() << 403;
        QTest::newRow("rebound name, reset") << reset << QByteArray("attacker.example:PORT") << QByteArray() << 403;
        QTest::newRow("another port") << sessions << QByteArray("127.0.0.1:1") << QByteArray() << 403;
        QTest::newRow("no port") << sessions << QByteArray("127.0.0.1") << QByteArray() << 403;
        QTest::newRow("no Host") << sessions << QByteArray() << QByteArray() << 403;
        QTest::newRow("another origin") << reset << QByteArray("127.0.0.1:PORT") << QByteArray("http://attacker.example")
                                        << 403;
        QTest::newRow("opaque origin") << sessions << QByteArray("127.0.0.1:PORT") << QByteArray("null") << 403;
        QTest::newRow("own host, another scheme") << sessions << QByteArray("127.0.0.1:PORT")
                                                  << QByteArray("https://127.0.0.1:PORT") << 403;
    }

    void controlsAnswerOnlyTheirOwnOrigin()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, origin);
        QFETCH(int, status);
        const QByteArray port = QByteArray::number(m_service.url().port());
        QByteArrayList headers;
        if (!origin.isEmpty())
            headers << "Origin: " + origin.replace("PORT", port);
        RawConnection connection(m_service.url());
        QVERIFY(connection.send(requestHead(request, host.replace("PORT", port), headers)));
        const QByteArray answer = connection.readAnswer();
        QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), answer.constData());
        // A refusal must not leak the token.
        if (status == 403)
            QVERIFY(!answer.contains(m_token));

        // The client script's API still answers pages of any origin.
        RawConnection api(m_service.url());
        // API routes check only the token, not Host or Origin.
        QVERIFY(api.send(requestHead("GET /api/folders/inbox HTTP/1.1", "attacker.example:" + port,
                                     {"Origin: http://attacker.example", "Authorization: Bearer " + m_token})));
        QVERIFY(api.readAnswer().startsWith("HTTP/1.1 200 "));
    }

    // The token, the route and the size are checked from the head: a refused body is never waited
    // for, and a body too large is refused whoever sends it.
    void requestsAreRefusedBeforeTheirBody_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("status");
        // Each row announces a body but sends only the 11 bytes "first bytes" of it; the answer
        // must come from the head alone, say Connection: close, and the connection must then end.
        QTest::newRow("no token, 500 MB") << QByteArray("PUT /api/uploads/x?offset=0 HTTP/1.1") << false
                                          << qint64(500'000'000) << 401;
        QTest::newRow("no route") << QByteArray("PUT /api/nowhere HTTP/1.1") << true << qint64(1000) << 404;
        // With a valid token, 500 MB gets 413; without a token, the 401 comes first.
        QTest::newRow("token, 500 MB") << QByteArray("PUT /api/uploads/x?offset=0 HTTP/1.1") << true
                                       << qint64(500'000'000) << 413;
        // 257 MiB is refused even on a route that needs no token.
        QTest::newRow("open route, 257 MiB") << QByteArray("POST /error-reports HTTP/1.1") << false
                                            << qint64(257) * 1024 * 1024 << 413;
        QTest::newRow("control from elsewhere") << QByteArray("POST /_control/faults HTTP/1.1") << false << qint64(10)
                                                << 403;
    }

    void requestsAreRefusedBeforeTheirBody()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, withToken);
        QFETCH(qint64, length);
        QFETCH(int, status);
        // Only the control row uses a foreign Host, so its 403 comes from the Host check; the
        // other rows use the loopback address with the port.
        const QByteArray host = QTest::currentDataTag() == QByteArray("control from elsewhere")
                                    ? "attacker.example"
                                    : "127.0.0.1:" + QByteArray::number(m_service.url().port());
        QByteArrayList headers{"Content-Length: " + QByteArray::number(length)};
        if (withToken)
            headers << "Authorization: Bearer " + m_token;
        RawConnection connection(m_service.url());
        QVERIFY(connection.send(requestHead(line, host, headers) + "first bytes"));
        const QByteArray answer = connection.readAnswer();
        QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), answer.constData());
        QVERIFY(answer.contains("Connection: close"));
        // The service must close the connection rather than wait for the rest of the announced
        // body.
        connection.readUntilClosed();
        QVERIFY(connection.closed());
    }

    // "." and ".." cannot be sent as segments, so "$" introduces a segment; "%24" is a "$".
    void dollarSegmentsReadAsTheTextAfterIt()
    {
        // "$.." reads as the id "..", which is unknown, rather than moving up a path segment.
        QCOMPARE(get(QStringLiteral("/api/proofs/$..")).body, QByteArray("Unknown proof"));
        QCOMPARE(get(QStringLiteral("/api/proofs/$p-1001")).status, 200);
        // A percent-encoded $ is a literal $, so the id includes it and is unknown.
        QCOMPARE(get(QStringLiteral("/api/proofs/%24p-1001")).status, 404);
    }

    // Connections that bring nothing, or bring it too slowly, are closed.
    void idleAndTricklingConnectionsAreClosed_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("trickle"); // sent a byte at a time, 50 ms apart
        QTest::addColumn<QByteArray>("answer");  // how the answer begins; empty for none
        // Nothing is sent at all, and an empty expected answer accepts whatever arrives before the
        // close.
        QTest::newRow("idle") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("trickling head") << QByteArray("GET /apple/fcp/fcp_version.txt HTTP/1.1\r\n")
                                        << QByteArray("X-Slow: ").repeated(40) << QByteArray("HTTP/1.1 408 ");
        QTest::newRow("trickling body")
            << requestHead("POST /error-reports HTTP/1.1", "127.0.0.1", {"Content-Length: 400"})
            << QByteArray(400, 'x') << QByteArray("HTTP/1.1 408 ");
        // After one full answer the connection stays open until the idle timeout closes it.
        QTest::newRow("idle after an answer")
            << requestHead("GET /apple/fcp/fcp_version.txt HTTP/1.1", "127.0.0.1") << QByteArray()
            << QByteArray("HTTP/1.1 200 ");
    }

    void idleAndTricklingConnectionsAreClosed()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, trickle);
        QFETCH(QByteArray, answer);
        // A separate process with a 300 ms request timeout, so the shared service is left
        // untouched.
        ServiceProcess impatient;
        QVERIFY2(impatient.start({QStringLiteral("--request-timeout-ms"), QStringLiteral("300")}),
                 qPrintable(impatient.errorString()));
        RawConnection connection(impatient.url());
        QVERIFY(connection.send(start));
        for (const char byte : trickle) {
            // Stops trickling once the service has closed the connection.
            if (connection.closed())
                break;
            connection.send(QByteArray(1, byte));
            QTest::qWait(50);
        }
        // Ten seconds leaves ample room for the 300 ms timeout to close the connection.
        const QByteArray received = connection.readUntilClosed(10000);
        QVERIFY2(connection.closed(), received.constData());
        QVERIFY2(received.startsWith(answer), received.constData());
    }
};

QTEST_GUILESS_MAIN(TestStandinService)
#include "tst_standinservice.moc"
