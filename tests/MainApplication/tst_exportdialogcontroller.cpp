/*
 * Tests the controller that opens the export dialog. Each row sets up a ContainerFixture with a
 * trust flag, script results, scripted alert answers and a stored previous proof id of "old". It
 * then calls openDialog inside runTurn. StepLog puts alerts and writes of the app group's key into
 * the same list as the scripts run, so one comparison checks the order of every step. The rows
 * also compare printed lines, the alerts shown, the final key and the workspace calls.
 */
#include "ContainerFixture.h"
#include "ExpectedAlerts.h"
#include "Support/StdoutCapture.h"

#include "WorkflowExtension/Controllers/ExportDialogController.h"

#include <QApplication>
#include <QTest>

namespace Alerts = ExpectedAlerts;

namespace {

// Serves two purposes: it marks "no proof id" in the data columns, and keyState returns it when
// the key is absent, so "new proof removes the key" expects none as the key.
const QString none = QStringLiteral("<none>");
const QString check = QStringLiteral("check Quorvella…");
const QString import = QStringLiteral("import <file>");
const QString pick = QStringLiteral("pick Quorvella…");
// Expected in workspace.calls only when the user answers the accessibility alert with "Open System
// Preferences".
const QString accessibilityPage =
    QStringLiteral("open x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");

const QString alert = QStringLiteral("alert");
// Matches the text StepLog appends ("write " plus the key) when previousProofId changes in the app
// group's store.
const QString keyWrite = QStringLiteral("write previousProofId");

// The "=" prefix tells an empty stored id ("=") apart from a missing key (none), which the "empty
// proof id is kept as empty text" row depends on.
QString keyState(const Platform::SettingsStore &store)
{
    const QVariant value = store.value(QStringLiteral("previousProofId"));
    return value.isValid() ? u'=' + value.toString() : none;
}

// Notes each alert shown and each write of the app group's store among the scripts run, so that one
// list gives the order of every step.
class StepLog final : public Platform::AlertPresenter
{
public:
    // Registers itself as the process presenter, so every alert passes through present. The
    // connection's context is m_receiver, so the lambda capturing this stops firing when the log
    // is destroyed. Every changed key is logged, not just previousProofId.
    explicit StepLog(ContainerFixture &world) : m_world(world)
    {
        Platform::AlertPresenter::setProcessPresenter(this);
        QObject::connect(&world.appGroupDefaults, &Platform::SettingsStore::valueChanged, &m_receiver,
                         [this](const QString &key) { m_world.automation.runs.append("write " + key); });
    }

    // Logs "alert" before handing the alert to the fixture, so the entry marks where the alert
    // fell among scripts and writes; the fixture's scripted answer is returned unchanged.
    Platform::AlertAnswer present(const Platform::Alert &shown) override
    {
        m_world.automation.runs.append(alert);
        return m_world.alerts.present(shown);
    }

private:
    ContainerFixture &m_world;
    // Context object for the valueChanged connection; it has the same lifetime as the log.
    QObject m_receiver;
};

} // namespace

class ExportDialogControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void openDialog_data();
    void openDialog();
    void tickingTheNoticeBoxSuppressesItFromThenOn();
    void aRecordThatCannotBeSavedOpensNoDialog_data();
    void aRecordThatCannotBeSavedOpensNoDialog();
};

