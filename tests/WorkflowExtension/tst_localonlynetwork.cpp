// The extension engine's network: remote and local addresses fail without a connection or an open
// file; the module's own resources still load.
#include "WorkflowExtension/Extensions/LocalOnlyNetwork.h"

#include "Support/WatchedFiles.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// Each slot builds its own factory and manager, so no request state carries from one test to the
// next; the manager has no parent and is owned by a unique_ptr.
class TestLocalOnlyNetwork : public QObject
{
    Q_OBJECT

private slots:
    // Each row runs remoteAddressesNeverConnect once with its scheme.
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
        // wait() returns false if finished does not come within its default timeout, so the test
        // fails instead of hanging.
        QVERIFY(finished.wait());
        QCOMPARE(reply->error(), QNetworkReply::ProtocolUnknownError);
        // No pending connection shows the manager never opened a socket to the server, not just
        // that the reply failed.
        QVERIFY(!server.hasPendingConnections());
    }

    // A view's request for a local file (an XMLHttpRequest, say) reads nothing: the engine reads its
    // own files itself, behind its gate.
    void localFilesNeverOpen()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The pipe and the picture are each watched for opens, and takeOpens at the end must
        // report zero for both.
        WatchedPipe pipe(folder.filePath(QStringLiteral("pipe")));
        QVERIFY(pipe.isMade());
        QFile picture(folder.filePath(QStringLiteral("picture.png")));
        // The file must hold bytes, so an empty readAll below means nothing was read, not that the
        // file was empty.
        QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write("not really a picture") > 0);
        picture.close();
        // Created after the write and close, so the watch starts after the test's own open.
        OpenWatch pictureOpens(picture.fileName());
        LocalOnlyNetworkAccessManagerFactory factory;
        std::unique_ptr<QNetworkAccessManager> network(factory.create(nullptr));

        // Both local addresses go through one manager, and each must fail with the same error as a
        // remote scheme.
        for (const QUrl &url : {pipe.url(), QUrl::fromLocalFile(picture.fileName())}) {
            std::unique_ptr<QNetworkReply> reply(network->get(QNetworkRequest(url)));
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            QVERIFY(finished.wait());
            QCOMPARE(reply->error(), QNetworkReply::ProtocolUnknownError);
            QVERIFY(reply->readAll().isEmpty());
        }
        QCOMPARE(pipe.takeOpens(), 0);
        QCOMPARE(pictureOpens.takeOpens(), 0);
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

// The GUI-less main runs a QCoreApplication, which is enough for the network requests and signal
// spies without any window.
QTEST_GUILESS_MAIN(TestLocalOnlyNetwork)
#include "tst_localonlynetwork.moc"
