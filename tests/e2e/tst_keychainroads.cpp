// The suite's programs with a keychain daemon that does not answer for a while (stopped), on a
// private bus and keyring with the stand-in service: the panel and the export program find the
// session once the keychain answers, and both end soon when they quit while it does not.
#include "Support/BusProgram.h"
#include "Support/ExportRoad.h"
#include "Support/HostControlCalls.h"
#include "Support/StalledKeychain.h"
#include "Support/SuiteKeychain.h"
#include "Support/SuiteOnService.h"
#include "standins/ServiceProcess.h"

#include "Platform/Deployment.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/HostAutomationOverDBus.h"
#include "Platform/SecretServiceKeychain.h"
#include "Platform/SettingsStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QString exportName()
{
    return Platform::Deployment::exportIdentifier();
}

// The desktop's prompter as the keychain daemon reaches it on the bus: it records the prompts it is
// asked for and shows them for ever, as to a user who has not typed the password yet.
class WaitingPrompter : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.keyring.internal.Prompter")

public:
    QStringList calls;

public slots:
    void BeginPrompting(const QDBusObjectPath &) { calls.append(QStringLiteral("BeginPrompting")); }
    void PerformPrompt(const QDBusObjectPath &, const QString &type, const QVariantMap &, const QString &)
    {
        calls.append(QStringLiteral("PerformPrompt ") + type);
    }
    void StopPrompting(const QDBusObjectPath &) { calls.append(QStringLiteral("StopPrompting")); }
};

} // namespace

class KeychainRoadsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void panelSignsInWhenTheKeychainAnswers();
    void editorQuitsSoonWhileTheKeychainStalls();
    void exportWaitsForTheKeychainAndKeepsAnswering();
    void exportQuitsSoonAndLetsAnotherCopyTakeTheMovie();
    void signOutHoldsWhenTheKeychainMissedIt();
    void exportNamesTheMovieItCouldNotTake_data();
    void exportNamesTheMovieItCouldNotTake();
    void exportTellsAFailedReadFromNoSession();
    void exportWaitsWhileTheUnlockPromptIsUp(); // leaves the keyring locked: the last one

private:
    std::unique_ptr<BusProgram> startEditor(const QStringList &arguments);
    static QProcessEnvironment answeringAlerts();
    bool handOver(const QStringList &paths);
    QStringList browserAddresses() const;

    StandinTesting::ServiceProcess m_service;
    QTemporaryDir m_folder;
    QTemporaryDir m_configuration;
    QString m_movie;
};

void KeychainRoadsTest::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    // Settings of its own: the other roads may run beside it.
    pointSuiteAtService(m_service.url(), QStringLiteral(CONTAINER_PATH), &m_configuration);
    qputenv("QUORVELLA_WEB_APP_URL", "http://127.0.0.1:9/web");
    qputenv("QUORVELLA_APPLICATION_PATH", QFileInfo(QStringLiteral(CONTAINER_PATH)).absolutePath().toUtf8() + ':'
                                              + QFileInfo(QStringLiteral(EXPORT_PATH)).absolutePath().toUtf8());

    // The desktop's browser: records each address it is asked to open.
    QVERIFY(installRecordingBrowser(m_folder.path()));

    m_movie = m_folder.filePath(QStringLiteral("clip.mov"));
    QFile movie(m_movie);
    QVERIFY(movie.open(QIODevice::WriteOnly));
    movie.write(QByteArray(64 * 1024, 'm'));
}

void KeychainRoadsTest::cleanup()
{
    QFile::remove(m_folder.filePath(QStringLiteral("browser.log")));
    // No program of the test outlives it: each ends on the notifications of the panel.
    auto &center = Platform::DistributedNotificationCenter::defaultCenter();
    center.post(QStringLiteral("extensionWillClose"));
    QTRY_VERIFY_WITH_TIMEOUT(!BusProgram::isOwned(exportName()), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!BusProgram::isOwned(Platform::Deployment::suiteIdentifier()), 20000);
}

std::unique_ptr<BusProgram> KeychainRoadsTest::startEditor(const QStringList &arguments)
{
    auto editor = std::make_unique<BusProgram>(QStringLiteral(STANDIN_HOST_PATH), Platform::HostAutomationBus::serviceName());
    editor->process().setArguments(arguments + QStringList{"--extensions", QStringLiteral(EXTENSIONS_DIR)});
    if (!editor->start(20000))
        return nullptr;
    return editor;
}

// Alerts answered at once, each printed as an "Alert: " line.
QProcessEnvironment KeychainRoadsTest::answeringAlerts()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVELLA_ALERT_TEST_ANSWERS"), QString());
    return environment;
}

