/*
 * Checks the update download end to end against one update service process started for the whole
 * case. Each test builds a fresh ContainerFixture and an AppDelegate over its services. It starts
 * a download, either through the offer alert or directly with downloadFile, and waits for the
 * first alert or reveal. It then compares the described alerts, the workspace's reveal calls, the
 * printed lines and what the Downloads folder holds. The served package bytes, fetched once in
 * initTestCase, are the expected saved content, while oldPackage marks an earlier package that
 * must be either replaced whole or left untouched.
 */
#include "ContainerFixture.h"
#include "ExpectedAlerts.h"
#include "standins/ServiceProcess.h"
#include "Support/StdoutCapture.h"

#include "MainApplication/AppDelegate.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace Alerts = ExpectedAlerts;

namespace {

// The name the package is saved under in the Downloads folder; every destination path in these
// tests is that folder plus this name.
const QString packageName = QStringLiteral("Quorvella_for_Final_Cut_Pro.dmg");
// Content of a package from an earlier download, seeded at the destination; initTestCase requires
// the served package to differ so that a replacement is visible.
const QByteArray oldPackage = "the package of an earlier version";

} // namespace

// The update offer and download against the stand-in service.
class UpdateDownloadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void offerAndDownload_data();
    void offerAndDownload();
    void reportsFailuresAndKeepsTheEarlierPackage_data();
    void reportsFailuresAndKeepsTheEarlierPackage();
    void aNewerDownloadSupersedesARunningOne();
    void replacesALinkAtTheDestinationItself_data();
    void replacesALinkAtTheDestinationItself();
    void aStalledDownloadEnds_data();
    void aStalledDownloadEnds();

private:
    // Switches whether the service offers the package, through its control endpoint; returns true
    // only when the service answers 204.
    bool offerPackage(bool available);
    // Waits for the download's outcome: an alert after the offer, or a reveal.
    static void waitForOutcome(ContainerFixture &world, qsizetype alertsBefore);

    // Started once in initTestCase and shared by every test, so a test that turns the package off
    // must turn it back on.
    StandinTesting::ServiceProcess m_service;
    // Bytes the service serves as the package: the content a successful download must leave at the
    // destination.
    QByteArray m_package;
};

void UpdateDownloadTest::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    // Points the application at the test's service before any AppDelegate is built; the variable
    // stays set for the whole process.
    qputenv("QUORVELLA_UPDATE_URL", m_service.url().toEncoded());
    // Fetches the package straight from the service, so the tests compare the saved file with what
    // was really served.
    const StandinTesting::HttpReply package = m_service.request("GET", updatePackageUrl().path());
    QCOMPARE(package.status, 200);
    m_package = package.body;
    QVERIFY(!m_package.isEmpty());
    // A package equal to oldPackage would make a replaced package and a kept one look the same.
    QVERIFY(m_package != oldPackage);
}

bool UpdateDownloadTest::offerPackage(bool available)
{
    const QJsonObject update{{QStringLiteral("packageAvailable"), available}};
    return m_service.request("POST", QStringLiteral("/_control/update"), QJsonDocument(update).toJson()).status == 204;
}

void UpdateDownloadTest::waitForOutcome(ContainerFixture &world, qsizetype alertsBefore)
{
    // Polls until an alert beyond those already counted appears or the workspace records any call;
    // offerAndDownload passes 1 because the offer is itself an alert.
    QTRY_VERIFY(world.alerts.alerts().size() > alertsBefore || !world.workspace.calls.isEmpty());
    QTest::qWait(100); // and nothing after it
}

