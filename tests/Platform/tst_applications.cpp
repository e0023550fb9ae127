/*
 * Tests the Applications helpers on the D-Bus session bus, where a program counts as running while
 * it owns its bus name. The tests take names with extra named connections, launch programs, and
 * check the completion callbacks that openApplication and afterEndingOwner call. launch() waits
 * for that completion and turns a call made inside the launch, or a repeated call, into an error
 * string.
 */
#include "Platform/Applications.h"
#include "Platform/Deployment.h"
#include "Platform/HostAutomationOverDBus.h"

#include "Support/BusProgram.h"
#include "Support/FrameGuard.h"

#include <QDBusConnectionInterface>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace Applications = Platform::Applications;

class ApplicationsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runningMeansOwningTheName();
    void findsInstalledProgramsOfTheSuite();
    void launchWaitsForTheName();
    void reportsAFailedLaunch_data();
    void reportsAFailedLaunch();
    void waitsForAnOwnerAskedToEndToLetGo_data();
    void waitsForAnOwnerAskedToEndToLetGo();

private:
    // The completion's answer, once it came.
    static std::optional<std::optional<QString>> launch(const QString &path, const QString &bundleIdentifier,
                                                        int timeLimitMs);
};

void ApplicationsTest::initTestCase()
{
    // Every test talks to the session bus, so without one the whole case stops here.
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
}

void ApplicationsTest::runningMeansOwningTheName()
{
    const QString name = QStringLiteral("com.quorvella.test.running");
    QVERIFY(!Applications::isRunning(name));
    {
        // A separate named connection owns the name, so disconnecting it alone releases the name.
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other");
        QVERIFY(other.registerService(name));
        QVERIFY(Applications::isRunning(name));
    }
    QDBusConnection::disconnectFromBus("other");
    // QTRY_VERIFY gives the bus time to drop the name after the disconnect.
    QTRY_VERIFY(!Applications::isRunning(name));
}

void ApplicationsTest::findsInstalledProgramsOfTheSuite()
{
    QTemporaryDir empty, installed;
    // An empty file named quorvella-container, not yet executable.
    QFile program(installed.filePath("quorvella-container"));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.close();
    const QString suite = Platform::Deployment::suiteIdentifier();

    // A colon-separated search path: the empty folder first, then the folder holding the program.
    qputenv("QUORVELLA_APPLICATION_PATH", (empty.path() + ':' + installed.path()).toUtf8());
    QCOMPARE(Applications::urlForApplication(suite), QString()); // not executable
    QVERIFY(program.setPermissions(program.permissions() | QFile::ExeOwner));
    // Once the file is executable, the suite's identifier resolves to the program's file path.
    QCOMPARE(Applications::urlForApplication(suite), program.fileName());
    QCOMPARE(Applications::urlForApplication(QStringLiteral("com.example.unknown")), QString());
    qunsetenv("QUORVELLA_APPLICATION_PATH");
}

// An empty outer optional means no completion came within the time limit plus five seconds; an
// empty inner one means a launch without error; otherwise the inner value is the error text.
std::optional<std::optional<QString>> ApplicationsTest::launch(const QString &path, const QString &bundleIdentifier,
                                                               int timeLimitMs)
{
    std::optional<std::optional<QString>> answer;
    int calls = 0;
    const FrameGuard guard;
    Applications::openApplication(path, bundleIdentifier, guard([&](const std::optional<QString> &error) {
        answer = error;
        ++calls;
    }), timeLimitMs);
    // The completion must come later, from the event loop; a call made during openApplication is
    // turned into an error string.
    if (answer) // never inside the call
        return std::optional<QString>(QStringLiteral("<completion ran inside the call>"));
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, timeLimitMs + 5000))
        return std::nullopt;
    // A further 50 ms catches a completion that runs twice.
    QTest::qWait(50);
    if (calls > 1)
        return std::optional<QString>(QStringLiteral("<completion ran %1 times>").arg(calls));
    return answer;
}

