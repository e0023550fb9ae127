/*
 * Exercises AppDelegate, which handles the container program's distributed notifications, inside
 * the scripted ContainerFixture world. Each test drives the delegate either directly or by posting
 * notifications over the session bus. It then compares the alerts shown, the editor runs made, the
 * stored previousProofId and whether any network reply exists. Bus tests own the suite's bus name
 * through applicationDidFinishLaunching and release it before they end, so the next test starts
 * unowned. Many tests post a final "probe" and wait until it is heard, relying on it to arrive
 * after everything posted before it. The later cases cover the two ends, extensionWillClose and a
 * lost bus, arriving inside an alert or while an editor call is still out.
 */
#include "ContainerFixture.h"
#include "ExpectedAlerts.h"
#include "Support/StdoutCapture.h"

#include "MainApplication/AppDelegate.h"
#include "Platform/Deployment.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace Alerts = ExpectedAlerts;
using Platform::DistributedNotification;
using Platform::DistributedNotificationCenter;

namespace {

// Marks "no object" in table rows and "no stored value" in expected keys.
const QString none = QStringLiteral("<none>");

// Only the marker becomes an absent object; any other text, the empty string included, is passed
// on as present.
std::optional<QString> objectFrom(const QString &form)
{
    return form == none ? std::nullopt : std::optional<QString>(form);
}

// Holds the first alert open until `until` holds, as a user who has not answered yet would, and
// records how many alerts were open at once.
class HoldingPresenter final : public Platform::AlertPresenter
{
public:
    // answers supplies every actual answer; this class only delays the first alert and counts how
    // many are open.
    HoldingPresenter(Platform::AlertPresenter &answers, std::function<bool()> until)
        : m_answers(answers), m_until(std::move(until))
    {
    }

    int mostOpenAtOnce = 0;
    bool held = false;

    Platform::AlertAnswer present(const Platform::Alert &alert) override
    {
        // Counts nested presents: an alert opened while the held one is still open raises
        // mostOpenAtOnce above 1.
        mostOpenAtOnce = std::max(mostOpenAtOnce, ++m_open);
        // Only the first alert is held, because m_holding turns true on that call. While it waits,
        // events keep running, so other notifications can arrive. held records whether the
        // condition came true within 10 s.
        if (!std::exchange(m_holding, true))
            held = QTest::qWaitFor(m_until, 10000);
        const Platform::AlertAnswer answer = m_answers.present(alert);
        --m_open;
        return answer;
    }

private:
    Platform::AlertPresenter &m_answers;
    std::function<bool()> m_until;
    int m_open = 0;
    bool m_holding = false;
};

} // namespace

class AppDelegateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void handlesEachNotification_data();
    void handlesEachNotification();
    void startsWithASilentImportAndListensUnderItsName();
    void aNotificationWaitsForTheAlertsOfAnother();
    void nothingIsHandledAfterExtensionWillClose();
    void ownsItsNameBeforeTheEditorIsTouched();
    void endsAtOnceInsideAnAlert_data();
    void endsAtOnceInsideAnAlert();
    void endsWhileTheEditorIsAwaited_data();
    void endsWhileTheEditorIsAwaited();

private:
    static DistributedNotificationCenter &poster();
};

void AppDelegateTest::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
}