// Each row gives the scripted alert answers, whether an earlier package is seeded, the expected
// alert descriptions, and whether the package ends up revealed and saved.
void UpdateDownloadTest::offerAndDownload_data()
{
    QTest::addColumn<QString>("answers");
    QTest::addColumn<bool>("earlierPackage");
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<bool>("revealed");
    QTest::addColumn<bool>("saved");

    // The offer's box opens ticked, so pressing Download without touching it reveals the package
    // rather than telling.
    QTest::newRow("box left ticked: revealed") << "Download" << false << QStringList{Alerts::updateOffer} << true << true;
    QTest::newRow("Return downloads") << "default" << false << QStringList{Alerts::updateOffer} << true << true;
    // Clearing the box swaps the reveal for a second alert saying the download is complete.
    QTest::newRow("box cleared: told") << "Download+clear" << false
                                       << QStringList{Alerts::updateOffer, Alerts::downloadComplete} << false << true;
    QTest::newRow("earlier package replaced") << "Download" << true << QStringList{Alerts::updateOffer} << true << true;
    // Cancel downloads nothing: the seeded earlier package must survive unchanged and nothing is
    // revealed.
    QTest::newRow("Cancel") << "Cancel" << true << QStringList{Alerts::updateOffer} << false << false;
}

void UpdateDownloadTest::offerAndDownload()
{
    QFETCH(QString, answers);
    QFETCH(bool, earlierPackage);
    QFETCH(QStringList, alerts);
    QFETCH(bool, revealed);
    QFETCH(bool, saved);

    ContainerFixture world;
    const QString destination = world.downloadsFolder() + u'/' + packageName;
    if (earlierPackage) {
        QDir().mkpath(world.downloadsFolder());
        QFile file(destination);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(oldPackage) == oldPackage.size());
    }
    world.answerAlerts(answers);
    AppDelegate delegate(world.services);

    delegate.handleDownloadUpdate({QStringLiteral("downloadUpdate"), QStringLiteral("2.3")});
    // With nothing saved there is no outcome to wait for, so a fixed 200 ms pause gives a download
    // that started anyway time to show in the checks.
    if (saved)
        waitForOutcome(world, 1);
    else
        QTest::qWait(200);

    QCOMPARE(Alerts::describe(world.alerts.alerts()), alerts);
    QCOMPARE(world.workspace.calls, revealed ? QStringList{"reveal " + destination} : QStringList());
    QFile file(destination);
    if (saved || earlierPackage) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A saved package replaces the earlier one whole; otherwise the earlier bytes must be
        // intact.
        QCOMPARE(file.readAll(), saved ? m_package : oldPackage);
    } else {
        QVERIFY(!file.exists());
    }
    // Nothing is left beside the package.
    QCOMPARE(QDir(world.downloadsFolder()).entryList(QDir::Files | QDir::Hidden),
             saved || earlierPackage ? QStringList{packageName} : QStringList());
}

void UpdateDownloadTest::reportsFailuresAndKeepsTheEarlierPackage_data()
{
    QTest::addColumn<QString>("from");        // the package's address unless given
    QTest::addColumn<bool>("packageAvailable");
    QTest::addColumn<QString>("downloads");   // "folder", "none", or "blocked" (a folder where the package goes)
    QTest::addColumn<QString>("linePattern"); // the printed line, which the alert repeats

    QTest::newRow("404") << "" << false << "folder"
                         << QStringLiteral("^Download failed with status code: 404$");
    // Port 1 on the loopback address, where the download cannot connect, drives the
    // transport-error path even though the package is available.
    QTest::newRow("unreachable host") << "http://127.0.0.1:1/apple/fcp/Quorvella_for_Final_Cut_Pro.dmg" << true
                                      << "folder"
                                      << QStringLiteral("^Download error: .+");
    QTest::newRow("no Downloads folder") << "" << true << "none"
                                         << QStringLiteral("^No file URL found\\.$");
    // A folder at the package's own path makes the final save fail after the download has arrived.
    QTest::newRow("cannot save") << "" << true << "blocked"
                                 << QStringLiteral("^Error moving file: .+");
}

