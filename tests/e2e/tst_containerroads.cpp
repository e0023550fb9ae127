// The container program and the stand-in editor as separate processes on a private session bus,
// driven by notifications as the extension sends them. Alerts are answered by the alert test mode.
#include "Support/PrivateSessionBus.h"
#include "Support/StandinHost.h"
#include "Support/StdoutCapture.h"

#include "Platform/Deployment.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/HostAutomationOverDBus.h"
#include "Platform/SettingsStore.h"
#include "WorkflowExtension/Controllers/ExportDialogController.h"
#include "WorkflowExtension/Controllers/PanelLifecycle.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const QString quorvellaItem = QStringLiteral("Quorvella") + QChar(0x2026);
const QString none = QStringLiteral("<none>");
const QString alertAnswers = QStringLiteral("QUORVELLA_ALERT_TEST_ANSWERS");

QString suite()
{
    return Platform::Deployment::suiteIdentifier();
}

// The message texts of the alerts a program in the alert test mode showed, in order.
QStringList alertsShown(const QString &output)
{
    QStringList texts;
    for (const QString &line : output.split(u'\n'))
        if (line.startsWith(QLatin1String("Alert: ")))
            texts.append(QJsonDocument::fromJson(line.mid(7).toUtf8()).object().value("messageText").toString());
    return texts;
}

class Container : public BusProgram
{
public:
    explicit Container(const QString &answers) : BusProgram(QStringLiteral(CONTAINER_PATH), suite(), environment(answers)) {}

    QStringList alerts() { return alertsShown(output()); }

private:
    static QProcessEnvironment environment(const QString &answers)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(alertAnswers, answers);
        return environment;
    }
};

void post(const QString &name, const std::optional<QString> &object = std::nullopt)
{
    Platform::DistributedNotificationCenter::defaultCenter().post(name, object);
}

QString previousProofId()
{
    const QVariant value = Platform::appGroupSettings().value(QStringLiteral("previousProofId"));
    return value.isValid() ? value.toString() : none;
}

} // namespace

class ContainerRoadsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void startsSilentlyAloneAndQuitsOnExtensionWillClose();
    void opensTheShareDialog_data();
    void opensTheShareDialog();
    void installsTheShareDestination_data();
    void installsTheShareDestination();
    void isLaunchedByTheExportRequest();
    void postsNothingWithoutAContainer_data();
    void postsNothingWithoutAContainer();
    void handlesNothingAfterExtensionWillClose();
    void endsOnExtensionWillCloseInsideAnAlert_data();
    void endsOnExtensionWillCloseInsideAnAlert();
    void endsWhileTheEditorIsAwaited_data();
    void endsWhileTheEditorIsAwaited();
    void theNextPanelsRequestIsServedByTheNextContainer();
    void twoStartedTogetherImportOnce();
    void startsTheEditorWhenItDoesNotRun();
    void endsWhenTheEditorsBusEnds_data();
    void endsWhenTheEditorsBusEnds();

private:
    // Starts the container and waits until it listens and its silent import is done.
    bool start(Container &container);
    // Posts "extensionWillClose" and waits for the container to end.
    void closeExtension(Container &container);
    // The next panel's request starts a container of its own, which serves it: one more share dialog
    // than `openedBefore`, for the proof it names.
    void nextContainerServes(qsizetype openedBefore);
    // How often the editor has imported the share destination so far.
    qsizetype imports() { return m_host.output().count("standin-host: imported share destination Quorvella"); }

    QTemporaryDir m_home;
    StandinHost m_host;
};

void ContainerRoadsTest::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
    // Settings and downloads of every process here stay in a folder of this test.
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
    QVERIFY2(m_host.start(), qPrintable(m_host.output()));
}

void ContainerRoadsTest::init()
{
    QVERIFY(m_host.removeShareMenuItems());
    Platform::appGroupSettings().setValue(QStringLiteral("previousProofId"), QStringLiteral("old"));
}

bool ContainerRoadsTest::start(Container &container)
{
    const qsizetype importsBefore = imports();
    return container.start() && QTest::qWaitFor([&] { return imports() > importsBefore; }, 10000);
}