bool KeychainRoadsTest::handOver(const QStringList &paths)
{
    return handOverToExport(paths);
}

QStringList KeychainRoadsTest::browserAddresses() const
{
    return openedAddresses(m_folder.path());
}

// A user who takes their time to unlock the keychain sees the landing page first, and then their
// dashboard without signing in again.
void KeychainRoadsTest::panelSignsInWhenTheKeychainAnswers()
{
    storeSuiteSession(m_service.sessionJson());
    StalledKeychain keychain;
    QVERIFY(keychain.isStalled());
    const auto editor = startEditor({"--open-panel"});
    QVERIFY(editor);
    QTRY_VERIFY2_WITH_TIMEOUT(call<bool>("HasItem", QStringLiteral("loginButton")), qPrintable(editor->output()), 20000);
    QVERIFY2(editor->output().contains("Error: The keychain did not answer within 2 seconds"), qPrintable(editor->output()));

    keychain.resume();
    QTRY_VERIFY2_WITH_TIMEOUT(call<bool>("HasItem", QStringLiteral("proof p-1001")), qPrintable(editor->output()), 60000);
    QVERIFY(!call<bool>("HasItem", QStringLiteral("loginButton")));
    call("ClosePanel");
    call("Quit");
    QVERIFY(editor->waitForExit(20000));
    QVERIFY2(!editor->output().contains(".qml:"), qPrintable(editor->output()));
}

// Signed out while the keychain does not answer: the editor still ends a few seconds after it is
// quit, and says that the keychain was not changed.
void KeychainRoadsTest::editorQuitsSoonWhileTheKeychainStalls()
{
    storeSuiteSession(m_service.sessionJson());
    const auto editor = startEditor({"--open-panel"});
    QVERIFY(editor);
    QTRY_VERIFY2_WITH_TIMEOUT(call<bool>("HasItem", QStringLiteral("proof p-1001")), qPrintable(editor->output()), 60000);

    StalledKeychain keychain;
    QVERIFY(keychain.isStalled());
    QVERIFY(call<bool>("InvokeMethod", QStringLiteral("rootViewModel"), QStringLiteral("logout")));
    QTRY_VERIFY(call<bool>("HasItem", QStringLiteral("loginButton")));
    call("Quit");
    QVERIFY2(editor->waitForExit(20000), "the editor waits for the keychain at its end");
    QCOMPARE(editor->process().exitStatus(), QProcess::NormalExit);
    // The sign-out, and the writing back of the session read at the opening if that was still under way.
    QVERIFY2(editor->output().contains("Error: The keychain did not answer within 3 seconds; "), qPrintable(editor->output()));
    QVERIFY2(editor->output().contains(" of its changes were not made"), qPrintable(editor->output()));
}

// The export program asks the keychain without holding its thread: it takes files while the
// keychain is silent, and uploads the movie once the keychain says who is signed in.
void KeychainRoadsTest::exportWaitsForTheKeychainAndKeepsAnswering()
{
    storeSuiteSession(m_service.sessionJson());
    StalledKeychain keychain;
    QVERIFY(keychain.isStalled());
    BusProgram program(QStringLiteral(EXPORT_PATH), exportName());
    QVERIFY(program.start(20000));
    QVERIFY(handOver({m_movie}));
    const QString description = m_folder.filePath(QStringLiteral("clip.fcpxml"));
    QFile(description).open(QIODevice::WriteOnly);
    QVERIFY(handOver({description}));
    QVERIFY2(!program.output().contains("Alert: "), qPrintable(program.output()));
    QCOMPARE(program.process().state(), QProcess::Running);

    keychain.resume();
    QTRY_COMPARE_WITH_TIMEOUT(browserAddresses().size(), 1, 60000);
    QVERIFY(browserAddresses().first().contains(QLatin1String("/create/cep?file_id=")));
    QVERIFY2(!program.output().contains("Alert: "), qPrintable(program.output()));
    Platform::DistributedNotificationCenter::defaultCenter().post(QStringLiteral("userLogout"));
    QVERIFY(program.waitForExit(20000));
    QCOMPARE(program.process().exitCode(), 0);
}

