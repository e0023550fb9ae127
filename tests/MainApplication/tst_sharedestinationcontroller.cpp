/*
 * Tests the controller that installs the bundled share destination. Each row runs openDestination
 * with or without a confirmation alert, a present or missing destination file, an import script
 * result and scripted answers. It then checks printed lines, alerts shown and whether the import
 * script ran with the fixture's destination path.
 */
#include "ContainerFixture.h"
#include "ExpectedAlerts.h"
#include "Support/StdoutCapture.h"

#include "WorkflowExtension/Controllers/ShareDestinationController.h"

#include <QApplication>
#include <QTest>

namespace Alerts = ExpectedAlerts;

class ShareDestinationControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void openDestination_data();
    void openDestination();
};

void ShareDestinationControllerTest::openDestination_data()
{
    QTest::addColumn<bool>("showAlert");
    QTest::addColumn<bool>("resource");
    QTest::addColumn<QString>("importResult"); // see scriptResult()
    QTest::addColumn<QString>("answers");      // the alert test mode's form
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<QStringList>("lines");

    const QStringList nothing;
    // Rows with no destination file print this line and show no alert even when asked, so the file
    // check comes before any confirmation.
    const QStringList missing{"Failed to locate Quorvella.fcpxdest in bundle."};
    QTest::newRow("silent") << false << true << "ok" << "" << nothing << true << nothing;
    // A failed silent import still counts as run but shows no alert; only the asked flow reports
    // the result.
    QTest::newRow("silent, import failed") << false << true << "error:Cannot open" << "" << nothing << true << nothing;
    QTest::newRow("silent, no destination file") << false << false << "ok" << "" << nothing << false << missing;
    QTest::newRow("asked, no destination file") << true << false << "ok" << "" << nothing << false << missing;
    QTest::newRow("asked, Cancel") << true << true << "ok" << "Cancel" << QStringList{Alerts::confirmInstall} << false
                                   << nothing;
    // The confirmation's default answer cancels, so answering with Return imports nothing.
    QTest::newRow("asked, Return cancels") << true << true << "ok" << "default" << QStringList{Alerts::confirmInstall}
                                           << false << nothing;
    // An alert closed by the program's end counts as no answer, so nothing is imported.
    QTest::newRow("asked, closed unanswered by the program's end")
        << true << true << "ok" << "wait" << QStringList{Alerts::confirmInstall} << false << nothing;
    QTest::newRow("asked, Install") << true << true << "ok" << "Install"
                                    << QStringList{Alerts::confirmInstall, Alerts::installed} << true << nothing;
    // A failed import after Install shows installFailed, with or without an error message; the
    // script is still recorded as run.
    QTest::newRow("asked, Install failed") << true << true << "error:Cannot open" << "Install"
                                           << QStringList{Alerts::confirmInstall, Alerts::installFailed} << true << nothing;
    QTest::newRow("asked, Install failed without a message")
        << true << true << "error" << "Install" << QStringList{Alerts::confirmInstall, Alerts::installFailed} << true
        << nothing;
}

void ShareDestinationControllerTest::openDestination()
{
    QFETCH(bool, showAlert);
    QFETCH(bool, resource);
    QFETCH(QString, importResult);
    QFETCH(QString, answers);
    QFETCH(QStringList, alerts);
    QFETCH(bool, imported);
    QFETCH(QStringList, lines);

    ContainerFixture world;
    if (!resource)
        world.removeDestinationFile();
    world.automation.importResult = scriptResult(importResult);
    world.answerAlerts(answers);

    StdoutCapture output;
    QVERIFY(runTurn([&](QObject *turn, auto done) {
        ShareDestinationController(world.services).openDestination(showAlert, turn, done);
    }));

    QCOMPARE(output.lines(), lines);
    QCOMPARE(Alerts::describe(world.alerts.alerts()), alerts);
    // The import script runs at most once, with the fixture's destination file as its argument.
    QCOMPARE(world.automation.runs,
             imported ? QStringList{QStringLiteral("import ") + world.destinationFile()} : QStringList());
}

QTEST_MAIN(ShareDestinationControllerTest)
#include "tst_sharedestinationcontroller.moc"
