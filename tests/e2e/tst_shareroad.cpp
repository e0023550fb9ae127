// The whole export road with real processes on a private bus and a real keychain: the extension asks
// for the export dialog, the container picks the suite's share destination in the stand-in editor,
// the editor starts the export program, makes an asset there, reads it, renders the movie into the
// asset's location and hands the files over; the export program uploads the movie to the stand-in
// service and hands the uploaded file to the web application's create page.
#include "Support/ExportRoad.h"
#include "Support/StandinHost.h"
#include "standins/ServiceProcess.h"

#include "Platform/Deployment.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/SecretServiceKeychain.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <csignal>

namespace {

void post(const QString &name, const std::optional<QString> &object = std::nullopt)
{
    Platform::DistributedNotificationCenter::defaultCenter().post(name, object);
}

// Ends a program that owns `busName`, however it was started.
void endProgram(const QString &busName)
{
    QTRY_VERIFY_WITH_TIMEOUT(!BusProgram::isOwned(busName), 10000);
    if (BusProgram::isOwned(busName)) {
        const uint pid = QDBusConnection::sessionBus().interface()->servicePid(busName).value();
        ::kill(pid_t(pid), SIGKILL); // never leave it behind the bus
    }
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class ShareRoadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void exportsFromTheDialogRequestToTheCreatePage();

private:
    QTemporaryDir m_home;
    StandinTesting::ServiceProcess m_service;
    std::unique_ptr<StandinHost> m_host;
    std::unique_ptr<BusProgram> m_container;
    QString m_browser;
};

void ShareRoadTest::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));

    // Every process here inherits these: the stand-in service, private settings, the suite's
    // programs from the build, and a browser that only writes down the address it is given.
    m_browser = m_home.filePath("bin");
    QVERIFY(QDir(m_home.path()).mkpath("bin"));
    QVERIFY(installRecordingBrowser(m_browser));
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
    qputenv("QUORVELLA_SERVICE_URL", m_service.url().toEncoded());
    qputenv("QUORVELLA_WEB_APP_URL", m_service.url().toEncoded());
    qputenv("QUORVELLA_ERROR_REPORT_URL", m_service.url().toEncoded() + "/error-reports");
    qputenv("QUORVELLA_APPLICATION_PATH", (QFileInfo(QStringLiteral(CONTAINER_PATH)).absolutePath() + u':'
                                           + QFileInfo(QStringLiteral(EXPORT_PATH)).absolutePath()).toUtf8());
    qputenv("QUORVELLA_ALERT_TEST_ANSWERS", "default");

    // The signed-in session, where the extension leaves it.
    {
        Platform::SecretServiceKeychain keychain(Platform::Deployment::keychainAccessGroup());
        keychain.writeData(m_service.sessionJson(), Platform::Deployment::keychainKey());
        Platform::SecretServiceKeychain::waitForPendingJobs();
        QCOMPARE(keychain.readData(Platform::Deployment::keychainKey()).outcome, Platform::KeychainRead::Outcome::found);
    }

    m_host = std::make_unique<StandinHost>();
    QVERIFY2(m_host->start(), qPrintable(m_host->output()));
    m_container = std::make_unique<BusProgram>(QStringLiteral(CONTAINER_PATH), Platform::Deployment::suiteIdentifier());
    QVERIFY2(m_container->start(), qPrintable(m_container->output()));
}

void ShareRoadTest::cleanupTestCase()
{
    post(QStringLiteral("extensionWillClose"));
    endProgram(Platform::Deployment::exportIdentifier());
    if (m_container)
        m_container->waitForExit();
}

void ShareRoadTest::exportsFromTheDialogRequestToTheCreatePage()
{
    post(QStringLiteral("openExportDialog"), QStringLiteral("proof-7"));

    // The editor's half: make, read, render, hand over.
    QTRY_VERIFY2_WITH_TIMEOUT(m_host->output().contains("standin-host: handed the export to Quorvella Export"),
                              qPrintable(m_host->output()), 30000);
    const QString host = m_host->output();
    QVERIFY2(!host.contains("Error: standin-host share"), qPrintable(host));
    QVERIFY(host.contains("standin-host: sharing Launch teaser edit\n"));
    // The export program was started by the editor and shares its output: its make command ran.
    QVERIFY(host.contains("[Quorvella] INFO - MakeCommand performDefaultImplementation\n"));
    QVERIFY(host.contains("[Quorvella] INFO - classes match\n"));
    QVERIFY(QRegularExpression("standin-host: export asset made: SSO-\\d+-\\d+\n").match(host).hasMatch());
    QVERIFY(host.contains("standin-host: export asset libraryInfo: (null)\n"));
    QVERIFY(host.contains("standin-host: export asset dataOptions: { quality = standard; }\n"));
    const QRegularExpressionMatch metadata = QRegularExpression(
        "standin-host: export asset metadata: \\{ com\\.apple\\.proapps\\.share\\.id = [0-9A-F-]{36}; "
        "com\\.quorvella\\.fcp\\.asset\\.managedAsset = 1; \\}\n").match(host);
    QVERIFY2(metadata.hasMatch(), qPrintable(host));
    const QRegularExpressionMatch location = QRegularExpression(
        "standin-host: export asset locationInfo: \\{ basename = Launch teaser edit; folder = (file://[^;]+); "
        "hasDescription = 1; hasMedia = 1; \\}\n").match(host);
    QVERIFY2(location.hasMatch(), qPrintable(host));
    // The export program renders into its own folder, never into the working directory it was started in.
    const QString folder = QUrl(location.captured(1)).toLocalFile();
    QVERIFY2(folder.endsWith("/com.quorvella.fcp.export/Exports/"), qPrintable(folder));
    QVERIFY(QFileInfo(folder + "Launch teaser edit.mov").size() > 0);
    QVERIFY(readAll(folder + "Launch teaser edit.fcpxml").contains("<project name=\"Launch teaser edit\""));

    // The export program's half: the upload reaches the service and the create page is opened.
    QTRY_VERIFY_WITH_TIMEOUT(!openedAddresses(m_browser).isEmpty(), 30000);
    const QStringList opened = openedAddresses(m_browser);
    QCOMPARE(opened.size(), 1);
    const QUrl createPage(opened.first());
    QCOMPARE(createPage.adjusted(QUrl::RemoveQuery), QUrl(m_service.url().toString() + "/create/cep"));
    const QUrlQuery query(createPage);
    QCOMPARE(query.queryItemValue("previous_proof_id"), QStringLiteral("proof-7"));
    const QString fileId = query.queryItemValue("file_id");
    QVERIFY(!fileId.isEmpty());
    const StandinTesting::HttpReply details = m_service.request("GET", "/api/files/" + fileId, {}, m_service.token());
    QCOMPARE(details.status, 200);
    QCOMPARE(QJsonDocument::fromJson(details.body).object().value("name").toString(), QStringLiteral("Launch teaser edit.mov"));
    const StandinTesting::HttpReply content = m_service.request("GET", "/api/files/" + fileId + "/content", {}, m_service.token());
    QCOMPARE(content.body.size(), QFileInfo(folder + "Launch teaser edit.mov").size());

    // The export program keeps running after its upload, until the extension closes.
    QVERIFY(BusProgram::isOwned(Platform::Deployment::exportIdentifier()));
}

QTEST_MAIN(ShareRoadTest)
#include "tst_shareroad.moc"