void ApplicationsTest::launchWaitsForTheName()
{
    const QString host = Platform::HostAutomationBus::serviceName();
    // Launches the program at STANDIN_HOST_PATH and expects success once it owns its service name,
    // within 10 s.
    const auto answer = launch(QStringLiteral(STANDIN_HOST_PATH), host, 10000);

    QVERIFY(answer.has_value());
    QCOMPARE(*answer, std::nullopt);
    QVERIFY(Applications::isRunning(host));
    // The owner's pid comes from the bus, so the launched program can be ended with SIGTERM and no
    // later test finds the name owned.
    const uint pid = QDBusConnection::sessionBus().interface()->servicePid(host).value();
    QVERIFY(pid > 0);
    ::kill(pid_t(pid), SIGTERM);
    QTRY_VERIFY(!Applications::isRunning(host));
}

void ApplicationsTest::reportsAFailedLaunch_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    QTest::newRow("no such program") << "/nonexistent/quorvella-container"
                                     << "The application at /nonexistent/quorvella-container could not be started.";
    // /bin/true starts and exits without owning the name, so the 300 ms limit runs out; the
    // message gives that limit as 0.3 seconds.
    QTest::newRow("never owns the name") << "/bin/true"
                                         << "The application com.quorvella.test.silent did not start within 0.3 seconds.";
}

void ApplicationsTest::reportsAFailedLaunch()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    const auto answer = launch(path, QStringLiteral("com.quorvella.test.silent"), 300);
    QVERIFY(answer.has_value());
    QCOMPARE(*answer, std::optional<QString>(error));
}

void ApplicationsTest::waitsForAnOwnerAskedToEndToLetGo_data()
{
    QTest::addColumn<bool>("askedToEnd");
    QTest::addColumn<bool>("letsGo");
    QTest::addColumn<QString>("error");
    QTest::newRow("not asked: at once") << false << false << "";
    QTest::newRow("asked, lets go") << true << true << "";
    QTest::newRow("asked, keeps it")
        << true << false << "The application com.quorvella.test.ending did not end within 0.3 seconds.";
}

// A request must not go to a program that was asked to end: it would drop it. The wait ends when
// that owner lets the name go, or with an error.
void ApplicationsTest::waitsForAnOwnerAskedToEndToLetGo()
{
    QFETCH(bool, askedToEnd);
    QFETCH(bool, letsGo);
    QFETCH(QString, error);
    const QString name = QStringLiteral("com.quorvella.test.ending");
    QDBusConnection ending = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "ending");
    // Drops the name however the test returns, including on a failed check.
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus("ending"); });
    QVERIFY(ending.registerService(name));

    // Marks the name's owner as asked to end, so afterEndingOwner must wait for it.
    if (askedToEnd)
        Applications::endRequested(QDBusConnection::sessionBus(), name);
    std::optional<std::optional<QString>> answer;
    bool released = false;
    std::optional<bool> answeredAfterRelease;
    const FrameGuard guard;
    Applications::afterEndingOwner(name, guard([&](const std::optional<QString> &result) {
        answer = result;
        answeredAfterRelease = released;
    }), 300);
    // When the owner was not asked to end, the completion runs inside afterEndingOwner; when it
    // was asked, the completion waits.
    QCOMPARE(answer.has_value(), !askedToEnd);
    if (letsGo) {
        // Whatever the bus has answered so far has been handled.
        QDBusConnection::sessionBus().interface()->call(QStringLiteral("GetId"));
        QCoreApplication::processEvents();
        released = true;
        QVERIFY(ending.unregisterService(name));
    }

    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, error.isEmpty() ? std::nullopt : std::optional<QString>(error));
    // True only when the completion followed the release; the other rows answer while released is
    // still false.
    QCOMPARE(answeredAfterRelease, std::optional<bool>(letsGo));
}

QTEST_GUILESS_MAIN(ApplicationsTest)
#include "tst_applications.moc"
