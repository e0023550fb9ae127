#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace StandinTesting {

// What the service answered; status 0 when no answer came (no connection, or none within the
// time allowed).
struct HttpReply
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// The real standin-service program, started for a test on a free port of 127.0.0.1 and stopped
// when this object goes. Calls wait in a local event loop, so use them from the test's thread.
//
//   StandinTesting::ServiceProcess service;
//   QVERIFY2(service.start(), qPrintable(service.errorString()));
//   qputenv("QUORVELLA_SERVICE_URL", service.url().toEncoded()); // before the suite reads its settings
//   const QByteArray session = service.sessionJson();            // Session JSON with a valid token
//   QVERIFY(service.setFault("loadProof", {{"fault", "status"}, {"status", 500}}));
//   QVERIFY(service.reset());                                    // fixtures back, faults gone
//
// Fault objects are those of POST /_control/faults without "function" (standins/service/Faults.h):
// {"fault": "delay", "ms": N}, {"fault": "hang"}, {"fault": "status", "status": 400..599},
// {"fault": "malformed"}, {"fault": "nonString", "value": <JSON>}, {"fault": "sentinel"},
// {"fault": "text", "text": "..."}, {"fault": "cut"}, {"fault": "none"}. Routes and fixtures: standins/service/Routes.h
// and standins/service/fixtures/.
class ServiceProcess
{
public:
    ServiceProcess();
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess &) = delete;
    ServiceProcess &operator=(const ServiceProcess &) = delete;

    // `arguments` go to the program after its port, e.g. {"--request-timeout-ms", "300"}.
    bool start(const QStringList &arguments = {});
    QString errorString() const { return m_error; }
    QUrl url() const { return m_url; } // http://127.0.0.1:<port>, no trailing slash

    // The Session JSON of a fixture user (u-alice, u-bruno, u-chen, u-dana, u-eli), empty when
    // there is none; `token` is its bearer token alone.
    QByteArray sessionJson(const QString &userId = QStringLiteral("u-alice"));
    QByteArray token(const QString &userId = QStringLiteral("u-alice"));

    // The comment as the service now holds it, read as u-alice; empty when there is none.
    QJsonObject comment(const QString &proofId, const QString &commentId);

    bool setFault(const QString &function, const QJsonObject &fault);
    // Those proofs' comments made up in bulk until reset (standins/service/ManyComments.h).
    bool setManyComments(const QStringList &proofIds, int count, int replies = 0, int htmlChars = 0);
    bool reset();
    // How many requests a "hang" fault holds now; -1 when the service does not answer.
    int heldRequests();
    // Answers the requests a "hang" fault holds as they would have been answered without it (the
    // fault stays for later requests).
    bool releaseHeldRequests();

    // One HTTP request to the service; `path` may carry a query. With a token it is sent as
    // "Authorization: Bearer <token>".
    HttpReply request(const QByteArray &method, const QString &path, const QByteArray &body = {},
                      const QByteArray &token = {}, const QByteArray &contentType = "application/json");

private:
    QProcess m_process;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QUrl m_url;
    QString m_error;
};

} // namespace StandinTesting