// Columns describe the world before the call and what must be seen after it; answers are consumed
// one per alert in order.
void ExportDialogControllerTest::openDialog_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("resource");
    QTest::addColumn<bool>("suppressed");
    QTest::addColumn<QString>("proofId");      // <none> for none
    QTest::addColumn<QString>("checkResult");  // see scriptResult()
    QTest::addColumn<QString>("importResult");
    QTest::addColumn<QString>("pickResult");
    QTest::addColumn<QString>("answers");      // the alert test mode's form
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<QStringList>("steps");    // scripts run, alerts and writes of the key, in order
    QTest::addColumn<QString>("key");          // "previousProofId" afterwards; it was "old"
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("lines");

    const QStringList nothing;
    // When the process is not trusted, the accessibility alert is the only step: no check script
    // runs and the key keeps "old".
    QTest::newRow("not trusted, Cancel")
        << false << true << false << "p1" << "ok" << "ok" << "ok" << "Cancel"
        << QStringList{Alerts::accessibility} << QStringList{alert} << "=old" << nothing << nothing;
    QTest::newRow("not trusted, Open System Preferences")
        << false << true << false << "p1" << "ok" << "ok" << "ok" << "Open System Preferences"
        << QStringList{Alerts::accessibility} << QStringList{alert} << "=old" << QStringList{accessibilityPage}
        << nothing;
    // Trusted with exactly one destination: check, then the notice, then the key write, then the
    // pick script, so the key is stored before the dialog is opened.
    QTest::newRow("one destination")
        << true << true << false << "p1" << "ok" << "ok" << "ok" << ""
        << QStringList{Alerts::notice} << QStringList{check, alert, keyWrite, pick} << "=p1" << nothing << nothing;
    // Suppression in the standard store skips the notice, leaving the same steps minus one alert.
    QTest::newRow("one destination, notice suppressed")
        << true << true << true << "p1" << "ok" << "ok" << "ok" << ""
        << nothing << QStringList{check, keyWrite, pick} << "=p1" << nothing << nothing;
    // Without a proof id the key is removed rather than left as "old", so keyState returns none.
    QTest::newRow("new proof removes the key")
        << true << true << false << none << "ok" << "ok" << "ok" << ""
        << QStringList{Alerts::notice} << QStringList{check, alert, keyWrite, pick} << none << nothing << nothing;
    QTest::newRow("empty proof id is kept as empty text")
        << true << true << true << "" << "ok" << "ok" << "ok" << ""
        << nothing << QStringList{check, keyWrite, pick} << "=" << nothing << nothing;
    QTest::newRow("none, import ok")
        << true << true << false << "p1" << "error:No share destination" << "ok" << "ok" << ""
        << QStringList{Alerts::missingDestination, Alerts::installed, Alerts::notice}
        << QStringList{check, alert, import, alert, alert, keyWrite, pick} << "=p1" << nothing << nothing;
    // A failed import still goes on to the notice and the pick. The pick's own error text (with
    // underscores) then adds the destinationMissing alert after the pick.
    QTest::newRow("none, import failed, still missing")
        << true << true << false << "p1" << "error:No share destination" << "error:Cannot open" << "error:No_Share_Destination" << ""
        << QStringList{Alerts::missingDestination, Alerts::installFailed, Alerts::notice, Alerts::destinationMissing}
        << QStringList{check, alert, import, alert, alert, keyWrite, pick, alert} << "=p1" << nothing << nothing;
    // With no destination file in the bundle, the run stops after the check: one printed line, no
    // alert, key unchanged.
    QTest::newRow("none, no destination file")
        << true << false << false << "p1" << "error:No share destination" << "ok" << "ok" << ""
        << nothing << QStringList{check} << "=old" << nothing
        << QStringList{"Failed to locate Quorvella.fcpxdest in bundle to install Quorvella destination."};
    // The exact message "Multiple" gets its own alert and stops before any write.
    QTest::newRow("several")
        << true << true << false << "p1" << "error:Multiple" << "ok" << "ok" << ""
        << QStringList{Alerts::multiple} << QStringList{check, alert} << "=old" << nothing << nothing;
    QTest::newRow("check error with a message")
        << true << true << false << "p1" << "error:System Events got an error: no window" << "ok" << "ok" << ""
        << QStringList{Alerts::checkError("System Events got an error: no window")} << QStringList{check, alert}
        << "=old" << nothing << nothing;
    // The editor's words may quote a file name: shown on one line, as they would be printed.
    QTest::newRow("check error with a line break and an escape")
        << true << true << false << "p1" << "error:no window\n\x1B[2J\u202Egnp.exe" << "ok" << "ok" << ""
        << QStringList{Alerts::checkError("no window\\n\\x1B[2J\\u202Egnp.exe")} << QStringList{check, alert}
        << "=old" << nothing << nothing;
    // Lowercase "multiple" is not matched, so it falls through to the generic check error alert.
    QTest::newRow("check messages are compared exactly")
        << true << true << false << "p1" << "error:multiple" << "ok" << "ok" << ""
        << QStringList{Alerts::checkError("multiple")} << QStringList{check, alert} << "=old" << nothing << nothing;
    // A bare "error" with no text is shown as "Unknown error".
    QTest::newRow("check error without a message")
        << true << true << false << "p1" << "error" << "ok" << "ok" << ""
        << QStringList{Alerts::checkError("Unknown error")} << QStringList{check, alert} << "=old" << nothing
        << nothing;
    // The pick's Not_Exportable error becomes the notExportable alert, shown after the key has
    // already been written.
    QTest::newRow("present, not enabled")
        << true << true << false << "p1" << "ok" << "ok" << "error:Not_Exportable" << ""
        << QStringList{Alerts::notice, Alerts::notExportable} << QStringList{check, alert, keyWrite, pick, alert}
        << "=p1" << nothing << nothing;
    // Suppressed rows leave out the notice, so the export error alert is the only one and comes
    // after the pick.
    QTest::newRow("export error with a message")
        << true << true << true << "p1" << "ok" << "ok" << "error:Final Cut Pro got an error" << ""
        << QStringList{Alerts::exportError("Final Cut Pro got an error")} << QStringList{check, keyWrite, pick, alert}
        << "=p1" << nothing << nothing;
    QTest::newRow("export error with a line break and an escape")
        << true << true << true << "p1" << "ok" << "ok" << "error:got an error\n\x1B[2J" << ""
        << QStringList{Alerts::exportError("got an error\\n\\x1B[2J")} << QStringList{check, keyWrite, pick, alert}
        << "=p1" << nothing << nothing;
    // The program's end closed an alert ("wait"): that is no answer, and nothing after it runs.
    QTest::newRow("notice closed unanswered")
        << true << true << false << "p1" << "ok" << "ok" << "ok" << "wait"
        << QStringList{Alerts::notice} << QStringList{check, alert} << "=old" << nothing << nothing;
    // Closing the missing-destination alert unanswered stops before the import, so the key stays
    // "old".
    QTest::newRow("none, missing-destination notice closed unanswered")
        << true << true << false << "p1" << "error:No share destination" << "ok" << "ok" << "wait"
        << QStringList{Alerts::missingDestination} << QStringList{check, alert} << "=old" << nothing << nothing;
    // "default|wait" answers the missing-destination alert with its default, which runs the
    // import, and leaves the installed alert unanswered, so nothing after it runs.
    QTest::newRow("none, installed alert closed unanswered")
        << true << true << false << "p1" << "error:No share destination" << "ok" << "ok" << "default|wait"
        << QStringList{Alerts::missingDestination, Alerts::installed} << QStringList{check, alert, import, alert}
        << "=old" << nothing << nothing;
    QTest::newRow("export error without a message")
        << true << true << true << "p1" << "ok" << "ok" << "error" << ""
        << QStringList{Alerts::exportError("Unknown error")} << QStringList{check, keyWrite, pick, alert} << "=p1"
        << nothing << nothing;
}