void AppDelegateTest::handlesEachNotification_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("object"); // <none> for none
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QString>("key");

    const QStringList import{"import <file>"};
    const QStringList exportRuns{"check Quorvella…", "pick Quorvella…"};
    // Only the exact text "true" brings up the confirmation; the objects in the loop below, the
    // absent one included, still import silently with no alert.
    QTest::newRow("install, \"true\"") << "installShareDestination" << "true" << "Install"
                                       << QStringList{Alerts::confirmInstall, Alerts::installed} << import << "old";
    for (const char *object : {"True", "1", "", "<none>"})
        QTest::addRow("install, %s", object) << "installShareDestination" << object << "" << QStringList() << import
                                             << "old";
    // Any export object shows the notice, checks and picks the share item, and stores the object:
    // "" is stored as empty text, and an absent object leaves no stored value at all.
    QTest::newRow("export, proof id") << "openExportDialog" << "p1" << "" << QStringList{Alerts::notice} << exportRuns
                                      << "p1";
    QTest::newRow("export, empty text") << "openExportDialog" << "" << "" << QStringList{Alerts::notice} << exportRuns
                                        << "";
    QTest::newRow("export, no object") << "openExportDialog" << none << "" << QStringList{Alerts::notice}
                                       << exportRuns << none;
    // Cancel, closing unanswered ("wait") and a missing version all leave the key at "old" and
    // start no download.
    QTest::newRow("update offer, Cancel") << "downloadUpdate" << "2.0" << "Cancel" << QStringList{Alerts::updateOffer}
                                          << QStringList() << "old";
    QTest::newRow("update offer closed unanswered") << "downloadUpdate" << "2.0" << "wait"
                                                    << QStringList{Alerts::updateOffer} << QStringList() << "old";
    QTest::newRow("update offer without a version, Cancel") << "downloadUpdate" << none << "Cancel"
                                                            << QStringList{Alerts::updateOffer} << QStringList() << "old";
}

void AppDelegateTest::handlesEachNotification()
{
    QFETCH(QString, name);
    QFETCH(QString, object);
    QFETCH(QString, answers);
    QFETCH(QStringList, alerts);
    QFETCH(QStringList, runs);
    QFETCH(QString, key);

    ContainerFixture world;
    // Seeded so each row can tell an untouched key from one that was written or removed.
    world.appGroupDefaults.setValue(QStringLiteral("previousProofId"), QStringLiteral("old"));
    world.answerAlerts(answers);
    AppDelegate delegate(world.services);
    const DistributedNotification notification{name, objectFrom(object)};

    // The handlers are called directly, so this test uses the fixture's default connection with no
    // bus.
    if (name == QLatin1String("installShareDestination"))
        delegate.handleInstallDestination(notification);
    else if (name == QLatin1String("openExportDialog"))
        delegate.handleOpenExportDialog(notification);
    else
        delegate.handleDownloadUpdate(notification);
    // Editor answers come from the event loop, so the test waits until every one of them has been
    // delivered.
    QTRY_COMPARE(world.automation.waiting, 0);

    QCOMPARE(Alerts::describe(world.alerts.alerts()), alerts);
    // replaceInStrings edits runs in place and returns it, filling in the fixture's destination
    // file path.
    QCOMPARE(world.automation.runs, runs.replaceInStrings("<file>", world.destinationFile()));
    const QVariant stored = world.appGroupDefaults.value(QStringLiteral("previousProofId"));
    QCOMPARE(stored.isValid() ? stored.toString() : none, key);
    // Replies made by the manager are its children, so an empty list means no request was made.
    QVERIFY(world.network.findChildren<QNetworkReply *>().isEmpty()); // no download started
}

void AppDelegateTest::startsWithASilentImportAndListensUnderItsName()
{
    ContainerFixture world(QDBusConnection::sessionBus());
    // The launch import fails, yet no alert is expected: the launch import is silent.
    world.automation.importResult = scriptResult("error:Final Cut Pro is not running");
    AppDelegate delegate(world.services);
    const QString name = Platform::Deployment::suiteIdentifier();
    // Checks that no earlier test left an owner of the name behind.
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(name));

    delegate.applicationDidFinishLaunching();

    QCOMPARE(world.automation.runs, QStringList{"import " + world.destinationFile()});
    QVERIFY(world.alerts.alerts().isEmpty());
    QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(name));

    // A separate center posts the request; the stored id changing to p3 shows that the delegate is
    // listening under its name.
    Platform::DistributedNotificationCenter(QDBusConnection::sessionBus())
        .post(QStringLiteral("openExportDialog"), QStringLiteral("p3"));
    QTRY_COMPARE(world.appGroupDefaults.value(QStringLiteral("previousProofId")).toString(), QStringLiteral("p3"));

    delegate.applicationWillTerminate();
    // The unregister must succeed, which shows that applicationWillTerminate alone leaves the name
    // registered.
    QVERIFY(QDBusConnection::sessionBus().unregisterService(name));
}

