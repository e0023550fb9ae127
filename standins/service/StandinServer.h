#pragma once

#include "HttpConnection.h"

#include <QList>
#include <QObject>
#include <QTcpServer>

#include <memory>

class Service;
class QHostAddress;

// The stand-in's HTTP front: matches requests to routes, answers CORS preflights, checks the
// session token of API calls (before any body is read), keeps the test controls to the service's
// own origin and applies the faults that tests inject. Answers may come later than the request
// (delay) or not at all (hang), so each holds its responder until it is written.
class StandinServer : public QObject, private HttpHandler
{
    Q_OBJECT

public:
    explicit StandinServer(Service &service, const HttpLimits &limits = {}, QObject *parent = nullptr);
    ~StandinServer() override;

    // The port listened on; 0 when listening failed.
    quint16 listen(const QHostAddress &address, quint16 port);

private:
    std::optional<HttpAnswer> screen(const RequestHead &head) override;
    void handle(const RequestHead &head, QByteArray body, std::shared_ptr<HttpResponder> responder) override;
    void releaseHeldAnswers();
    // Answers the hung requests as their routes would have without the fault.
    void answerHeldRequests();

    // A request a "hang" fault holds, with what answers it as if there were none.
    struct HeldRequest
    {
        std::shared_ptr<HttpResponder> answer;
        std::function<Reply(const Call &)> handler;
        Call call;
        HttpHeaders headers;
    };

    Service &m_service;
    HttpLimits m_limits;
    QList<Route> m_routes;
    QTcpServer m_tcp;
    QList<HeldRequest> m_held; // hung requests, answered 503 on reset, or answered on release
};