// Fetches one row, builds the fixture from it, runs openDialog once and compares every observable
// effect.
void ExportDialogControllerTest::openDialog()
{
    QFETCH(bool, trusted);
    QFETCH(bool, resource);
    QFETCH(bool, suppressed);
    QFETCH(QString, proofId);
    QFETCH(QString, checkResult);
    QFETCH(QString, importResult);
    QFETCH(QString, pickResult);
    QFETCH(QString, answers);
    QFETCH(QStringList, alerts);
    QFETCH(QStringList, steps);
    QFETCH(QString, key);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, lines);

    ContainerFixture world;
    world.trust.trusted = trusted;
    if (!resource)
        world.removeDestinationFile();
    if (suppressed)
        world.standardDefaults.setValue(QStringLiteral("UploadAlertSuppression"), true);
    // This write and the suppression write happen before StepLog exists, so neither appears in the
    // steps.
    world.appGroupDefaults.setValue(QStringLiteral("previousProofId"), QStringLiteral("old"));
    world.automation.checkResult = scriptResult(checkResult);
    world.automation.importResult = scriptResult(importResult);
    world.automation.pickResult = scriptResult(pickResult);
    world.answerAlerts(answers);
    const StepLog log(world);

    StdoutCapture output;
    // runTurn passes a turn object and a completion callback; the temporary controller is only
    // used for this one call.
    QVERIFY(runTurn([&](QObject *turn, auto done) {
        ExportDialogController(world.services)
            .openDialog(proofId == none ? std::nullopt : std::optional<QString>(proofId), turn, done);
    }));

    QCOMPARE(output.lines(), lines);
    QCOMPARE(Alerts::describe(world.alerts.alerts()), alerts);
    QCOMPARE(world.automation.runs, steps.replaceInStrings("<file>", world.destinationFile()));
    QCOMPARE(keyState(world.appGroupDefaults), key);
    QCOMPARE(world.workspace.calls, opened);
    // Every row, trusted or not, expects exactly one trust query, made with true.
    QCOMPARE(world.trust.prompts, QList<bool>{true});
}