void ContainerRoadsTest::closeExtension(Container &container)
{
    post(QStringLiteral("extensionWillClose"));
    QVERIFY2(container.waitForExit(), qPrintable(container.output()));
    QCOMPARE(container.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(container.process().exitCode(), 0);
    QTRY_VERIFY(!BusProgram::isOwned(suite()));
}

void ContainerRoadsTest::nextContainerServes(qsizetype openedBefore)
{
    Container next(QStringLiteral("default"));
    QVERIFY2(start(next), qPrintable(next.output()));
    post(QStringLiteral("openExportDialog"), QStringLiteral("proof-next"));
    QTRY_VERIFY2(m_host.openedShareDialogs().size() == openedBefore + 1, qPrintable(next.output() + m_host.output()));
    QCOMPARE(previousProofId(), QStringLiteral("proof-next"));
    closeExtension(next);
}

void ContainerRoadsTest::startsSilentlyAloneAndQuitsOnExtensionWillClose()
{
    Container container(QString{});
    QVERIFY2(start(container), qPrintable(container.output()));
    QCOMPARE(m_host.shareMenuItems(), QList<Platform::ShareMenuItem>({{quorvellaItem, true}}));

    // A second copy leaves the editor alone: no import, no activation.
    const qsizetype importsBefore = imports();
    Container second(QString{});
    second.process().start();
    QVERIFY(second.waitForExit());
    QCOMPARE(second.process().exitCode(), 1);
    QVERIFY2(second.output().contains("Error: Quorvella for Final Cut Pro cannot listen on the session bus: it is "
                                      "already running."),
             qPrintable(second.output()));
    QCOMPARE(imports(), importsBefore);

    closeExtension(container);
    QCOMPARE(container.alerts(), QStringList());
}

void ContainerRoadsTest::opensTheShareDialog_data()
{
    QTest::addColumn<QString>("proofId");
    QTest::newRow("proof id") << "proof-42";
    QTest::newRow("empty text") << "";
    QTest::newRow("no object") << none;
}

void ContainerRoadsTest::opensTheShareDialog()
{
    QFETCH(QString, proofId);
    Container container(QStringLiteral("default"));
    QVERIFY2(start(container), qPrintable(container.output()));
    const qsizetype opened = m_host.openedShareDialogs().size();

    post(QStringLiteral("openExportDialog"), proofId == none ? std::nullopt : std::optional<QString>(proofId));

    QTRY_COMPARE(m_host.openedShareDialogs().size(), opened + 1);
    QCOMPARE(m_host.openedShareDialogs().last(), quorvellaItem);
    QCOMPARE(previousProofId(), proofId);
    QCOMPARE(container.alerts(), QStringList{"Preparing for upload"});
    closeExtension(container);
}

void ContainerRoadsTest::installsTheShareDestination_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QStringList>("alerts");
    QTest::newRow("\"true\"") << "true" << QStringList{"Install share destination?", "Share destination is now installed"};
    QTest::newRow("no object") << none << QStringList();
}

void ContainerRoadsTest::installsTheShareDestination()
{
    QFETCH(QString, object);
    QFETCH(QStringList, alerts);
    Container container(QStringLiteral("Install"));
    QVERIFY2(start(container), qPrintable(container.output()));
    const qsizetype importedBefore = imports();

    post(QStringLiteral("installShareDestination"), object == none ? std::nullopt : std::optional<QString>(object));

    QTRY_COMPARE(imports(), importedBefore + 1);
    closeExtension(container);
    QCOMPARE(container.alerts(), alerts);
    QCOMPARE(m_host.shareMenuItems(), QList<Platform::ShareMenuItem>({{quorvellaItem, true}}));
}

void ContainerRoadsTest::isLaunchedByTheExportRequest()
{
    QVERIFY(!BusProgram::isOwned(suite()));
    qputenv("QUORVELLA_APPLICATION_PATH", QFileInfo(QStringLiteral(CONTAINER_PATH)).absolutePath().toUtf8());
    qputenv(qPrintable(alertAnswers), "default");
    const qsizetype opened = m_host.openedShareDialogs().size();

    ExportDialogController::postExportDialogNotification(QStringLiteral("proof-7"));

    QTRY_VERIFY_WITH_TIMEOUT(BusProgram::isOwned(suite()), 10000);
    const uint pid = QDBusConnection::sessionBus().interface()->servicePid(suite()).value();
    QTRY_COMPARE(m_host.openedShareDialogs().size(), opened + 1);
    QCOMPARE(previousProofId(), QStringLiteral("proof-7"));

    post(QStringLiteral("extensionWillClose"));
    QTRY_VERIFY_WITH_TIMEOUT(!BusProgram::isOwned(suite()), 10000);
    if (BusProgram::isOwned(suite()))
        ::kill(pid_t(pid), SIGKILL); // never leave it behind the bus
}

