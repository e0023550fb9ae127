// The QML engine of the panel as the editor gets it: the built plug-in loaded from its folder, its
// principal controller made in a window of this process, pointed at the stand-in service. What the
// controller's Qt Quick widget may load is tried through that widget's own engine: local files
// outside its folders (a named pipe, a user's picture) fail without being opened and remote
// addresses without a connection, while its module's resources and its thumbnails still load.
#include "Support/BusProgram.h"
#include "Support/SuiteOnService.h"
#include "Support/WatchedFiles.h"
#include "standins/ServiceProcess.h"

#include "Platform/Deployment.h"
#include "Platform/ProExtension/ProExtension.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

class PanelEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        pointSuiteAtService(m_service.url(), QStringLiteral(CONTAINER_PATH), &m_configuration);
        QVERIFY(m_folder.isValid());
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        m_picture = m_folder.filePath(QStringLiteral("picture.png"));
        QVERIFY(picture.save(m_picture));
        // The thumbnails' folder: the caches folder the controller names for this process.
        const QString caches = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY(QDir().mkpath(caches));
        m_thumbnail = QDir(caches).filePath(QStringLiteral("tst_panelengine-thumbnail.png"));
        QVERIFY(picture.save(m_thumbnail));
        m_pipe = std::make_unique<WatchedPipe>(m_folder.filePath(QStringLiteral("pipe.png")));
        QVERIFY(m_pipe->isMade());

        const auto [handler, principal] = ProExtension::loadExtension(QStringLiteral(EXTENSIONS_DIR));
        QVERIFY2(handler, "no extension in " EXTENSIONS_DIR);
        m_editor = std::make_unique<QWidget>();
        m_editor->resize(800, 720);
        auto *layout = new QVBoxLayout(m_editor.get());
        QWidget *panel = handler->createPrincipalViewController(principal, m_editor.get());
        QVERIFY(panel);
        layout->addWidget(panel);
        m_editor->show();
        m_quick = panel->findChild<QQuickWidget *>();
        QVERIFY(m_quick);
        QTRY_VERIFY(m_quick->rootObject());
        // The engine that made the panel's root view.
        QCOMPARE(qmlEngine(m_quick->rootObject()), m_quick->engine());
    }

    void cleanupTestCase()
    {
        // Released as the editor releases it: the container it started goes too.
        m_editor.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!BusProgram::isOwned(Platform::Deployment::suiteIdentifier()), 10000);
        if (m_pipe)
            m_pipe->stop();
    }

    void loadsOnlyItsOwnFiles_data()
    {
        QTest::addColumn<QString>("source"); // "remote": the loopback server's address
        QTest::addColumn<bool>("loads");
        QTest::newRow("module's icon") << "qrc:/qt/qml/Quorvella/Extension/Resources/icons/checkmark.svg" << true;
        QTest::newRow("thumbnail") << QUrl::fromLocalFile(m_thumbnail).toString() << true;
        QTest::newRow("named pipe") << m_pipe->url().toString() << false;
        QTest::newRow("user's picture") << QUrl::fromLocalFile(m_picture).toString() << false;
        QTest::newRow("remote address") << "remote" << false;
    }

    void loadsOnlyItsOwnFiles()
    {
        QFETCH(QString, source);
        QFETCH(bool, loads);
        QTcpServer server; // never answers: a request that reached it could not finish
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        if (source == "remote")
            source = QStringLiteral("http://127.0.0.1:%1/x.png").arg(server.serverPort());
        OpenWatch pictureOpens(m_picture);
        QVERIFY(pictureOpens.isWatching());

        QQmlComponent component(m_quick->engine());
        component.setData("import QtQuick\nImage {}", QUrl(QStringLiteral("qrc:/tst_panelengine/Probe.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> image(component.create());
        QVERIFY(image);
        image->setProperty("source", QUrl(source));
        QTRY_VERIFY(image->property("status").toInt() != 2); // no longer Loading
        QCOMPARE(image->property("status").toInt(), loads ? 1 : 3); // Ready or Error
        QCOMPARE(m_pipe->takeOpens(), 0);
        QCOMPARE(pictureOpens.takeOpens(), 0);
        QVERIFY(!server.hasPendingConnections());
    }

private:
    StandinTesting::ServiceProcess m_service;
    QTemporaryDir m_configuration;
    QTemporaryDir m_folder;
    QString m_picture;
    QString m_thumbnail;
    std::unique_ptr<WatchedPipe> m_pipe;
    std::unique_ptr<QWidget> m_editor;
    QQuickWidget *m_quick = nullptr;
};

int main(int argc, char *argv[])
{
    // Before the application object, as the editor does.
    QtWebEngineQuick::initialize();
    QApplication app(argc, argv);
    PanelEngineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_panelengine.moc"