// Told to end while the keychain does not answer, the export program gives up its name at once and
// ends a few seconds later: a movie handed over meanwhile goes to a new copy, which uploads it.
void KeychainRoadsTest::exportQuitsSoonAndLetsAnotherCopyTakeTheMovie()
{
    storeSuiteSession(m_service.sessionJson());
    StalledKeychain keychain;
    QVERIFY(keychain.isStalled());
    BusProgram ending(QStringLiteral(EXPORT_PATH), exportName());
    QVERIFY(ending.start(20000));
    // Answered after the start-up, which listens for the notifications first.
    const QString description = m_folder.filePath(QStringLiteral("clip.fcpxml"));
    QFile(description).open(QIODevice::WriteOnly);
    QVERIFY(handOver({description}));

    Platform::DistributedNotificationCenter::defaultCenter().post(QStringLiteral("extensionWillClose"));
    QTRY_VERIFY_WITH_TIMEOUT(!BusProgram::isOwned(exportName()), 20000);
    QVERIFY(handOver({m_movie}));
    QVERIFY2(ending.waitForExit(20000), "the export program waits for the keychain at its end");
    QCOMPARE(ending.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(ending.process().exitCode(), 0);

    keychain.resume();
    QTRY_COMPARE_WITH_TIMEOUT(browserAddresses().size(), 1, 60000);
    QVERIFY(BusProgram::isOwned(exportName()));
}

// Signed out while the keychain does not answer, and the editor quit before it did: the delete was
// never made, but the sign-out holds. The next program to start (here the export program, then the
// panel) finds the session left over, counts nobody signed in and deletes it.
void KeychainRoadsTest::signOutHoldsWhenTheKeychainMissedIt()
{
    storeSuiteSession(m_service.sessionJson());
    {
        const auto editor = startEditor({"--open-panel"});
        QVERIFY(editor);
        QTRY_VERIFY2_WITH_TIMEOUT(call<bool>("HasItem", QStringLiteral("proof p-1001")), qPrintable(editor->output()),
                                  60000);
        StalledKeychain keychain;
        QVERIFY(keychain.isStalled());
        QVERIFY(call<bool>("InvokeMethod", QStringLiteral("rootViewModel"), QStringLiteral("logout")));
        QTRY_VERIFY(call<bool>("HasItem", QStringLiteral("loginButton")));
        call("Quit");
        QVERIFY2(editor->waitForExit(20000), "the editor waits for the keychain at its end");
        QVERIFY2(editor->output().contains(" of its changes were not made"), qPrintable(editor->output()));
    } // the keychain answers again
    Platform::SecretServiceKeychain keychain(Platform::Deployment::keychainAccessGroup());
    QCOMPARE(keychain.readData(Platform::Deployment::keychainKey()).outcome, Platform::KeychainRead::Outcome::found);

    BusProgram program(QStringLiteral(EXPORT_PATH), exportName(), answeringAlerts());
    QVERIFY(program.start(20000));
    QVERIFY(handOver({m_movie}));
    QVERIFY2(program.waitForExit(30000), qPrintable(program.output()));
    QVERIFY2(program.output().contains(QStringLiteral("Please login first from the Final Cut Pro extension.")),
             qPrintable(program.output()));
    QVERIFY(browserAddresses().isEmpty());
    QCOMPARE(keychain.readData(Platform::Deployment::keychainKey()).outcome, Platform::KeychainRead::Outcome::notFound);

    const auto editor = startEditor({"--open-panel"});
    QVERIFY(editor);
    QTRY_VERIFY2_WITH_TIMEOUT(call<bool>("HasItem", QStringLiteral("loginButton")), qPrintable(editor->output()), 20000);
    QVERIFY(!call<bool>("HasItem", QStringLiteral("proof p-1001")));
    call("ClosePanel");
    call("Quit");
    QVERIFY(editor->waitForExit(20000));
}

void KeychainRoadsTest::exportNamesTheMovieItCouldNotTake_data()
{
    QTest::addColumn<QString>("notification");
    QTest::addColumn<int>("signalNumber"); // sent to the program instead of the notification, when not 0
    QTest::newRow("panel closed") << "extensionWillClose" << 0;
    QTest::newRow("desktop logout (SIGTERM)") << "" << int(SIGTERM);
    QTest::newRow("terminal interrupt (SIGINT)") << "" << int(SIGINT);
    QTest::newRow("terminal closed (SIGHUP)") << "" << int(SIGHUP);
}

// A movie handed over while the keychain has not said who is signed in, then the program is told
// to end: the movie is named as not uploaded, with the reason, and "uploads" holds nothing of it.
// More ending signals while it waits for the keychain at its end do not cut that end short.
void KeychainRoadsTest::exportNamesTheMovieItCouldNotTake()
{
    QFETCH(QString, notification);
    QFETCH(int, signalNumber);
    storeSuiteSession(m_service.sessionJson());
    StalledKeychain keychain;
    QVERIFY(keychain.isStalled());
    BusProgram program(QStringLiteral(EXPORT_PATH), exportName(), answeringAlerts());
    QVERIFY(program.start(20000));
    QVERIFY(handOver({m_movie}));
    const pid_t pid = pid_t(program.process().processId());
    if (signalNumber)
        QCOMPARE(::kill(pid, signalNumber), 0);
    else
        Platform::DistributedNotificationCenter::defaultCenter().post(notification);

    QTRY_VERIFY_WITH_TIMEOUT(!BusProgram::isOwned(exportName()), 20000);
    for (const int again : {SIGTERM, SIGINT, SIGHUP})
        ::kill(pid, again);
    QVERIFY2(program.waitForExit(30000), qPrintable(program.output()));
    const QString output = program.output();
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.process().exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("Error: The movie %1 was not uploaded: Quorvella Export ended while it "
                                            "waited for the keychain to say who is signed in.")
                                 .arg(m_movie)),
             qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("Alert: ")), qPrintable(output));
    const QByteArray uploads = Platform::appGroupSettings().value(QStringLiteral("uploads")).toByteArray();
    QVERIFY2(!uploads.contains("clip.mov"), uploads.constData());
    keychain.resume();
    QVERIFY(browserAddresses().isEmpty());
}