void UpdateDownloadTest::reportsFailuresAndKeepsTheEarlierPackage()
{
    QFETCH(QString, from);
    QFETCH(bool, packageAvailable);
    QFETCH(QString, downloads);
    QFETCH(QString, linePattern);

    ContainerFixture world;
    const QString destination = world.downloadsFolder() + u'/' + packageName;
    const bool blocked = downloads == QLatin1String("blocked");
    if (blocked) {
        // Here the destination is a directory, so no earlier package file is seeded.
        QVERIFY(QDir().mkpath(destination));
    } else {
        QDir().mkpath(world.downloadsFolder());
        QFile file(destination);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(oldPackage) == oldPackage.size());
    }
    if (downloads == QLatin1String("none"))
        world.services.downloadsFolder.clear();
    // In the "none" row the delegate is built from services whose Downloads folder was cleared.
    AppDelegate delegate(world.services);

    // With the package turned off, the service answers the package request with 404, as the row's
    // expected line shows.
    QVERIFY(offerPackage(packageAvailable));

    // Capture starts after the setup, so the single expected line is the download's own.
    StdoutCapture output;
    // Calls downloadFile directly and skips the offer, so waitForOutcome counts from zero alerts.
    delegate.downloadFile(from.isEmpty() ? updatePackageUrl() : QUrl(from), true, QStringLiteral("2.3"));
    waitForOutcome(world, 0);
    const QStringList lines = output.lines();
    // Turns the package back on before any check, because a failing QCOMPARE returns at once and
    // would leave the shared service without it for later tests.
    QVERIFY(offerPackage(true));

    QCOMPARE(lines.size(), 1);
    QVERIFY2(QRegularExpression(linePattern).match(lines.first()).hasMatch(), qPrintable(lines.first()));
    // The failure alert repeats the printed line word for word.
    QCOMPARE(Alerts::describe(world.alerts.alerts()), QStringList{Alerts::downloadFailed(lines.first())});
    QVERIFY(world.workspace.calls.isEmpty());
    // The earlier package stays as it was, and nothing is left beside it.
    const QStringList files = QDir(world.downloadsFolder()).entryList(QDir::Files | QDir::Hidden);
    // QDir::Files leaves out the blocking folder, so that row lists nothing.
    QCOMPARE(files, blocked ? QStringList() : QStringList{packageName});
    if (!blocked) {
        QFile file(destination);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), oldPackage);
    }
}

// Two downloads of the same package start back to back. The single download-complete alert and the
// absence of a reveal show that only the second call, whose flag is false, reports. The 100 ms
// after the outcome gives the first download time to add an alert or reveal if it still finished.
void UpdateDownloadTest::aNewerDownloadSupersedesARunningOne()
{
    ContainerFixture world;
    AppDelegate delegate(world.services);

    delegate.downloadFile(updatePackageUrl(), true, QStringLiteral("2.3"));
    delegate.downloadFile(updatePackageUrl(), false, QStringLiteral("2.3"));
    waitForOutcome(world, 0);

    QCOMPARE(Alerts::describe(world.alerts.alerts()), QStringList{Alerts::downloadComplete});
    QVERIFY(world.workspace.calls.isEmpty());
    QFile file(world.downloadsFolder() + u'/' + packageName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), m_package);
    QCOMPARE(QDir(world.downloadsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{packageName});
}

void UpdateDownloadTest::replacesALinkAtTheDestinationItself_data()
{
    QTest::addColumn<QString>("target"); // what the link at the destination points to, outside Downloads
    QTest::newRow("a file") << "file";
    QTest::newRow("nothing") << "nothing";
    QTest::newRow("a folder") << "folder";
}

