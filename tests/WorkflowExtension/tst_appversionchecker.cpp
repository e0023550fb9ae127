/*
 * Runs AppVersionChecker against a local CannedServer that answers every HTTP request with a set
 * status and body and records each requested path. Each network case builds a checker, waits for
 * its checked signal, then reads the captured standard output, the paths the server saw and the
 * checker's upToDateVersion and newVersionAvailable. The cases expect the first output line to
 * give the host version and the second to give the result or the error. compareNumerically is
 * tested on its own, as a plain function taking two version strings.
 */
#include "WorkflowExtension/Controllers/AppVersionChecker.h"

#include "Support/StdoutCapture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// Answers every request with one canned HTTP response and counts the requests. A declared length
// beyond the body's cuts the answer short: the connection closes after the body.
class CannedServer : public QTcpServer
{
public:
    // Sent after "HTTP/1.1 ", so it must hold both the code and the reason phrase.
    QByteArray status = "200 OK";
    QByteArray body;
    // When set, it replaces the body's size in Content-Length, so the answer can promise more
    // bytes than it sends.
    std::optional<qsizetype> declaredLength;
    // One entry per readyRead, so this assumes each request arrives in a single read.
    QStringList paths;

    CannedServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The request line reads "GET /path HTTP/1.1", so the second space-separated
                    // part is the path; value(1) gives an empty string when there is none.
                    paths.append(QString::fromLatin1(socket->readAll().split(' ').value(1)));
                    // Example: body "1.4.1" with declaredLength 6 announces 6 bytes but sends 5,
                    // and then the connection closes.
                    const qsizetype length = declaredLength.value_or(body.size());
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nConnection: close\r\n"
                                  + "Content-Length: " + QByteArray::number(length) + "\r\n\r\n" + body);
                    // Closing right after the answer matches the "Connection: close" header; the
                    // socket frees itself once it has disconnected.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system pick a free port, which url() then reads back through
        // serverPort().
        listen(QHostAddress::LocalHost, 0);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort())); }
};

class TestAppVersionChecker : public QObject
{
    Q_OBJECT

private slots:
    void compareNumerically_data()
    {
        QTest::addColumn<QString>("newest");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("newer");
        // Each part is compared as a number, not as text: 10 beats 2 here, although "1" sorts
        // before "2".
        QTest::newRow("1.4.10 after 1.4.2") << "1.4.10" << "1.4.2" << true;
        QTest::newRow("same") << "1.4.2" << "1.4.2" << false;
        QTest::newRow("older") << "1.4.1" << "1.4.2" << false;
        // A longer version beats its own prefix, so "1.4.0" counts as newer than "1.4".
        QTest::newRow("longer after its prefix") << "1.4.0" << "1.4" << true;
        QTest::newRow("1.2.0 after 1.2") << "1.2.0" << "1.2" << true;
        QTest::newRow("2.0 after 1.99") << "2.0" << "1.99" << true;
        QTest::newRow("1.10.0 after 1.9.2") << "1.10.0" << "1.9.2" << true;
        QTest::newRow("leading zeros are the same number") << "1.04" << "1.4" << false;
        // A part too big for any integer type must still compare as larger.
        QTest::newRow("bigger than any integer") << "1.99999999999999999999" << "1.2" << true;
    }
    void compareNumerically()
    {
        QFETCH(QString, newest);
        QFETCH(QString, running);
        QFETCH(bool, newer);
        // Only the sign of the result is checked; the reversed call is checked only for rows where
        // newest is newer.
        QCOMPARE(AppVersionChecker::compareNumerically(newest, running) > 0, newer);
        if (newer)
            QVERIFY(AppVersionChecker::compareNumerically(running, newest) < 0);
    }