void AppDelegateTest::aNotificationWaitsForTheAlertsOfAnother()
{
    ContainerFixture world(QDBusConnection::sessionBus());
    bool secondArrived = false;
    // The first alert stays open until the export notification has reached the probe, so that
    // request arrives while the install confirmation is still up.
    HoldingPresenter presenter(world.alerts, [&] { return secondArrived; });
    Platform::AlertPresenter::setProcessPresenter(&presenter);
    world.answerAlerts(QStringLiteral("Install"));
    AppDelegate delegate(world.services);
    delegate.applicationDidFinishLaunching();
    QObject probe; // hears the second notification right after the delegate's observer did
    world.notifications.addObserver(&probe, QStringLiteral("openExportDialog"), [&](auto &) { secondArrived = true; });

    // A connection named "poster" sends both notifications back to back.
    QDBusConnection poster = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "poster");
    Platform::DistributedNotificationCenter sender(poster);
    sender.post(QStringLiteral("installShareDestination"), QStringLiteral("true"));
    sender.post(QStringLiteral("openExportDialog"), QStringLiteral("p9"));

    // Four runs are expected: the launch import, the confirmed install's import, then the export's
    // check and pick.
    QTRY_COMPARE(world.automation.runs.size(), 4);
    QVERIFY(presenter.held);
    // With at most one alert open and the notice coming after both install alerts, the export is
    // shown to have waited for the install's alerts.
    QCOMPARE(presenter.mostOpenAtOnce, 1);
    QCOMPARE(Alerts::describe(world.alerts.alerts()),
             QStringList({Alerts::confirmInstall, Alerts::installed, Alerts::notice}));
    const QString import = "import " + world.destinationFile();
    QCOMPARE(world.automation.runs, QStringList({import, import, "check Quorvella…", "pick Quorvella…"}));

    delegate.applicationWillTerminate();
    QDBusConnection::sessionBus().unregisterService(Platform::Deployment::suiteIdentifier());
}

DistributedNotificationCenter &AppDelegateTest::poster()
{
    // Created once on its own named connection and reused by every test that calls it, so they all
    // post from the same sender.
    static DistributedNotificationCenter center(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "poster"));
    return center;
}

// Notifications posted right after "extensionWillClose" reach no handler: an alert they opened while
// the program ends would close at once, unanswered, and act as if answered.
void AppDelegateTest::nothingIsHandledAfterExtensionWillClose()
{
    ContainerFixture world(QDBusConnection::sessionBus());
    world.appGroupDefaults.setValue(QStringLiteral("previousProofId"), QStringLiteral("old"));
    AppDelegate delegate(world.services);
    // Records each quitRequested emission with its argument.
    QSignalSpy quits(&delegate, &AppDelegate::quitRequested);
    delegate.applicationDidFinishLaunching();
    // Drops the launch import from the record so that only runs caused by the notifications below
    // count.
    world.automation.runs.clear();
    QObject probe;
    bool probeHeard = false;
    world.notifications.addObserver(&probe, QStringLiteral("probe"), [&](auto &) { probeHeard = true; });

    // Two closes surround the three requests; all of them, and the second close, must go
    // unhandled.
    poster().post(QStringLiteral("extensionWillClose"));
    poster().post(QStringLiteral("installShareDestination"), QStringLiteral("true"));
    poster().post(QStringLiteral("openExportDialog"), QStringLiteral("p1"));
    poster().post(QStringLiteral("downloadUpdate"), QStringLiteral("2.0"));
    poster().post(QStringLiteral("extensionWillClose"));
    poster().post(QStringLiteral("probe"));
    QTRY_VERIFY(probeHeard);

    // Exactly one quit is requested, with argument 0, even though extensionWillClose is posted
    // twice.
    QCOMPARE(quits, QList<QVariantList>{{0}});
    QVERIFY(world.alerts.alerts().isEmpty());
    QCOMPARE(world.automation.runs, QStringList());
    QCOMPARE(world.appGroupDefaults.value(QStringLiteral("previousProofId")).toString(), QStringLiteral("old"));
    QVERIFY(world.network.findChildren<QNetworkReply *>().isEmpty());
    // After the close, the bus name is released without applicationWillTerminate being called.
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(Platform::Deployment::suiteIdentifier()));
}