// The package takes the link's place; what the link pointed to is left as it was.
void UpdateDownloadTest::replacesALinkAtTheDestinationItself()
{
    QFETCH(QString, target);
    ContainerFixture world;
    // The link's target lives in a temporary folder outside Downloads, so anything written through
    // the link would show up there.
    QTemporaryDir outside;
    const QString pointedTo = outside.filePath(QStringLiteral("precious"));
    const QByteArray precious = "not the package";
    if (target == QLatin1String("file")) {
        QFile file(pointedTo);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(precious) == precious.size());
    } else if (target == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(pointedTo));
    }
    const QString destination = world.downloadsFolder() + u'/' + packageName;
    QVERIFY(QDir().mkpath(world.downloadsFolder()));
    // Puts a symbolic link at the destination; in the "nothing" row the link dangles.
    QVERIFY(QFile::link(pointedTo, destination));
    AppDelegate delegate(world.services);

    delegate.downloadFile(updatePackageUrl(), true, QStringLiteral("2.3"));
    waitForOutcome(world, 0);

    QVERIFY2(world.alerts.alerts().isEmpty(), qPrintable(Alerts::describe(world.alerts.alerts()).join(u'\n')));
    QCOMPARE(world.workspace.calls, QStringList{"reveal " + destination});
    // The destination is now a regular file, not the link written through.
    QVERIFY(!QFileInfo(destination).isSymLink());
    QFile package(destination);
    QVERIFY(package.open(QIODevice::ReadOnly));
    QCOMPARE(package.readAll(), m_package);
    QCOMPARE(QDir(world.downloadsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{packageName});
    const QFileInfo left(pointedTo);
    if (target == QLatin1String("file")) {
        QFile file(pointedTo);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), precious);
    } else if (target == QLatin1String("folder")) {
        QVERIFY(left.isDir());
        // The folder the link pointed to receives no file from the download.
        QVERIFY(QDir(pointedTo).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    } else {
        // The dangling link's target must not have been created by writing through the link.
        QVERIFY(!left.exists());
    }
}

void UpdateDownloadTest::aStalledDownloadEnds_data()
{
    QTest::addColumn<QByteArray>("answer"); // all the server sends before it goes quiet
    QTest::newRow("no answer") << QByteArray();
    // The headers promise 100000 bytes but only ten follow, so the transfer stalls mid-body.
    QTest::newRow("stops mid-package") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\npart of it");
}

// A server that goes quiet ends the download on the transport failure's path, leaving the earlier
// package alone and nothing beside it.
void UpdateDownloadTest::aStalledDownloadEnds()
{
    QFETCH(QByteArray, answer);
    // A loopback server on a free port that sends the row's bytes to each new connection and never
    // closes it.
    QTcpServer quiet;
    QVERIFY(quiet.listen(QHostAddress::LocalHost));
    connect(&quiet, &QTcpServer::newConnection, &quiet, [&] {
        while (QTcpSocket *connection = quiet.nextPendingConnection())
            connection->write(answer);
    });
    ContainerFixture world;
    const QString destination = world.downloadsFolder() + u'/' + packageName;
    QVERIFY(QDir().mkpath(world.downloadsFolder()));
    QFile earlier(destination);
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write(oldPackage) == oldPackage.size());
    // Closed so that the same QFile can be reopened for reading at the end.
    earlier.close();
    // A 300 ms stall limit, which is the 0.3 seconds in the expected line; it is unset right after
    // the download starts, so no later test inherits it.
    qputenv("QUORVELLA_UPDATE_STALL_LIMIT_MS", "300");
    AppDelegate delegate(world.services);

    StdoutCapture output;
    const QUrl from(QStringLiteral("http://127.0.0.1:%1/apple/fcp/%2").arg(quiet.serverPort()).arg(packageName));
    delegate.downloadFile(from, true, QStringLiteral("2.3"));
    qunsetenv("QUORVELLA_UPDATE_STALL_LIMIT_MS");
    waitForOutcome(world, 0);
    const QStringList lines = output.lines();

    // Both rows give exactly this one line, on the transport error's path.
    QCOMPARE(lines, QStringList{"Download error: Nothing arrived for 0.3 seconds."});
    QCOMPARE(Alerts::describe(world.alerts.alerts()), QStringList{Alerts::downloadFailed(lines.first())});
    QVERIFY(world.workspace.calls.isEmpty());
    QCOMPARE(QDir(world.downloadsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{packageName});
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), oldPackage);
}

QTEST_MAIN(UpdateDownloadTest)
#include "tst_updatedownload.moc"
