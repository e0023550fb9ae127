/*
 * Checks the split view's content model: how the dashboard and comments panes share the width, the
 * readiness that comes a fixed delay after appeared(), the privacy probe with the alert and
 * settings link it may raise, and the order in which the panes and the environment are destroyed.
 * ManualClock hands the model a scheduler whose actions run only when the test calls advance(), so
 * readiness can be checked just before and at its time. The probe is a lambda given to the
 * constructor that records the path and returns the row's answer, and FakeServices records alerts,
 * workspace opens and stdout lines for comparison.
 */
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Components/Dashboard/DashboardViewModel.h"
#include "WorkflowExtension/Controllers/ContentViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/MainAppState.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Support/FakeServices.h"
#include "Support/StdoutCapture.h"

#include <QtTest>

// A clock the test moves: scheduled actions run when their time has come. The model keeps the
// scheduler it is given, so the clock outlives the model (declare it first).
class ManualClock
{
public:
    // Each call of the returned scheduler only queues an entry due at the current time plus the
    // delay; nothing runs until advance(). The lambda captures this, which is why the clock must
    // outlive the model.
    ContentViewModel::Scheduler scheduler()
    {
        return [this](int delayMs, QObject *context, std::function<void()> action) {
            m_pending.append({m_now + delayMs, QPointer<QObject>(context), std::move(action)});
        };
    }
    // Moves time forward, then runs every entry now due, in queue order, taking each out of the
    // list before its action runs. An action that schedules another entry already due, such as one
    // with delay 0, runs in the same pass, because the loop reads the size afresh each turn.
    void advance(int ms)
    {
        m_now += ms;
        // i only moves on when an entry is kept: takeAt shifts the next entry into slot i.
        for (qsizetype i = 0; i < m_pending.size();) {
            if (m_pending[i].due <= m_now) {
                const auto entry = m_pending.takeAt(i);
                // An entry whose context object has been destroyed is dropped without running.
                if (entry.context)
                    entry.action();
            } else {
                ++i;
            }
        }
    }

private:
    struct Entry
    {
        qint64 due;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    qint64 m_now = 0;
    QList<Entry> m_pending;
};

class TestContentViewModel : public QObject
{
    Q_OBJECT

private slots:
    // The rows give a 70/30 split from 1000 wide up (1200 gives 840 and 360, 1000 gives 700 and
    // 300); below that the ideals stay 700 and 300 whatever the width, even at 400 where they add
    // up to more than there is.
    void idealWidths_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("dashboard");
        QTest::addColumn<double>("comments");
        QTest::newRow("wide") << 1200.0 << 840.0 << 360.0;
        QTest::newRow("at the threshold") << 1000.0 << 700.0 << 300.0;
        QTest::newRow("just below") << 999.0 << 700.0 << 300.0;
        QTest::newRow("narrow") << 400.0 << 700.0 << 300.0;
    }
    void idealWidths()
    {
        QFETCH(double, width);
        QFETCH(double, dashboard);
        QFETCH(double, comments);
        // idealWidths and dashboardWidth are static, so no model is built here.
        const auto widths = ContentViewModel::idealWidths(width);
        QCOMPARE(widths.dashboard, dashboard);
        QCOMPARE(widths.comments, comments);
    }