// The first open answers the notice with its default and ticks the suppression box; the second
// open shows no notice. Without StepLog, runs lists only scripts: check and pick for each proof
// id. The key ends as "=p2", the id from the second call.
void ExportDialogControllerTest::tickingTheNoticeBoxSuppressesItFromThenOn()
{
    ContainerFixture world;
    world.answerAlerts(QStringLiteral("default+suppress"));
    const ExportDialogController controller(world.services);

    for (const QString &proofId : {QStringLiteral("p1"), QStringLiteral("p2")})
        QVERIFY(runTurn([&](QObject *turn, auto done) { controller.openDialog(proofId, turn, done); }));

    QCOMPARE(Alerts::describe(world.alerts.alerts()), QStringList{Alerts::notice});
    QVERIFY(world.standardDefaults.value(QStringLiteral("UploadAlertSuppression")).toBool());
    QCOMPARE(keyState(world.appGroupDefaults), QStringLiteral("=p2"));
    QCOMPARE(world.automation.runs, QStringList({check, pick, check, pick}));
}

void ExportDialogControllerTest::aRecordThatCannotBeSavedOpensNoDialog_data()
{
    QTest::addColumn<QString>("proofId"); // <none> for none
    QTest::newRow("proof id") << "p1";
    QTest::newRow("no proof id") << none;
}

// The export program would file the upload under the previous proof: the user is told, and the
// editor's share dialog is not opened.
void ExportDialogControllerTest::aRecordThatCannotBeSavedOpensNoDialog()
{
    // Blocking the app group folder makes the key write fail. The run shows the notice, then
    // recordFailed, and runs no pick script.
    QFETCH(QString, proofId);
    ContainerFixture world;
    world.appGroupDefaults.setValue(QStringLiteral("previousProofId"), QStringLiteral("old"));
    const StepLog log(world);
    QVERIFY(world.blockAppGroupFolder(true));

    QVERIFY(runTurn([&](QObject *turn, auto done) {
        ExportDialogController(world.services)
            .openDialog(proofId == none ? std::nullopt : std::optional<QString>(proofId), turn, done);
    }));

    QCOMPARE(Alerts::describe(world.alerts.alerts()), QStringList({Alerts::notice, Alerts::recordFailed}));
    QCOMPARE(world.automation.runs, QStringList({check, alert, alert}));
    // The folder is unblocked before the key is read back; "=old" shows the failed write changed
    // nothing.
    QVERIFY(world.blockAppGroupFolder(false));
    QCOMPARE(keyState(world.appGroupDefaults), QStringLiteral("=old"));
}

QTEST_MAIN(ExportDialogControllerTest)
#include "tst_exportdialogcontroller.moc"