// A slow editor holds up the first turn, not the name: a request sent meanwhile is served after the
// import, and a second copy started meanwhile leaves the editor alone.
void AppDelegateTest::ownsItsNameBeforeTheEditorIsTouched()
{
    const QString name = Platform::Deployment::suiteIdentifier();
    ContainerFixture first(QDBusConnection::sessionBus());
    // The second copy has its own bus connection, so it is a separate client asking for the same
    // name.
    ContainerFixture second(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second copy"));
    AppDelegate firstCopy(first.services), secondCopy(second.services);
    QSignalSpy firstQuits(&firstCopy, &AppDelegate::quitRequested);
    QSignalSpy secondQuits(&secondCopy, &AppDelegate::quitRequested);
    bool ownedWhileImporting = false;
    // Captures standard output so the second copy's message can be checked.
    StdoutCapture output;
    // Acts on the first import only: it records whether the name is owned, posts a request and
    // launches the second copy while the first copy's editor call is still under way.
    first.automation.whileImporting = [&, once = true]() mutable {
        if (!std::exchange(once, false))
            return;
        ownedWhileImporting = QDBusConnection::sessionBus().interface()->isServiceRegistered(name);
        poster().post(QStringLiteral("openExportDialog"), QStringLiteral("p5"));
        secondCopy.applicationDidFinishLaunching();
    };

    firstCopy.applicationDidFinishLaunching();

    // The name was already owned during the launch import.
    QVERIFY(ownedWhileImporting);
    QTRY_COMPARE(first.appGroupDefaults.value(QStringLiteral("previousProofId")).toString(), QStringLiteral("p5"));
    const QString import = "import " + first.destinationFile();
    // The request posted during the import is served after it, with check and pick but no second
    // import.
    QCOMPARE(first.automation.runs, QStringList({import, "check Quorvella…", "pick Quorvella…"}));
    QCOMPARE(second.automation.runs, QStringList());
    // The second copy asks to quit with argument 1 and never calls the editor.
    QCOMPARE(secondQuits, QList<QVariantList>{{1}});
    QVERIFY(firstQuits.isEmpty());
    QCOMPARE(output.lines(), QStringList{"Error: Quorvella for Final Cut Pro cannot listen on the session bus: it is "
                                         "already running."});

    firstCopy.applicationWillTerminate();
    QVERIFY(QDBusConnection::sessionBus().unregisterService(name));
}

void AppDelegateTest::endsAtOnceInsideAnAlert_data()
{
    QTest::addColumn<QString>("end"); // "extensionWillClose", or "bus lost"
    QTest::addColumn<QString>("notification");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QStringList>("runs"); // what the editor was asked before the alert

    // Each of the three alerts is ended in both ways.
    for (const char *end : {"extensionWillClose", "bus lost"}) {
        QTest::addRow("%s in the install confirmation", end)
            << end << "installShareDestination" << "true" << Alerts::confirmInstall << QStringList();
        QTest::addRow("%s in the preparation notice", end)
            << end << "openExportDialog" << "p9" << Alerts::notice << QStringList{"check Quorvella…"};
        QTest::addRow("%s in the update offer", end)
            << end << "downloadUpdate" << "2.0" << Alerts::updateOffer << QStringList();
    }
}

// The end comes while an alert waits for an answer: the program is asked to quit from inside it,
// which ends its modal loop with no button pressed, so nothing after it runs. Left up, it would keep
// the program's name while nothing listens, and the next panel's requests would be lost.
void AppDelegateTest::endsAtOnceInsideAnAlert()
{
    QFETCH(QString, end);
    QFETCH(QString, notification);
    QFETCH(QString, object);
    QFETCH(QString, alert);
    QFETCH(QStringList, runs);

    ContainerFixture world(QDBusConnection::sessionBus());
    world.appGroupDefaults.setValue(QStringLiteral("previousProofId"), QStringLiteral("old"));
    AppDelegate delegate(world.services);
    QSignalSpy quits(&delegate, &AppDelegate::quitRequested);
    // As the real alert, it comes back unanswered once the program is asked to quit; otherwise the
    // user, still there, takes its first button after a while (Install, Download, OK).
    struct EndingPresenter final : Platform::AlertPresenter
    {
        std::function<void()> end;
        QSignalSpy *quits = nullptr;
        QList<Platform::Alert> shown;
        QList<qsizetype> quitsInside;
        Platform::AlertAnswer present(const Platform::Alert &alert) override
        {
            shown.append(alert);
            // Ends the program from inside the alert, then runs events for up to 5 s waiting for a
            // quit. A quit in time gives button −1 with the box clear; otherwise the answer is
            // button 0 with the box as it started.
            end();
            const bool ended = QTest::qWaitFor([this] { return !quits->isEmpty(); }, 5000);
            // Records how many quits had been requested by the time the alert returned.
            quitsInside.append(quits->size());
            return ended ? Platform::AlertAnswer{-1, false} : Platform::AlertAnswer{0, alert.suppressionButtonChecked};
        }
    } presenter;
    presenter.quits = &quits;
    presenter.end = [&] {
        // A lost bus is simulated by invoking the delegate's slot by name, so it has to stay
        // reachable through the meta-object system.
        if (end == QLatin1String("bus lost"))
            QMetaObject::invokeMethod(&delegate, "handleBusDisconnected");
        else
            poster().post(QStringLiteral("extensionWillClose"));
    };
    Platform::AlertPresenter::setProcessPresenter(&presenter);
    delegate.applicationDidFinishLaunching();
    world.automation.runs.clear();
    QObject probe;
    bool probeHeard = false;
    world.notifications.addObserver(&probe, QStringLiteral("probe"), [&](auto &) { probeHeard = true; });

    poster().post(notification, object);
    QTRY_COMPARE(presenter.quitsInside.size(), 1);
    // Exactly one quit came while the alert was still up.
    QCOMPARE(presenter.quitsInside.first(), 1);
    // Every request after the end must be ignored; the probe marks when they have all been
    // delivered.
    poster().post(QStringLiteral("installShareDestination"), QStringLiteral("true"));
    poster().post(QStringLiteral("openExportDialog"), QStringLiteral("p10"));
    poster().post(QStringLiteral("downloadUpdate"), QStringLiteral("2.0"));
    poster().post(QStringLiteral("probe"));
    QTRY_VERIFY(probeHeard);

    QCOMPARE(quits, QList<QVariantList>{{0}});
    // Only the first alert was shown; the end stopped everything that would have followed it.
    QCOMPARE(Alerts::describe(presenter.shown), QStringList{alert});
    QCOMPARE(world.automation.runs, runs);
    // Even the export row keeps "old", because the proof id is recorded only after the notice has
    // been answered.
    QCOMPARE(world.appGroupDefaults.value(QStringLiteral("previousProofId")).toString(), QStringLiteral("old"));
    QVERIFY(world.network.findChildren<QNetworkReply *>().isEmpty());
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(Platform::Deployment::suiteIdentifier()));
}

