/*
 * Starts error reporting against a local HTTP server and checks the JSON bodies it receives: one
 * "session" report at start, then one "event" per capture. ReportSink accepts each connection and
 * buffers its bytes until the headers and a parseable JSON object have arrived. It then records
 * the body, answers 204 and closes the connection.
 */
#include "Platform/ErrorReporting.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// Keeps the body of every request and answers 204.
class ReportSink : public QTcpServer
{
public:
    QList<QJsonObject> reports;

    ReportSink()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Bytes are collected per socket, since one request may arrive over several
                    // readyRead signals.
                    m_received[socket] += socket->readAll();
                    const QByteArray &request = m_received[socket];
                    const qsizetype headerEnd = request.indexOf("\r\n\r\n");
                    if (headerEnd < 0)
                        return;
                    // Parsing an incomplete body yields an empty object. The check below therefore
                    // waits for more data; a body of just "{}" would never be recorded.
                    const QJsonObject body = QJsonDocument::fromJson(request.mid(headerEnd + 4)).object();
                    if (body.isEmpty())
                        return; // the rest of the body is still on its way
                    reports.append(body);
                    socket->write("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system choose a free port, and url() reads back the port actually used.
        listen(QHostAddress::LocalHost, 0);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/error-reports").arg(serverPort())); }

private:
    // Bytes received so far from each open socket.
    QHash<QTcpSocket *, QByteArray> m_received;
};

class TestErrorReporting : public QObject
{
    Q_OBJECT

private slots:
    // A program that sets only the endpoint and debug output: the start report names no other
    // setting, and later starts change nothing. (The client is started once per process.)
    void startReportNamesOnlyTheSettingsMade()
    {
        ReportSink sink;
        QVERIFY(!Platform::ErrorReporting::isStarted());
        Platform::ErrorReporting::start({sink.url(), false, {}, {}, {}, QStringLiteral("2.1.0")});
        // A second start with different settings. The expected release "2.1.0" and the single
        // report prove it is ignored.
        Platform::ErrorReporting::start({sink.url(), true, true, 1.0, 1.0, QStringLiteral("9.9.9")});
        QVERIFY(Platform::ErrorReporting::isStarted());
        QTRY_COMPARE(sink.reports.size(), 1);
        const QJsonObject session = sink.reports.at(0);
        QCOMPARE(session.value("kind").toString(), QStringLiteral("session"));
        QCOMPARE(session.value("release").toString(), QStringLiteral("2.1.0"));
        // Fields left as {} in the start settings do not appear, so options names only debug.
        QCOMPARE(session.value("options").toObject(), QJsonObject({{"debug", false}}));

        Platform::ErrorReporting::capture(QStringLiteral("error"), QStringLiteral("Upload failed"));
        QTRY_COMPARE(sink.reports.size(), 2);
        QCOMPARE(sink.reports.at(1).value("kind").toString(), QStringLiteral("event"));
        QCOMPARE(sink.reports.at(1).value("message").toString(), QStringLiteral("Upload failed"));
    }
};

QTEST_MAIN(TestErrorReporting)
#include "tst_errorreporting.moc"
