#include "StandinServer.h"

#include "Faults.h"
#include "Routes.h"
#include "Service.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// The client script's page need not share the service's origin. The test controls hand out
// session tokens, so they allow no other origin.
const Headers crossOrigin = {{"Access-Control-Allow-Origin", "*"}, {"Access-Control-Expose-Headers", "Content-Length"}};
const Headers preflight = crossOrigin + Headers{{"Access-Control-Allow-Methods", "GET, POST, PUT, OPTIONS"},
                                                {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
                                                {"Access-Control-Allow-Private-Network", "true"},
                                                {"Access-Control-Max-Age", "600"}};

QStringList pathSegments(const QUrl &url)
{
    QStringList segments;
    for (const QString &segment : url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts))
        segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    return segments;
}

bool matches(const Route &route, const QStringList &segments, QStringList *params)
{
    if (route.path.size() != segments.size())
        return false;
    QStringList captured;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (route.path[i] == u"*")
            captured.append(segments[i]);
        else if (route.path[i] != segments[i])
            return false;
    }
    *params = captured;
    return true;
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    default: return {};
    }
}

QByteArray header(const QHttpServerRequest &request, QByteArrayView name)
{
    for (const auto &[key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QByteArray bearerToken(const QHttpServerRequest &request)
{
    const QByteArray authorization = header(request, "Authorization");
    return authorization.startsWith("Bearer ") ? authorization.mid(7).trimmed() : QByteArray();
}

bool isSuccess(const Reply &reply)
{
    return reply.status >= 200 && reply.status < 300;
}

} // namespace

// A responder that may be written later; it checks that the connection still exists, since the
// server deletes a socket whose client went away.
class StandinServer::PendingAnswer
{
public:
    PendingAnswer(QHttpServerResponder &&responder, const Headers &headers)
        : m_responder(std::move(responder)), m_socket(m_responder.socket()), m_headers(headers)
    {}

    void send(const Reply &reply)
    {
        if (m_sent || !m_socket)
            return;
        m_sent = true;
        m_responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
        m_responder.writeHeader("Cache-Control", "no-store");
        for (const auto &[name, value] : m_headers)
            m_responder.writeHeader(name, value);
        if (!reply.contentType.isEmpty())
            m_responder.writeHeader("Content-Type", reply.contentType);
        m_responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        m_responder.writeBody(reply.body);
    }

private:
    QHttpServerResponder m_responder;
    QPointer<QTcpSocket> m_socket;
    Headers m_headers;
    bool m_sent = false;
};

StandinServer::StandinServer(Service &service, QObject *parent)
    : QAbstractHttpServer(parent), m_service(service), m_routes(serviceRoutes(service))
{
    connect(&m_service, &Service::wasReset, this, &StandinServer::releaseHeldAnswers);
}

StandinServer::~StandinServer() = default;

bool StandinServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const QStringList segments = pathSegments(request.url());
    const QByteArray method = methodName(request.method());
    const bool control = segments.value(0) == u"_control";
    if (method == "OPTIONS") {
        PendingAnswer(makeResponder(request, socket), control ? Headers() : preflight)
            .send(control ? Reply::error(403, QStringLiteral("Forbidden")) : Reply::empty());
        return true;
    }
    dispatch(request, segments, method,
             std::make_shared<PendingAnswer>(makeResponder(request, socket), control ? Headers() : crossOrigin));
    return true;
}

void StandinServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    PendingAnswer(makeResponder(request, socket), {}).send(Reply::error(404, QStringLiteral("Not found")));
}

void StandinServer::dispatch(const QHttpServerRequest &request, const QStringList &segments, const QByteArray &method,
                             std::shared_ptr<PendingAnswer> answer)
{
    Call call{{}, request.query(), header(request, "Content-Type"), request.body(), {}};
    const auto route = std::find_if(m_routes.cbegin(), m_routes.cend(), [&](const Route &candidate) {
        return candidate.method == method && matches(candidate, segments, &call.params);
    });
    if (route == m_routes.cend())
        return answer->send(Reply::error(404, QStringLiteral("Not found")));

    if (route->access == Access::Session) {
        call.userId = m_service.userForToken(bearerToken(request));
        if (call.userId.isEmpty())
            return answer->send(Reply::error(401, QStringLiteral("A valid session is required")));
    }

    const std::optional<Fault> fault = route->function.isEmpty() ? std::nullopt : m_service.faults().find(route->function);
    if (!fault) {
        Reply reply = route->handler(call);
        if (reply.delayMs <= 0)
            return answer->send(reply);
        const int delayMs = std::exchange(reply.delayMs, 0);
        QTimer::singleShot(delayMs, this, [answer, reply] { answer->send(reply); });
        return;
    }

    switch (fault->kind) {
    case Fault::Kind::Delay:
        QTimer::singleShot(fault->delayMs, this, [answer, handler = route->handler, call] { answer->send(handler(call)); });
        return;
    case Fault::Kind::Hang:
        m_held.append(answer);
        return;
    case Fault::Kind::Status:
        return answer->send(Reply::error(fault->status, QStringLiteral("Injected fault")));
    case Fault::Kind::Malformed: {
        const Reply normal = route->handler(call);
        return answer->send(isSuccess(normal) ? malformedResult(normal, *resultForm(route->function)) : normal);
    }
    case Fault::Kind::NonString:
    case Fault::Kind::Text:
        return answer->send(replacedResult(*fault));
    }
}

void StandinServer::releaseHeldAnswers()
{
    for (const std::shared_ptr<PendingAnswer> &answer : std::exchange(m_held, {}))
        answer->send(Reply::error(503, QStringLiteral("The service was reset")));
}