void ContainerRoadsTest::postsNothingWithoutAContainer_data()
{
    QTest::addColumn<QByteArray>("program"); // the installed container's content; empty: none installed
    QTest::addColumn<QString>("line");       // <path> stands for the program's path
    QTest::newRow("not installed") << QByteArray() << QString();
    QTest::newRow("cannot be started")
        << QByteArray("#!/nonexistent/interpreter\n")
        << "Error opening Quorvella for Final Cut Pro: The application at <path> could not be started.";
}

void ContainerRoadsTest::postsNothingWithoutAContainer()
{
    QFETCH(QByteArray, program);
    QFETCH(QString, line);
    QVERIFY(!BusProgram::isOwned(suite()));
    QTemporaryDir installed;
    const QString path = installed.filePath(QStringLiteral("quorvella-container"));
    if (!program.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(program) == program.size());
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
    }
    qputenv("QUORVELLA_APPLICATION_PATH", installed.path().toUtf8());
    QStringList heard;
    QObject listener;
    Platform::DistributedNotificationCenter::defaultCenter().addObserver(
        &listener, QStringLiteral("openExportDialog"),
        [&](const Platform::DistributedNotification &notification) { heard.append(notification.object.value_or(none)); });

    StdoutCapture output;
    ExportDialogController::postExportDialogNotification(QStringLiteral("proof-8"));
    // Notifications arrive in the order they were posted: once this one is heard, any earlier one was too.
    post(QStringLiteral("openExportDialog"), QStringLiteral("control"));
    const bool controlHeard = QTest::qWaitFor([&] { return heard.contains(QStringLiteral("control")); });
    const QStringList lines = output.lines();

    QVERIFY(controlHeard);
    QCOMPARE(heard, QStringList{"control"});
    QCOMPARE(lines, line.isEmpty() ? QStringList() : QStringList{QString(line).replace("<path>", path)});
    QVERIFY(!BusProgram::isOwned(suite()));
}

// Notifications right behind "extensionWillClose" are not handled: no alert is answered by the
// program's end, nothing is imported or opened unasked.
void ContainerRoadsTest::handlesNothingAfterExtensionWillClose()
{
    Container container(QStringLiteral("Install"));
    QVERIFY2(start(container), qPrintable(container.output()));
    const qsizetype importsBefore = imports();
    const qsizetype openedBefore = m_host.openedShareDialogs().size();

    post(QStringLiteral("extensionWillClose"));
    post(QStringLiteral("installShareDestination"), QStringLiteral("true"));
    post(QStringLiteral("openExportDialog"), QStringLiteral("proof-13"));

    QVERIFY2(container.waitForExit(), qPrintable(container.output()));
    QCOMPARE(container.process().exitCode(), 0);
    QCOMPARE(container.alerts(), QStringList());
    QCOMPARE(imports(), importsBefore);
    QCOMPARE(m_host.openedShareDialogs().size(), openedBefore);
    QCOMPARE(previousProofId(), QStringLiteral("old"));
}

void ContainerRoadsTest::endsOnExtensionWillCloseInsideAnAlert_data()
{
    QTest::addColumn<QString>("notification");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("openAlert"); // left waiting for an answer
    QTest::newRow("the install confirmation") << "installShareDestination" << "true" << "Install share destination?";
    QTest::newRow("the preparation notice") << "openExportDialog" << "proof-new" << "Preparing for upload";
    QTest::newRow("the update offer") << "downloadUpdate" << "2.0" << "Do you want to update the Quorvella plugin?";
}