void AppDelegateTest::endsWhileTheEditorIsAwaited_data()
{
    QTest::addColumn<QString>("end"); // "extensionWillClose", or "bus lost"
    QTest::addColumn<QString>("notification");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("check"); // the editor's answers, see scriptResult()
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("awaited"); // the run whose answer is out when the end comes
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<QString>("key");

    for (const char *end : {"extensionWillClose", "bus lost"}) {
        // A held check leaves no alert and no record.
        QTest::addRow("%s, the share menu's check", end)
            << end << "openExportDialog" << "p9" << "ok" << "ok" << "check" << "default" << QStringList() << "old";
        // The failed check brings up missingDestination; its Install answer leads to the import,
        // which is held.
        QTest::addRow("%s, the missing destination's import", end)
            << end << "openExportDialog" << "p9" << "error:No share destination" << "ok" << "import" << "Install"
            << QStringList{Alerts::missingDestination} << "old";
        // The record was written before the pick: its failure is shown no more.
        QTest::addRow("%s, the pick", end) << end << "openExportDialog" << "p9" << "ok" << "error:Not_Exportable"
                                           << "pick" << "default" << QStringList{Alerts::notice} << "p9";
        // The Install answer to the confirmation leads to the import, which is held.
        QTest::addRow("%s, the asked-for import", end) << end << "installShareDestination" << "true" << "ok" << "ok"
                                                       << "import" << "Install" << QStringList{Alerts::confirmInstall}
                                                       << "old";
    }
}

