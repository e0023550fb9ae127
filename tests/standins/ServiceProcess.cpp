#include "standins/ServiceProcess.h"

#include "Support/StopProcess.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>

namespace StandinTesting {

namespace {

// Bounds for a hung service only: a loaded machine can take many seconds to start one.
constexpr int startTimeoutMs = 60000;
constexpr int requestTimeoutMs = 60000;

} // namespace

ServiceProcess::ServiceProcess() : m_network(std::make_unique<QNetworkAccessManager>())
{
    m_process.setProgram(QStringLiteral(STANDIN_SERVICE_BINARY));
    // Port 0 leaves the choice of port to the service, which reports it on stdout; start() reads
    // it from there.
    m_process.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
    // Only stderr goes straight to the test's own stderr; stdout stays buffered in m_process so
    // start() can read the listening line from it.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that crashes or is killed on its timeout takes its service with it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

ServiceProcess::~ServiceProcess()
{
    TestSupport::stopProcess(m_process);
}

bool ServiceProcess::start(const QStringList &arguments)
{
    // Extra arguments follow the fixed port pair, e.g. {"--port", "0", "--request-timeout-ms",
    // "300"}.
    m_process.setArguments(m_process.arguments() + arguments);
    m_process.start();
    if (!m_process.waitForStarted(startTimeoutMs)) {
        m_error = QStringLiteral("standin-service did not start: ") + m_process.errorString();
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("^listening on (127\\.0\\.0\\.1:\\d+)$"));
    const QDeadlineTimer deadline(startTimeoutMs);
    QByteArray output;
    while (!deadline.hasExpired()) {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            // Every line read is kept so that the failure message below can show what the service
            // printed.
            output += line.toUtf8() + '\n';
            const QRegularExpressionMatch match = listening.match(line);
            if (match.hasMatch()) {
                m_url = QUrl(QStringLiteral("http://") + match.captured(1));
                return true;
            }
        }
        // Ends the wait when the child has exited or no new output arrives in the time left on the
        // shared deadline, so the loop never outlasts startTimeoutMs.
        if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    m_error = QStringLiteral("standin-service did not report its port (%1); it printed: ")
                  .arg(m_process.state() == QProcess::NotRunning ? QStringLiteral("it ended") : QStringLiteral("timed out"))
              + QString::fromUtf8(output);
    return false;
}

HttpReply ServiceProcess::request(const QByteArray &method, const QString &path, const QByteArray &body,
                                  const QByteArray &token, const QByteArray &contentType)
{
    QNetworkRequest request(QUrl(m_url.toString() + path));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    // A hung service then ends the reply with an error instead of leaving the loop below waiting
    // forever; a reply with no HTTP status reads as status 0.
    request.setTransferTimeout(requestTimeoutMs);

    QBuffer *upload = nullptr;
    if (!body.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        upload = new QBuffer;
        upload->setData(body);
    }
    QNetworkReply *reply = m_network->sendCustomRequest(request, method, upload);
    // Parenting the buffer to the reply frees the body together with the reply.
    if (upload)
        upload->setParent(reply);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();

    HttpReply answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    answer.body = reply->readAll();
    // The reply, and with it any upload buffer, is freed once control next returns to an event
    // loop.
    reply->deleteLater();
    return answer;
}

QByteArray ServiceProcess::sessionJson(const QString &userId)
{
    // The result is empty when no session has that userId or the body is not a JSON array.
    const HttpReply reply = request("GET", QStringLiteral("/_control/sessions"));
    for (const QJsonValue &session : QJsonDocument::fromJson(reply.body).array())
        if (session.toObject().value(u"userId").toString() == userId)
            return QJsonDocument(session.toObject()).toJson(QJsonDocument::Compact);
    return {};
}

QByteArray ServiceProcess::token(const QString &userId)
{
    // An unknown user gives an empty token, since an empty document yields no "token" value.
    return QJsonDocument::fromJson(sessionJson(userId)).object().value(u"token").toString().toUtf8();
}

QJsonObject ServiceProcess::comment(const QString &proofId, const QString &commentId)
{
    // Reads as u-alice; the token is fetched anew on each call, so each lookup costs two requests.
    const HttpReply reply = request("GET", QStringLiteral("/api/proofs/%1/comments").arg(proofId), {}, token());
    for (const QJsonValue &comment : QJsonDocument::fromJson(reply.body).array())
        if (comment.toObject().value(u"id").toString() == commentId)
            return comment.toObject();
    return {};
}

bool ServiceProcess::setFault(const QString &function, const QJsonObject &fault)
{
    QJsonObject body = fault;
    // Inserted after the copy, so any "function" key already in fault is replaced.
    body.insert(QStringLiteral("function"), function);
    // Only 204 counts as accepted; no answer gives status 0 and so false.
    return request("POST", QStringLiteral("/_control/faults"), QJsonDocument(body).toJson()).status == 204;
}

bool ServiceProcess::setManyComments(const QStringList &proofIds, int count, int replies, int htmlChars)
{
    const QJsonObject body{{QStringLiteral("proofIds"), QJsonArray::fromStringList(proofIds)},
                           {QStringLiteral("count"), count},
                           {QStringLiteral("replies"), replies},
                           {QStringLiteral("htmlChars"), htmlChars}};
    return request("POST", QStringLiteral("/_control/many-comments"), QJsonDocument(body).toJson()).status == 204;
}

bool ServiceProcess::reset()
{
    return request("POST", QStringLiteral("/_control/reset")).status == 204;
}

bool ServiceProcess::releaseHeldRequests()
{
    return request("POST", QStringLiteral("/_control/release")).status == 204;
}

int ServiceProcess::heldRequests()
{
    const HttpReply reply = request("GET", QStringLiteral("/_control/held"));
    // Also -1 when a 200 body lacks an integer "held" value.
    return reply.status == 200 ? QJsonDocument::fromJson(reply.body).object().value("held").toInt(-1) : -1;
}

} // namespace StandinTesting