// The panel closes while an alert of the container waits for an answer: the container ends at once,
// its name goes with it, and the alert's closing is no answer. Left running without listening, it
// would swallow the next panel's requests and keep a new container from starting.
void ContainerRoadsTest::endsOnExtensionWillCloseInsideAnAlert()
{
    QFETCH(QString, notification);
    QFETCH(QString, object);
    QFETCH(QString, openAlert);
    QTcpServer updateHost; // answers nothing: a connection is all it records
    QVERIFY(updateHost.listen(QHostAddress::LocalHost));
    qputenv("QUORVELLA_UPDATE_URL", "http://127.0.0.1:" + QByteArray::number(updateHost.serverPort()));
    const auto forgetHost = qScopeGuard([] { qunsetenv("QUORVELLA_UPDATE_URL"); });
    const QDir downloads(m_home.filePath(QStringLiteral("Downloads")));

    Container container(QStringLiteral("wait"));
    QVERIFY2(start(container), qPrintable(container.output()));
    const qsizetype importsBefore = imports();
    const qsizetype openedBefore = m_host.openedShareDialogs().size();
    post(notification, object);
    QTRY_VERIFY2_WITH_TIMEOUT(container.alerts().contains(openAlert), qPrintable(container.output()), 20000);

    closeExtension(container);
    QCOMPARE(container.alerts(), QStringList{openAlert});
    QCOMPARE(imports(), importsBefore);
    QCOMPARE(m_host.openedShareDialogs().size(), openedBefore);
    QCOMPARE(previousProofId(), QStringLiteral("old"));
    QVERIFY2(!updateHost.hasPendingConnections() && !updateHost.waitForNewConnection(0), "a download was started");
    QCOMPARE(downloads.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    nextContainerServes(openedBefore);
}

void ContainerRoadsTest::endsWhileTheEditorIsAwaited_data()
{
    QTest::addColumn<QString>("method"); // the editor's call left unanswered when the panel closes
    QTest::addColumn<QString>("notification"); // empty: the start-up's import is awaited
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<bool>("answeredLate"); // or never

    for (const bool late : {true, false}) {
        const char *when = late ? "answered after the end" : "never answered";
        QTest::addRow("the share menu's check, %s", when)
            << "CheckShareMenuItem" << "openExportDialog" << "proof-Z" << "default" << QStringList() << late;
        QTest::addRow("the asked-for import, %s", when) << "ImportDestination" << "installShareDestination" << "true"
                                                        << "Install" << QStringList{"Install share destination?"}
                                                        << late;
    }
    QTest::newRow("the start-up's import, never answered")
        << "ImportDestination" << "" << "" << "default" << QStringList() << false;
}

// The panel closes while the container waits for the editor: the container ends at once, without
// its answer; nothing it would have done after that answer is done, also when the answer comes
// later; and the next panel's request is served by a new container.
void ContainerRoadsTest::endsWhileTheEditorIsAwaited()
{
    QFETCH(QString, method);
    QFETCH(QString, notification);
    QFETCH(QString, object);
    QFETCH(QString, answers);
    QFETCH(QStringList, alerts);
    QFETCH(bool, answeredLate);
    const auto answerAtOnce = qScopeGuard([this, method] {
        m_host.holdAnswers(method, false);
        m_host.answerHeldCalls();
    });
    const qsizetype held = m_host.heldCalls(method);
    const qsizetype openedBefore = m_host.openedShareDialogs().size();

    Container container(answers);
    if (notification.isEmpty()) {
        QVERIFY(m_host.holdAnswers(method, true));
        QVERIFY2(container.start(), qPrintable(container.output()));
    } else {
        QVERIFY2(start(container), qPrintable(container.output()));
        QVERIFY(m_host.holdAnswers(method, true));
        post(notification, object);
    }
    QTRY_VERIFY2_WITH_TIMEOUT(m_host.heldCalls(method) == held + 1, qPrintable(container.output()), 20000);

    // It ends while the editor still holds the call.
    closeExtension(container);
    QCOMPARE(m_host.heldCalls(method), held + 1);
    if (answeredLate)
        QVERIFY(m_host.answerHeldCalls());
    QVERIFY(m_host.holdAnswers(method, false));
    QCOMPARE(container.alerts(), alerts);
    QCOMPARE(previousProofId(), QStringLiteral("old"));
    nextContainerServes(openedBefore);
}

// A request that the next panel sends while the closing panel's container still holds its name goes
// to a new container, which serves it; the closing one would drop it.
void ContainerRoadsTest::theNextPanelsRequestIsServedByTheNextContainer()
{
    Container closing(QStringLiteral("default"));
    QVERIFY2(start(closing), qPrintable(closing.output()));
    const qsizetype openedBefore = m_host.openedShareDialogs().size();
    qputenv("QUORVELLA_APPLICATION_PATH", QFileInfo(QStringLiteral(CONTAINER_PATH)).absolutePath().toUtf8());
    qputenv(qPrintable(alertAnswers), "default");
    const auto forget = qScopeGuard([] {
        qunsetenv("QUORVELLA_APPLICATION_PATH");
        qunsetenv(qPrintable(alertAnswers));
    });

    // As the closing panel does it, then the next panel.
    PanelLifecycle([] { return &Platform::appGroupSettings(); }, Platform::DistributedNotificationCenter::defaultCenter())
        .release();
    ExportDialogController::postExportDialogNotification(QStringLiteral("proof-next"));

    QVERIFY2(closing.waitForExit(), qPrintable(closing.output()));
    QCOMPARE(closing.process().exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_host.openedShareDialogs().size(), openedBefore + 1, 20000);
    QCOMPARE(previousProofId(), QStringLiteral("proof-next"));
    const uint pid = QDBusConnection::sessionBus().interface()->servicePid(suite()).value();
    QVERIFY(pid != 0 && qint64(pid) != closing.process().processId());
    QCOMPARE(closing.alerts(), QStringList());

    post(QStringLiteral("extensionWillClose"));
    QTRY_VERIFY_WITH_TIMEOUT(!BusProgram::isOwned(suite()), 10000);
    if (BusProgram::isOwned(suite()))
        ::kill(pid_t(pid), SIGKILL); // never leave it behind the bus
}

void ContainerRoadsTest::twoStartedTogetherImportOnce()
{
    const qsizetype importsBefore = imports();
    Container first(QString{}), second(QString{});
    first.process().start();
    second.process().start();

    QTRY_VERIFY_WITH_TIMEOUT(first.process().state() == QProcess::NotRunning
                                 || second.process().state() == QProcess::NotRunning,
                             10000);
    Container &left = first.process().state() == QProcess::NotRunning ? first : second;
    Container &staying = &left == &first ? second : first;
    QCOMPARE(left.process().exitCode(), 1);
    QVERIFY(staying.ownsName());
    QTRY_COMPARE(imports(), importsBefore + 1);
    closeExtension(staying);
    QCOMPARE(imports(), importsBefore + 1);
}

// Each start brings the editor up when it is not running, and the share dialog opens in it.
void ContainerRoadsTest::startsTheEditorWhenItDoesNotRun()
{
    const QString editor = Platform::HostAutomationBus::serviceName();
    m_host.stop();
    QTRY_VERIFY(!BusProgram::isOwned(editor));
    qputenv("QUORVELLA_APPLICATION_PATH", QFileInfo(QStringLiteral(STANDIN_HOST_PATH)).absolutePath().toUtf8());
    Container container(QStringLiteral("default"));
    qunsetenv("QUORVELLA_APPLICATION_PATH");
    const auto endEditor = qScopeGuard([&] {
        if (const uint pid = QDBusConnection::sessionBus().interface()->servicePid(editor).value())
            ::kill(pid_t(pid), SIGTERM);
        QTRY_VERIFY(!BusProgram::isOwned(editor));
        QVERIFY2(m_host.start(), qPrintable(m_host.output()));
    });

    QVERIFY2(container.start(), qPrintable(container.output()));
    QTRY_VERIFY_WITH_TIMEOUT(BusProgram::isOwned(editor), 10000);
    QTRY_COMPARE(m_host.shareMenuItems(), QList<Platform::ShareMenuItem>({{quorvellaItem, true}}));

    post(QStringLiteral("openExportDialog"), QStringLiteral("proof-18"));
    QTRY_COMPARE(m_host.openedShareDialogs(), QStringList{quorvellaItem});
    QCOMPARE(previousProofId(), QStringLiteral("proof-18"));
    closeExtension(container);
    QCOMPARE(container.alerts(), QStringList{"Preparing for upload"});
}

void ContainerRoadsTest::endsWhenTheEditorsBusEnds_data()
{
    QTest::addColumn<QString>("notification"); // empty: none is posted
    QTest::addColumn<QString>("object");
    QTest::addColumn<bool>("destinationListed"); // whether the editor's share menu lists it
    QTest::addColumn<QString>("openAlert");      // the alert left waiting for an answer
    QTest::addColumn<QString>("awaited");        // the editor's call left unanswered
    QTest::newRow("nothing open") << "" << "" << true << "" << "";
    // Nobody is left to answer it: the alert must not keep the program, and its closing is no
    // answer: the turn that opened it acts on nothing.
    QTest::newRow("the update offer waits for an answer")
        << "downloadUpdate" << "2.0" << true << "Do you want to update the Quorvella plugin?" << "";
    QTest::newRow("the preparation notice waits for an answer")
        << "openExportDialog" << "proof-new" << true << "Preparing for upload" << "";
    QTest::newRow("the missing-destination notice waits for an answer")
        << "openExportDialog" << "proof-new" << false << "Quorvella share destination not found" << "";
    QTest::newRow("the install confirmation waits for an answer")
        << "installShareDestination" << "true" << true << "Install share destination?" << "";
    // The lost bus fails the call: that failure is no answer to act on.
    QTest::newRow("the share menu's check waits for the editor")
        << "openExportDialog" << "proof-new" << true << "" << "CheckShareMenuItem";
    QTest::newRow("the asked-for import waits for the editor")
        << "installShareDestination" << "true" << true << "Install share destination?" << "ImportDestination";
}

// The editor killed with the panel open takes its session bus with it: the container can no longer
// hear "extensionWillClose", and must not live on without a parent.
void ContainerRoadsTest::endsWhenTheEditorsBusEnds()
{
    QFETCH(QString, notification);
    QFETCH(QString, object);
    QFETCH(bool, destinationListed);
    QFETCH(QString, openAlert);
    QFETCH(QString, awaited);
    PrivateSessionBus session(QStringLiteral("editor's bus"));
    QVERIFY2(session.start(), qPrintable(session.errorString()));
    const QString address = session.address();
    const QDBusConnection &bus = session.bus();
    const auto owned = [&](const QString &name) { return bus.interface()->isServiceRegistered(name).value(); };

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    environment.insert(alertAnswers, QString());
    BusProgram editor(QStringLiteral(STANDIN_HOST_PATH), Platform::HostAutomationBus::serviceName(), environment);
    // With a call out, the alerts before it are answered.
    environment.insert(alertAnswers, !awaited.isEmpty() ? QStringLiteral("Install")
                                     : openAlert.isEmpty() ? QString()
                                                           : QStringLiteral("wait"));
    BusProgram container(QStringLiteral(CONTAINER_PATH), suite(), environment);
    editor.process().start();
    QTRY_VERIFY2_WITH_TIMEOUT(owned(Platform::HostAutomationBus::serviceName()), qPrintable(editor.output()), 20000);
    container.process().start();
    QTRY_VERIFY2_WITH_TIMEOUT(editor.output().contains("standin-host: imported share destination Quorvella"),
                              qPrintable(container.output()), 20000);
    QVERIFY(owned(suite()));
    namespace HostBus = Platform::HostAutomationBus;
    QDBusInterface control(HostBus::serviceName(), HostBus::objectPath(), HostBus::interfaceName(), bus);
    if (!destinationListed)
        QCOMPARE(control.call(QStringLiteral("RemoveShareMenuItems")).type(), QDBusMessage::ReplyMessage);
    if (!awaited.isEmpty())
        QCOMPARE(control.call(QStringLiteral("HoldAnswers"), awaited, true).type(), QDBusMessage::ReplyMessage);
    if (!notification.isEmpty()) {
        Platform::DistributedNotificationCenter(bus).post(notification, object);
        if (!openAlert.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(alertsShown(container.output()).contains(openAlert),
                                      qPrintable(container.output()), 20000);
    }
    if (!awaited.isEmpty())
        QTRY_VERIFY2_WITH_TIMEOUT(editor.output().contains("standin-host: holding the answer to " + awaited),
                                  qPrintable(editor.output()), 20000);

    // With a call out, the bus goes first: the editor would fail the call if it went first.
    if (awaited.isEmpty())
        QCOMPARE(::kill(pid_t(editor.process().processId()), SIGKILL), 0);
    QVERIFY(session.kill());
    if (!awaited.isEmpty())
        QCOMPARE(::kill(pid_t(editor.process().processId()), SIGKILL), 0);

    QVERIFY2(container.waitForExit(20000), qPrintable(container.output()));
    QCOMPARE(container.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(container.process().exitCode(), 0);
    QVERIFY2(container.output().contains(QStringLiteral("Quorvella for Final Cut Pro lost its session bus and ends.")),
             qPrintable(container.output()));
    // Nothing went on after the open alert: no import or menu pick was tried (on the lost bus either
    // would have failed with an alert of its own) and no record was written.
    QCOMPARE(alertsShown(container.output()), openAlert.isEmpty() ? QStringList() : QStringList{openAlert});
    QCOMPARE(previousProofId(), QStringLiteral("old"));
}

QTEST_GUILESS_MAIN(ContainerRoadsTest)
#include "tst_containerroads.moc"