    // The comments pane takes what the dashboard leaves beside a divider 3 wide.
    void dashboardWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("chosen");
        QTest::addColumn<double>("dashboard");
        // A chosen width of -1 means nothing has been dragged. At 1400 the ideal 980 leaves 417
        // for the comments; at 1000 the ideal 700 would leave 297 after the divider, below 300, so
        // the dashboard gets 1000 - 3 - 300 = 697; 603 is exactly 300 + 3 + 300; at 500 the
        // dashboard keeps its 300. A drag of 800 at 900 is cut to 900 - 3 - 300 = 597, and 120 is
        // raised to 300.
        QTest::newRow("wide: the ideal share") << 1400.0 << -1.0 << 980.0;
        QTest::newRow("at the threshold: the comments keep their minimum") << 1000.0 << -1.0 << 697.0;
        QTest::newRow("below it") << 800.0 << -1.0 << 497.0;
        QTest::newRow("both minimums and a little") << 620.0 << -1.0 << 317.0;
        QTest::newRow("exactly both minimums") << 603.0 << -1.0 << 300.0;
        QTest::newRow("too narrow for both: the dashboard keeps its minimum") << 500.0 << -1.0 << 300.0;
        QTest::newRow("dragged") << 1400.0 << 500.0 << 500.0;
        QTest::newRow("dragged wider than the room left") << 900.0 << 800.0 << 597.0;
        QTest::newRow("dragged below the minimum") << 1400.0 << 120.0 << 300.0;
    }
    void dashboardWidth()
    {
        QFETCH(double, width);
        QFETCH(double, chosen);
        QFETCH(double, dashboard);
        // The 3 is the divider's width, matching the numbers in the rows.
        QCOMPARE(ContentViewModel::dashboardWidth(width, 3, chosen), dashboard);
    }

    void readyFiveSecondsAfterAppearing()
    {
        FakeServices fakes;
        ManualClock clock;
        ContentViewModel model(fakes.services, QString(), clock.scheduler(), [](const QString &) { return true; });
        MainAppState *state = model.environment()->mainAppState();
        // Created before appeared() so the line the probe result prints is caught.
        StdoutCapture output;
        model.appeared();
        // 4900 ms is short of the delay by 100, so readiness must wait for the next step.
        clock.advance(4900);
        QVERIFY(!state->isReady());
        clock.advance(100);
        QVERIFY(state->isReady());
        // The probe returns true, so the readable line is printed and no alert follows.
        QVERIFY(output.lines().contains("isReadable true"));
        QVERIFY(!model.environment()->selectedProofModel()->hasProof());
    }

    // The panes' models are whole before any view shows them: on the split view's environment,
    // with the dashboard's header and footer, and the comments panel following the selection.
    void panesAreWholeFromTheStart()
    {
        FakeServices fakes;
        ContentViewModel model(fakes.services);
        DashboardViewModel *dashboard = model.dashboard();
        CommentsPanelViewModel *panel = model.commentsPanel();
        QCOMPARE(dashboard->environment(), model.environment());
        QVERIFY(dashboard->header() && dashboard->footer());
        QCOMPARE(panel->environment(), model.environment());
        QCOMPARE(panel->content(), CommentsPanelViewModel::Content::NoProof);

        // Selecting a proof makes the panel ask for its comments once, counted at once, while the
        // list content arrives later, hence QTRY.
        model.environment()->selectedProofModel()->setProof(fakes.proofService.proof(QStringLiteral("p-1001")));
        QCOMPARE(fakes.proofService.callCount(QStringLiteral("loadProofComments")), 1);
        QTRY_COMPARE(panel->content(), CommentsPanelViewModel::Content::List);
    }

    // The panes work on the environment to their last line: they go before it.
    void panesGoBeforeTheEnvironment()
    {
        FakeServices fakes;
        // Held in a unique_ptr so the test picks the moment of destruction while the connections
        // watch.
        auto model = std::make_unique<ContentViewModel>(fakes.services);
        // The QPointer turns null once the environment is destroyed, so each pane's handler
        // records whether it went before it.
        const QPointer<Environment> environment = model->environment();
        QStringList gone;
        const auto seeGone = [&](const QString &pane) {
            // gone and environment are captured by reference; both live until the end of this test
            // function, past model.reset().
            return [&gone, &environment, pane] { gone.append(pane + (environment ? " first" : " after")); };
        };
        // The test object is the context, so the connections outlive the model being reset.
        connect(model->dashboard(), &QObject::destroyed, this, seeGone(QStringLiteral("dashboard")));
        connect(model->commentsPanel(), &QObject::destroyed, this, seeGone(QStringLiteral("comments panel")));
        model.reset();
        QCOMPARE(gone.size(), 2);
        QVERIFY2(gone.filter(" after").isEmpty(), qPrintable(gone.join(", ")));
    }

    void privacyProbe_data()
    {
        QTest::addColumn<bool>("readable");
        // answer is the button the fake alert presses; opened lists the workspace calls expected
        // after it.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("readable: no alert") << true << QString() << QStringList();
        QTest::newRow("unreadable, cancel") << false << "Cancel" << QStringList();
        QTest::newRow("unreadable, open settings")
            << false << "Open System Preferences"
            << QStringList{"open x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"};
    }
    void privacyProbe()
    {
        QFETCH(bool, readable);
        QFETCH(QString, answer);
        QFETCH(QStringList, opened);
        FakeServices fakes;
        fakes.alerts.addAnswer({answer});
        QString probed;
        ManualClock clock;
        ContentViewModel model(fakes.services, "/private/tcc.db", clock.scheduler(),
                               [&](const QString &path) { probed = path; return readable; });
        StdoutCapture output;
        model.appeared();
        // Lets the event loop run so the alert shown after appeared() returns is recorded.
        QTest::qWait(10); // the alert runs after appeared() has returned
        QCOMPARE(probed, QStringLiteral("/private/tcc.db"));
        QVERIFY(output.lines().contains(readable ? "isReadable true" : "isReadable false"));
        QCOMPARE(fakes.alerts.alerts().size(), readable ? 0 : 1);
        if (!readable) {
            const Platform::Alert alert = fakes.alerts.alerts().first();
            QCOMPARE(alert.messageText, QStringLiteral("Full Disk Access permissions required"));
            QCOMPARE(alert.informativeText,
                     QStringLiteral("Quorvella requires access to Final Cut Pro files. Please enable this access in "
                                    "System Settings > Privacy & Security > Full Disk Access.\n Click the + icon to "
                                    "add an application, then locate and select Quorvella for Final Cut Pro."));
            QCOMPARE(alert.style, Platform::AlertStyle::critical);
            QCOMPARE(alert.buttons, (QStringList{"Cancel", "Open System Preferences"}));
            // The default is the second button, "Open System Preferences".
            QCOMPARE(alert.defaultButton, 1);
            QVERIFY(!alert.showsSuppressionButton);
        }
        // Only the settings answer opens anything; readable and cancel leave no workspace call.
        QCOMPARE(fakes.workspace.calls, opened);
        // The privacy check, alert or not, leaves the readiness to its time.
        QVERIFY(!model.environment()->mainAppState()->isReady());
        // readinessDelayMs rather than a literal, so the test follows the model's delay.
        clock.advance(ContentViewModel::readinessDelayMs);
        QVERIFY(model.environment()->mainAppState()->isReady());
    }

    // An empty path stands for a desktop without the privacy database: treated as readable.
    void emptyProbePathIsReadable()
    {
        FakeServices fakes;
        ManualClock clock;
        // No probe function at all: with the empty path the readable result can come from no call.
        ContentViewModel model(fakes.services, QString(), clock.scheduler(), nullptr);
        StdoutCapture output;
        model.appeared();
        QTest::qWait(10);
        QVERIFY(output.lines().contains("isReadable true"));
        QVERIFY(fakes.alerts.alerts().isEmpty());
        clock.advance(ContentViewModel::readinessDelayMs);
        QVERIFY(model.environment()->mainAppState()->isReady());
    }
};

QTEST_MAIN(TestContentViewModel)
#include "tst_contentviewmodel.moc"