// The keychain daemon dies while the export program waits for its answer: a read that failed is
// not a keychain without a session. The user is told the keychain could not be read, and the movie
// is named with that cause. The daemon is started again for the tests after this one.
void KeychainRoadsTest::exportTellsAFailedReadFromNoSession()
{
    storeSuiteSession(m_service.sessionJson());
    const pid_t daemon = StalledKeychain::secretServiceProcess();
    StalledKeychain keychain;
    QVERIFY(keychain.isStalled());
    BusProgram program(QStringLiteral(EXPORT_PATH), exportName(), answeringAlerts());
    QVERIFY(program.start(20000));
    QVERIFY(handOver({m_movie}));
    QCOMPARE(::kill(daemon, SIGKILL), 0);
    keychain.resume();

    QVERIFY2(program.waitForExit(30000), qPrintable(program.output()));
    const QString output = program.output();
    QVERIFY2(program.process().exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("The keychain could not be read")), qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("You are not logged in")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("Error: The movie %1 was not uploaded: Quorvella Export ended because the "
                                            "keychain could not say who is signed in.")
                                 .arg(m_movie)),
             qPrintable(output));
    QVERIFY(browserAddresses().isEmpty());

    // As tests/with-keyring.sh starts it, in place of the one the bus started on the next call, which
    // knows nothing of the test's keyring.
    QProcess restart;
    restart.start(QStringLiteral("gnome-keyring-daemon"),
                  {QStringLiteral("--replace"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    QVERIFY(restart.waitForStarted());
    restart.write("quorvella-ci\n");
    restart.closeWriteChannel();
    QVERIFY(restart.waitForFinished(20000));
    QTRY_VERIFY_WITH_TIMEOUT(StalledKeychain::secretServiceProcess() > 0, 20000);
}

// A locked keyring asks the user for its password: the export program waits for them with its
// bus answering, and a quit still ends it soon, however long the prompt stays up.
void KeychainRoadsTest::exportWaitsWhileTheUnlockPromptIsUp()
{
    storeSuiteSession(m_service.sessionJson());
    WaitingPrompter prompter;
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.registerObject(QStringLiteral("/org/gnome/keyring/Prompter"), &prompter, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QStringLiteral("org.gnome.keyring.SystemPrompter")));
    QDBusMessage lock = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                       QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
    const QDBusMessage locked = bus.call(lock);
    QVERIFY2(locked.type() == QDBusMessage::ReplyMessage, qPrintable(locked.errorMessage()));

    BusProgram program(QStringLiteral(EXPORT_PATH), exportName());
    QVERIFY(program.start(20000));
    QTRY_VERIFY_WITH_TIMEOUT(prompter.calls.contains(QStringLiteral("BeginPrompting")), 20000);
    QVERIFY(handOver({m_movie}));
    const QString description = m_folder.filePath(QStringLiteral("clip.fcpxml"));
    QFile(description).open(QIODevice::WriteOnly);
    QVERIFY(handOver({description}));
    QVERIFY2(!program.output().contains("Alert: "), qPrintable(program.output()));
    QCOMPARE(program.process().state(), QProcess::Running);

    Platform::DistributedNotificationCenter::defaultCenter().post(QStringLiteral("extensionWillClose"));
    QVERIFY2(program.waitForExit(20000), "the export program waits for the keychain at its end");
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    QVERIFY2(!program.output().contains("Alert: "), qPrintable(program.output()));
    QVERIFY(browserAddresses().isEmpty());
}

QTEST_MAIN(KeychainRoadsTest)
#include "tst_keychainroads.moc"
