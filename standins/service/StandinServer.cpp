/*
 * Each request is screened from its head, then dispatched to the first route whose method and path
 * match. API answers carry cross-origin headers and test-control answers carry none. screen runs
 * before any body is read and refuses unknown routes, missing sessions and oversized bodies;
 * handle then parses the target and looks up the route again on the full request. A fault the
 * service holds for a route's function replaces or defers the normal answer. Hung requests wait in
 * m_held until the release control answers them or a service reset answers them 503.
 */
#include "StandinServer.h"

#include "Faults.h"
#include "Routes.h"
#include "Service.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {

using Headers = HttpHeaders;

// The client script's page need not share the service's origin. The test controls hand out
// session tokens, so they allow no other origin.
const Headers crossOrigin = {{"Access-Control-Allow-Origin", "*"}, {"Access-Control-Expose-Headers", "Content-Length"}};
// Preflight answers add to the cross-origin headers the methods and request headers a page may
// use, and let a browser cache the preflight for 600 seconds.
const Headers preflight = crossOrigin + Headers{{"Access-Control-Allow-Methods", "GET, POST, PUT, OPTIONS"},
                                                {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
                                                {"Access-Control-Allow-Private-Network", "true"},
                                                {"Access-Control-Max-Age", "600"}};

struct Target
{
    QStringList segments; // percent-decoded
    QUrlQuery query;
};

// The path is read as sent, so that no dot segment is resolved. A page cannot send "." or ".."
// as a segment (its URLs drop them), so a segment that starts with "$" stands for the text after
// it; "$" itself arrives as "%24".
Target parseTarget(const QByteArray &target)
{
    // Only the first '?' divides path from query; any later '?' stays in the query text.
    const qsizetype question = target.indexOf('?');
    Target parsed;
    for (const QByteArray &segment : (question < 0 ? target : target.left(question)).split('/')) {
        // Empty segments, from a leading slash or doubled slashes, are skipped, so "/a//b" gives
        // the segments a and b.
        if (segment.isEmpty())
            continue;
        // The '$' is stripped before percent-decoding: "$.." becomes "..", while "%24x" does not
        // start with '$' and decodes to "$x".
        parsed.segments.append(QUrl::fromPercentEncoding(segment.startsWith('$') ? segment.mid(1) : segment));
    }
    if (question >= 0)
        parsed.query = QUrlQuery(QString::fromUtf8(target.mid(question + 1)));
    return parsed;
}

// A DNS-rebinding page sends its own name as Host; a page of another origin sends its Origin.
bool fromOwnOrigin(const RequestHead &head)
{
    // Host must be a loopback name at the exact port this connection arrived on, compared in lower
    // case; on port 8765 "localhost:8765" passes, "localhost" and "example.test:8765" fail.
    const QByteArray port = ':' + QByteArray::number(head.localPort);
    const QList<QByteArray> hosts = {"127.0.0.1" + port, "localhost" + port, "[::1]" + port};
    if (!hosts.contains(head.header("Host").toLower()))
        return false;
    const QByteArray origin = head.header("Origin").toLower();
    return origin.isEmpty() || (origin.startsWith("http://") && hosts.contains(origin.mid(7)));
}

// Segments pair up one for one; a "*" in the route takes any segment and adds it, in order, to
// params, which is written only when the whole path matches.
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

QByteArray bearerToken(const RequestHead &head)
{
    const QByteArray authorization = head.header("Authorization");
    // Only the case-sensitive "Bearer " prefix counts; any other Authorization value gives an
    // empty token.
    return authorization.startsWith("Bearer ") ? authorization.mid(7).trimmed() : QByteArray();
}

bool isSuccess(const Reply &reply)
{
    return reply.status >= 200 && reply.status < 300;
}

// The first route in list order wins, so the control routes appended in the constructor come after
// every service route.
const Route *findRoute(const QList<Route> &routes, const QByteArray &method, const QStringList &segments,
                       QStringList *params)
{
    const auto route = std::find_if(routes.cbegin(), routes.cend(), [&](const Route &candidate) {
        return candidate.method == method && matches(candidate, segments, params);
    });
    return route == routes.cend() ? nullptr : &*route;
}

} // namespace

StandinServer::StandinServer(Service &service, const HttpLimits &limits, QObject *parent)
    : QObject(parent), m_service(service), m_limits(limits), m_routes(serviceRoutes(service))
{
    // Lives here rather than with the service's routes: the held requests are the front's.
    m_routes.append(Route{"GET", {QStringLiteral("_control"), QStringLiteral("held")}, Access::Open, {},
                          [this](const Call &) { return Reply::json(QJsonObject{{"held", m_held.size()}}); }});
    m_routes.append(Route{"POST", {QStringLiteral("_control"), QStringLiteral("release")}, Access::Open, {},
                          [this](const Call &) {
                              answerHeldRequests();
                              return Reply::empty();
                          }});
    // A service reset answers every held request with 503, so none stays held across the reset.
    connect(&m_service, &Service::wasReset, this, &StandinServer::releaseHeldAnswers);
    connect(&m_tcp, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal may stand for several pending sockets, hence the loop; each
        // HttpConnection is parented to this server and uses it as its handler.
        while (QTcpSocket *socket = m_tcp.nextPendingConnection())
            new HttpConnection(socket, m_limits, *this, this);
    });
}

StandinServer::~StandinServer() = default;