    // Only an answer 200 with a version in it counts; anything else leaves the fields alone.
    void check_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        // The second output line expected: "true" or "false" for a readable version, or else the
        // error text.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("newer");
        QTest::newRow("newer") << QByteArray("200 OK") << QByteArray("1.4.10") << "true" << "1.4.10" << true;
        QTest::newRow("same with a line break") << QByteArray("200 OK") << QByteArray("1.4.2\n") << "false" << "1.4.2"
                                                << false;
        // The body is read trimmed, so spaces and CRLF around the version are dropped.
        QTest::newRow("older") << QByteArray("200 OK") << QByteArray(" 1.4.1 \r\n") << "false" << "1.4.1" << false;
        QTest::newRow("error page answered 200") << QByteArray("200 OK") << QByteArray("<html><body>Oops</body></html>")
                                                 << "No valid data received" << "" << false;
        QTest::newRow("empty body") << QByteArray("200 OK") << QByteArray() << "No valid data received" << "" << false;
        QTest::newRow("not UTF-8") << QByteArray("200 OK") << QByteArray("1.4.\xff") << "No valid data received" << ""
                                   << false;
        QTest::newRow("not found") << QByteArray("404 Not Found") << QByteArray("9.9.9")
                                   << "Error fetching version: the update host answered with status 404" << "" << false;
    }
    void check()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, line);
        QFETCH(QString, version);
        QFETCH(bool, newer);
        CannedServer server;
        server.status = status;
        server.body = body;
        QNetworkAccessManager network;
        StdoutCapture output;
        // The checker starts its request in the constructor, but the answer comes through the
        // event loop, so a spy made on the next line still catches checked.
        AppVersionChecker checker(network, "1.4.2", server.url());
        QSignalSpy checked(&checker, &AppVersionChecker::checked);
        QVERIFY(checked.wait(5000)); // the first check runs at once
        const QStringList lines = output.lines();
        QCOMPARE(lines.value(0), QStringLiteral("Host version: 1.4.2"));
        QCOMPARE(lines.value(1), line);
        // Exactly one request, to this fixed path, whatever the server answers.
        QCOMPARE(server.paths, QStringList{"/apple/fcp/fcp_version.txt"});
        QCOMPARE(checker.upToDateVersion(), version);
        QCOMPARE(checker.newVersionAvailable(), newer);
    }

    void unreachableHostLeavesFieldsAlone()
    {
        // Listening and then closing gives a port that nothing listens on, so the connection is
        // refused.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        QNetworkAccessManager network;
        StdoutCapture output;
        AppVersionChecker checker(network, "1.0.0", QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        QSignalSpy checked(&checker, &AppVersionChecker::checked);
        QVERIFY(checked.wait(5000));
        QVERIFY(output.lines().value(1).startsWith("Error fetching version: "));
        QCOMPARE(checker.upToDateVersion(), QString());
    }

    void invalidAddressMakesNoRequest()
    {
        QNetworkAccessManager network;
        StdoutCapture output;
        AppVersionChecker checker(network, "1.0.0", QUrl("not an address"));
        // Exactly these two lines, and checked is never waited for: a bad URL ends the check
        // before any request.
        QCOMPARE(output.lines(), (QStringList{"Host version: 1.0.0", "Invalid URL"}));
    }

    // The split view goes with a sign-out, perhaps while a check runs: its reply still goes.
    void aCheckerGoneFirstLeavesNoReply()
    {
        CannedServer server;
        server.body = "2.0.0";
        QNetworkAccessManager network;
        StdoutCapture output;
        // Deleted at once, while its request is still running.
        delete new AppVersionChecker(network, "1.0.0", server.url());
        // The reply is a child of the network manager, so it outlives the checker until it
        // finishes.
        QCOMPARE(network.findChildren<QNetworkReply *>().size(), 1);
        QTRY_VERIFY(network.findChildren<QNetworkReply *>().isEmpty());
        // No result line appears, so the reply that finished after the checker was gone reported
        // nothing.
        QCOMPARE(output.lines(), QStringList{"Host version: 1.0.0"});
    }

    // A 200 answer whose connection closes before the declared length is a failed check, however
    // good the part that came looks.
    void answerCutShortIsNoVersion()
    {
        CannedServer server;
        server.body = "1.4.1";
        // One byte more than the 5-byte body, so the client sees the connection close before the
        // promised end.
        server.declaredLength = 6;
        QNetworkAccessManager network;
        StdoutCapture output;
        AppVersionChecker checker(network, "1.4.0", server.url());
        QSignalSpy checked(&checker, &AppVersionChecker::checked);
        QVERIFY(checked.wait(5000));
        const QStringList lines = output.lines();
        QVERIFY2(lines.value(1).startsWith("Error fetching version: "), qPrintable(lines.join('\n')));
        // Exactly two lines: the cut-short answer gives only the error, with no version line after
        // it.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(checker.upToDateVersion(), QString());
        QVERIFY(!checker.newVersionAvailable());
    }

    // A later failed check keeps what the last good one read.
    void failedCheckKeepsTheLastReading()
    {
        CannedServer server;
        server.body = "2.0.0";
        QNetworkAccessManager network;
        AppVersionChecker checker(network, "1.0.0", server.url());
        QSignalSpy checked(&checker, &AppVersionChecker::checked);
        QVERIFY(checked.wait(5000));
        QVERIFY(checker.newVersionAvailable());
        // Changed between checks; the second check is started by calling checkVersion directly.
        server.status = "500 Internal Server Error";
        checker.checkVersion();
        QVERIFY(checked.wait(5000));
        QCOMPARE(checker.upToDateVersion(), QStringLiteral("2.0.0"));
        QVERIFY(checker.newVersionAvailable());
    }
};

QTEST_MAIN(TestAppVersionChecker)
#include "tst_appversionchecker.moc"