// The end comes while a call to the editor is out: the program quits and gives up its name at once,
// and the answer, when it comes, leads nowhere: no alert, no further call, no record.
void AppDelegateTest::endsWhileTheEditorIsAwaited()
{
    QFETCH(QString, end);
    QFETCH(QString, notification);
    QFETCH(QString, object);
    QFETCH(QString, check);
    QFETCH(QString, pick);
    QFETCH(QString, awaited);
    QFETCH(QString, answers);
    QFETCH(QStringList, alerts);
    QFETCH(QString, key);

    const QString name = Platform::Deployment::suiteIdentifier();
    ContainerFixture world(QDBusConnection::sessionBus());
    world.appGroupDefaults.setValue(QStringLiteral("previousProofId"), QStringLiteral("old"));
    world.automation.checkResult = scriptResult(check);
    world.automation.pickResult = scriptResult(pick);
    world.answerAlerts(answers);
    AppDelegate delegate(world.services);
    QSignalSpy quits(&delegate, &AppDelegate::quitRequested);
    delegate.applicationDidFinishLaunching();
    // Lets the launch import's answer arrive before answers are held, so the one held is the row's
    // own.
    QTRY_COMPARE(world.automation.waiting, 0);
    world.automation.runs.clear();
    // From here on, answers to runs starting with this word wait for answerHeld.
    world.automation.holdAnswersTo = awaited;
    QObject probe;
    bool probeHeard = false;
    world.notifications.addObserver(&probe, QStringLiteral("probe"), [&](auto &) { probeHeard = true; });

    poster().post(notification, object);
    // Exactly one answer is held: the one for the awaited run.
    QTRY_COMPARE(world.automation.heldAnswers(), 1);
    const QStringList runsBeforeTheEnd = world.automation.runs;
    QVERIFY(runsBeforeTheEnd.last().startsWith(awaited));
    if (end == QLatin1String("bus lost"))
        QMetaObject::invokeMethod(&delegate, "handleBusDisconnected");
    else
        poster().post(QStringLiteral("extensionWillClose"));
    // The quit and the loss of the name both come while the editor call is still out.
    QTRY_COMPARE(quits, QList<QVariantList>{{0}});
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(name));

    // Delivers the held answer after the end; whatever the delegate does with it must add no run,
    // alert or record.
    world.automation.answerHeld();
    poster().post(QStringLiteral("openExportDialog"), QStringLiteral("p10"));
    poster().post(QStringLiteral("probe"));
    QTRY_VERIFY(probeHeard);

    // waiting is back to 0, so the held answer has been handled, whether or not its caller still
    // existed.
    QCOMPARE(world.automation.waiting, 0);
    QCOMPARE(world.automation.runs, runsBeforeTheEnd);
    QCOMPARE(Alerts::describe(world.alerts.alerts()), alerts);
    // The key matches the row: "old", or p9 when the record was written before the pick.
    QCOMPARE(world.appGroupDefaults.value(QStringLiteral("previousProofId")).toString(), key);
}

QTEST_MAIN(AppDelegateTest)
#include "tst_appdelegate.moc"