quint16 StandinServer::listen(const QHostAddress &address, quint16 port)
{
    // Port 0 asks the system for a free port, which serverPort then reports, so 0 is returned only
    // on failure.
    return m_tcp.listen(address, port) ? m_tcp.serverPort() : 0;
}

// Everything that can be decided from the head, so that a request refused here is never read.
std::optional<HttpAnswer> StandinServer::screen(const RequestHead &head)
{
    const Target target = parseTarget(head.target);
    const bool control = target.segments.value(0) == u"_control";
    const Headers headers = control ? Headers() : crossOrigin;
    // Control requests from anywhere but the server's own origin are refused before route lookup,
    // and their answers get no cross-origin headers, so another origin's page cannot read them.
    if (control && !fromOwnOrigin(head))
        return HttpAnswer{Reply::error(403, QStringLiteral("Forbidden")), {}};
    // OPTIONS skips the route and session checks; handle answers every preflight itself.
    if (head.method != "OPTIONS") {
        QStringList params;
        const Route *route = findRoute(m_routes, head.method, target.segments, &params);
        if (!route)
            return HttpAnswer{Reply::error(404, QStringLiteral("Not found")), headers};
        if (route->access == Access::Session && m_service.userForToken(bearerToken(head)).isEmpty())
            return HttpAnswer{Reply::error(401, QStringLiteral("A valid session is required")), headers};
    }
    // The declared Content-Length is checked for every method, OPTIONS included.
    if (head.contentLength > m_limits.maxBodyBytes)
        return HttpAnswer{Reply::error(413, QStringLiteral("The request body is larger than %1 bytes")
                                                .arg(m_limits.maxBodyBytes)),
                          headers};
    // No answer lets the request go on to have its body read and be passed to handle.
    return std::nullopt;
}

void StandinServer::handle(const RequestHead &head, QByteArray body, std::shared_ptr<HttpResponder> answer)
{
    const Target target = parseTarget(head.target);
    const bool control = target.segments.value(0) == u"_control";
    if (head.method == "OPTIONS") {
        // Refusing preflight on control paths keeps browsers from sending cross-origin non-simple
        // requests to them.
        if (control)
            return answer->send(Reply::error(403, QStringLiteral("Forbidden")));
        return answer->send(Reply::empty(), preflight);
    }
    const Headers headers = control ? Headers() : crossOrigin;
    Call call{{}, target.query, head.header("Content-Type"), std::move(body), {}};
    const Route *route = findRoute(m_routes, head.method, target.segments, &call.params);
    if (!route) // screened already
        return answer->send(Reply::error(404, QStringLiteral("Not found")), headers);
    // Only Session routes get a userId; Open routes see it empty.
    if (route->access == Access::Session)
        call.userId = m_service.userForToken(bearerToken(head));

    // Routes without a function name are never faulted.
    const std::optional<Fault> fault = route->function.isEmpty() ? std::nullopt : m_service.faults().find(route->function);
    if (!fault) {
        Reply reply = route->handler(call);
        if (reply.delayMs <= 0)
            return answer->send(reply, headers);
        // The timer sends a copy whose delayMs is cleared.
        const int delayMs = std::exchange(reply.delayMs, 0);
        // Precise: a coarse timer may fire up to 5% early, before the delay the fixture names.
        QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [answer, reply, headers] { answer->send(reply, headers); });
        return;
    }

    switch (fault->kind) {
    case Fault::Kind::Delay:
        // The handler runs when the timer fires, not now, so the answer reflects the data at that
        // moment; handler and call are captured by value.
        QTimer::singleShot(fault->delayMs, Qt::PreciseTimer, this, [answer, handler = route->handler, call, headers] {
            answer->send(handler(call), headers);
        });
        return;
    case Fault::Kind::Hang:
        // The responder stays alive in m_held and nothing is sent until release or reset.
        m_held.append(HeldRequest{answer, route->handler, call, headers});
        return;
    case Fault::Kind::Status:
        // The handler never runs, so the request changes no data.
        return answer->send(Reply::error(fault->status, QStringLiteral("Injected fault")), headers);
    case Fault::Kind::Malformed: {
        // The handler runs and its changes stand; only a 2xx reply is malformed, and any other
        // reply is sent unchanged.
        const Reply normal = route->handler(call);
        return answer->send(isSuccess(normal) ? malformedResult(normal, *resultForm(route->function)) : normal,
                            headers);
    }
    case Fault::Kind::NonString:
    case Fault::Kind::Text:
        // The handler never runs; the reply is built from the fault alone.
        return answer->send(replacedResult(*fault), headers);
    case Fault::Kind::Cut: {
        Reply cut = route->handler(call);
        // Example: a 2xx body of 101 bytes gets cutAt 50; other replies are sent whole.
        if (isSuccess(cut))
            cut.cutAt = cut.body.size() / 2;
        return answer->send(cut, headers);
    }
    }
}

void StandinServer::releaseHeldAnswers()
{
    // m_held is emptied before any send, and these answers always carry crossOrigin rather than
    // the headers held with each request.
    for (const HeldRequest &held : std::exchange(m_held, {}))
        held.answer->send(Reply::error(503, QStringLiteral("The service was reset")), crossOrigin);
}

void StandinServer::answerHeldRequests()
{
    // The handlers run now, against the current data, not the data at the time the request
    // arrived.
    for (const HeldRequest &held : std::exchange(m_held, {}))
        held.answer->send(held.handler(held.call), held.headers);
}
