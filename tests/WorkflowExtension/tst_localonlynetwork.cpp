// The extension engine's network: remote addresses fail without a connection; the module's own
// files still load.
#include "WorkflowExtension/Extensions/LocalOnlyNetwork.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

class TestLocalOnlyNetwork : public QObject
{
    Q_OBJECT

private slots:
    void remoteAddressesNeverConnect_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("http") << "http";
        QTest::newRow("https") << "https";
        QTest::newRow("ftp") << "ftp";
    }

    // The server never answers: a request that reached it could not finish.
    void remoteAddressesNeverConnect()
    {
        QFETCH(QString, scheme);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        LocalOnlyNetworkAccessManagerFactory factory;
        std::unique_ptr<QNetworkAccessManager> network(factory.create(nullptr));

        std::unique_ptr<QNetworkReply> reply(
            network->get(QNetworkRequest(QUrl(scheme + QStringLiteral("://127.0.0.1:%1/x.png").arg(server.serverPort())))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait());
        QCOMPARE(reply->error(), QNetworkReply::ProtocolUnknownError);
        QVERIFY(!server.hasPendingConnections());
    }

    void moduleFilesLoad()
    {
        LocalOnlyNetworkAccessManagerFactory factory;
        std::unique_ptr<QNetworkAccessManager> network(factory.create(nullptr));
        std::unique_ptr<QNetworkReply> reply(
            network->get(QNetworkRequest(QUrl(QStringLiteral("qrc:/qt/qml/Quorvella/Extension/qmldir")))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QVERIFY(reply->readAll().startsWith("module Quorvella.Extension"));
    }
};

QTEST_GUILESS_MAIN(TestLocalOnlyNetwork)
#include "tst_localonlynetwork.moc"
