#pragma once

#include "Http.h"

#include <QAbstractHttpServer>
#include <QList>

#include <memory>

class Service;
class QHttpServerResponder;

// The stand-in's HTTP front: matches requests to routes, answers CORS preflights, checks the session token of API calls and applies
// the faults that tests inject. Answers may come later than the request (delay) or not at all
// (hang), so each holds its responder until it is written.
class StandinServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    explicit StandinServer(Service &service, QObject *parent = nullptr);
    ~StandinServer() override;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    class PendingAnswer;

    void dispatch(const QHttpServerRequest &request, const QStringList &segments, const QByteArray &method,
                  std::shared_ptr<PendingAnswer> answer);
    void releaseHeldAnswers();

    Service &m_service;
    QList<Route> m_routes;
    QList<std::shared_ptr<PendingAnswer>> m_held; // hung requests, answered 503 on reset
};
