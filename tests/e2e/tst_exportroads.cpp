// The export road with real processes on a private bus and keyring: the stand-in editor hands a
// movie to the export program, which uploads it to the stand-in service, keeps "uploads" in the app
// group, opens the create page in the browser (a recording stand-in for xdg-open) and ends on the
// extension's notifications.
#include "ExportApplication/CraftedMovies.h"
#include "ExportApplication/DescriptorTesting.h"
#include "Support/BusProgram.h"
#include "Support/ExportRoad.h"
#include "Support/MovieChanges.h"
#include "Support/PrivateSessionBus.h"
#include "Support/StalledDisk.h"
#include "standins/ServiceProcess.h"

#include "ExportApplication/Scripting/DescriptorConversions.h"
#include "ExportApplication/Scripting/MakeCommand.h"
#include "ExportApplication/Scripting/ScriptingBus.h"
#include "ExportApplication/Scripting/ScriptingDictionary.h"

#include "Platform/Deployment.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/Log.h"
#include "Platform/SecretServiceKeychain.h"
#include "Platform/SettingsStore.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString previousProofIdKey = QStringLiteral("previousProofId");
const QString uploadsKey = QStringLiteral("uploads");

QString exportName()
{
    return Platform::Deployment::exportIdentifier();
}

// The entries' file names and progress in each "uploads" value, as "[clip.mov 25]".
QString describeUploads(const QVariant &value)
{
    QStringList entries;
    for (const QJsonValue &entry : QJsonDocument::fromJson(value.toByteArray()).array())
        entries.append(entry[u"filename"].toString() + u' ' + QString::number(entry[u"progress"].toDouble()));
    return u'[' + entries.join(u',') + u']';
}

// The script error of an answer of the scripting service, or none for a reply.
Scripting::ScriptReply replyOf(const QDBusMessage &answer)
{
    if (answer.type() != QDBusMessage::ErrorMessage)
        return {};
    if (answer.errorName() != Scripting::Bus::errorName())
        return Scripting::ScriptReply{Scripting::Descriptor(), 1, answer.errorName() + u' ' + answer.errorMessage()};
    return Scripting::Bus::replyFromError(answer.errorMessage());
}

QDBusMessage scriptingCall(const QString &method, const Scripting::Descriptor &argument)
{
    QDBusMessage call = QDBusMessage::createMethodCall(exportName(), Scripting::Bus::objectPath(),
                                                       Scripting::Bus::interfaceName(), method);
    call << QVariant::fromValue(Scripting::Bus::flatten(argument));
    return call;
}

// An Open of a file sent to the scripting service as the editor sends it, and a call right behind
// it that asks for nothing there is: the service answers it while the file is still read.
struct OpenAndPing
{
    explicit OpenAndPing(const QString &path)
        : client(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor")))
        , open(client.asyncCall(scriptingCall(QStringLiteral("Open"), Scripting::descriptorWithURL(QUrl::fromLocalFile(path))),
                                answerWaitMs))
        , ping(client.asyncCall(scriptingCall(QStringLiteral("Get"), Scripting::Descriptor::text(QStringLiteral("ping"))),
                                answerWaitMs))
        , pinged(ping)
        , answered(&pinged, &QDBusPendingCallWatcher::finished)
    {
    }

    // Only a service held for good takes this long.
    static constexpr int answerWaitMs = 120000;

    bool waitForPing() { return ping.isFinished() || answered.wait(answerWaitMs); }
    // Once the movie's facts came, or its reading ended at a bound.
    bool openAnswered()
    {
        open.waitForFinished();
        return open.isFinished();
    }

    QDBusConnection client;
    QDBusPendingCall open;
    QDBusPendingCall ping;
    QDBusPendingCallWatcher pinged;
    QSignalSpy answered;
};

} // namespace

class ExportRoadsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void uploadsAMovieTheEditorHandsOver();
    void withoutSessionAlertsAndEnds();
    void editorStartsTheProgramWhenItIsNotRunning();
    void aQuitNotificationAsTheNameAppearsEndsIt_data();
    void aQuitNotificationAsTheNameAppearsEndsIt();
    void aSecondCopyLeavesTheFirstAlone();
    void ofTwoCopiesStartedTogetherTheLoserStartsNothing();
    void aNamedPipeCalledLikeAMovieIsRefused();
    void endingMidUploadLeavesNoTrace_data();
    void endingMidUploadLeavesNoTrace();
    void aMovieThatChangesWhileItIsUploadedIsRefused_data();
    void aMovieThatChangesWhileItIsUploadedIsRefused();
    void moviesThatNameOtherFilesAreRefused_data();
    void moviesThatNameOtherFilesAreRefused();
    void moviesReadTheirFactsFromTheirHeaders_data();
    void moviesReadTheirFactsFromTheirHeaders();
    void longReadingsAreAnsweredAtTheirLimits_data();
    void longReadingsAreAnsweredAtTheirLimits();
    void endsWhenItsBusEnds();
    void endsWhileADiskHoldsItsReadings_data();
    void endsWhileADiskHoldsItsReadings();

private:
    void signIn();
    QProcessEnvironment environment() const;
    BusProgram *startExport(const QString &alertAnswers = QString());
    // The program started for the first row of the running test function, still running and
    // serving, or one started now: rows that only open files share it.
    BusProgram *sharedExport();
    bool handOver(const QStringList &paths);
    QStringList browserAddresses() const;

    StandinTesting::ServiceProcess m_service;
    QTemporaryDir m_folder;
    QTemporaryDir m_configuration;
    QString m_movie;
    std::unique_ptr<BusProgram> m_export;
    QString m_sharedBy; // the test function whose rows share m_export
};

void ExportRoadsTest::initTestCase()
{
    Scripting::Bus::registerTypes();
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    // Settings of its own: the other roads may run beside it and write "previousProofId" too.
    QVERIFY(m_configuration.isValid());
    qputenv("XDG_CONFIG_HOME", m_configuration.path().toUtf8());
    qputenv("QUORVELLA_SERVICE_URL", m_service.url().toEncoded());
    qputenv("QUORVELLA_WEB_APP_URL", "http://127.0.0.1:9/web");
    qputenv("QUORVELLA_ERROR_REPORT_URL", m_service.url().toEncoded() + "/error-reports");
    qputenv("QUORVELLA_APPLICATION_PATH", QFileInfo(QStringLiteral(EXPORT_PATH)).absolutePath().toUtf8());

    // The desktop's browser: records each address it is asked to open.
    QVERIFY(installRecordingBrowser(m_folder.path()));

    // 20 MiB: the client script sends it in several pieces, each reported as progress.
    m_movie = m_folder.filePath(QStringLiteral("clip.mov"));
    QFile movie(m_movie);
    QVERIFY(movie.open(QIODevice::WriteOnly));
    QByteArray bytes(20 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    movie.write(bytes);
}

void ExportRoadsTest::init()
{
    if (m_sharedBy != QLatin1String(QTest::currentTestFunction())) {
        m_export.reset();
        m_sharedBy.clear();
    }
    QFile::remove(m_folder.filePath(QStringLiteral("browser.log")));
    Platform::appGroupSettings().remove(previousProofIdKey);
    Platform::appGroupSettings().setValue(uploadsKey, QByteArray(R"([{"id":"OLD","filename":"old.mov","progress":40,"timestamp":1}])"));
    Platform::SecretServiceKeychain keychain(Platform::Deployment::keychainAccessGroup());
    keychain.deleteItem(Platform::Deployment::keychainKey());
    Platform::SecretServiceKeychain::waitForPendingJobs();
}

void ExportRoadsTest::cleanup()
{
    if (m_sharedBy != QLatin1String(QTest::currentTestFunction()) || QTest::currentTestFailed()) {
        m_export.reset();
        m_sharedBy.clear();
    }
}

void ExportRoadsTest::signIn()
{
    Platform::SecretServiceKeychain(Platform::Deployment::keychainAccessGroup())
        .writeData(m_service.sessionJson(), Platform::Deployment::keychainKey());
    Platform::SecretServiceKeychain::waitForPendingJobs();
}

QProcessEnvironment ExportRoadsTest::environment() const
{
    return QProcessEnvironment::systemEnvironment();
}

BusProgram *ExportRoadsTest::startExport(const QString &alertAnswers)
{
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("QUORVELLA_ALERT_TEST_ANSWERS"), alertAnswers);
    m_export = std::make_unique<BusProgram>(QStringLiteral(EXPORT_PATH), exportName(), env);
    if (!m_export->start(20000))
        return nullptr;
    return m_export.get();
}

BusProgram *ExportRoadsTest::sharedExport()
{
    if (m_export && m_sharedBy == QLatin1String(QTest::currentTestFunction())
        && m_export->process().state() == QProcess::Running && m_export->ownsName())
        return m_export.get();
    m_sharedBy = QLatin1String(QTest::currentTestFunction());
    return startExport();
}

bool ExportRoadsTest::handOver(const QStringList &paths)
{
    return handOverToExport(paths, environment());
}

QStringList ExportRoadsTest::browserAddresses() const
{
    return openedAddresses(m_folder.path());
}

void ExportRoadsTest::uploadsAMovieTheEditorHandsOver()
{
    signIn();
    Platform::appGroupSettings().setValue(previousProofIdKey, QStringLiteral("p 1"));

    // Every value "uploads" takes, as the extension's dashboard sees them.
    QStringList seen;
    Platform::SettingsStore &appGroup = Platform::appGroupSettings();
    const auto record = [&] {
        const QString now = describeUploads(appGroup.value(uploadsKey));
        if (seen.isEmpty() || seen.last() != now)
            seen.append(now);
    };
    record();
    QObject watch; // ends the watching when the test ends
    connect(&appGroup, &Platform::SettingsStore::valueChanged, &watch, [&](const QString &key) {
        if (key == uploadsKey)
            record();
    });

    BusProgram *program = startExport();
    QVERIFY(program);
    QTRY_COMPARE_WITH_TIMEOUT(seen.last(), QStringLiteral("[]"), 10000); // the stale entry is gone at start
    const QString fixture = m_folder.filePath(QStringLiteral("clip.fcpxml"));
    QFile(fixture).open(QIODevice::WriteOnly);
    QVERIFY(handOver({m_movie, fixture}));

    QTRY_COMPARE_WITH_TIMEOUT(browserAddresses().size(), 1, 60000);
    const QUrl address(browserAddresses().first());
    QCOMPARE(address.path(), QStringLiteral("/web/create/cep"));
    const QUrlQuery query(address);
    QCOMPARE(query.queryItemValue(QStringLiteral("previous_proof_id"), QUrl::FullyDecoded), QStringLiteral("p 1"));
    QVERIFY(!appGroup.value(previousProofIdKey).isValid());

    // The service holds the movie under the id the page was given.
    const QString fileId = query.queryItemValue(QStringLiteral("file_id"), QUrl::FullyDecoded);
    const StandinTesting::HttpReply details =
        m_service.request("GET", QStringLiteral("/api/files/") + fileId, {}, m_service.token());
    QCOMPARE(details.status, 200);
    QCOMPARE(QJsonDocument::fromJson(details.body)[u"name"].toString(), QStringLiteral("clip.mov"));
    const StandinTesting::HttpReply content =
        m_service.request("GET", QStringLiteral("/api/files/%1/content").arg(fileId), {}, m_service.token());
    QCOMPARE(content.body.size(), QFileInfo(m_movie).size());

    // The dashboard saw the entry come, move and go.
    QTRY_COMPARE(seen.last(), QStringLiteral("[]"));
    QVERIFY2(seen.contains(QStringLiteral("[clip.mov 0]")), qPrintable(seen.join(u' ')));
    QVERIFY2(seen.size() >= 4, qPrintable(seen.join(u' '))); // stale, [], [clip.mov 0], ..., []

    const QString output = program->output();
    QVERIFY(!output.contains(QStringLiteral("File Received"))); // that line goes to the system log
    QVERIFY2(output.contains(QStringLiteral("Previous Proof ID: p 1")), qPrintable(output));
    QVERIFY2(!output.contains(fixture), qPrintable(output)); // the description is left alone without a word

    // It waits for the next share, and ends when the user signs out.
    QTest::qWait(300);
    QVERIFY(program->ownsName());
    Platform::DistributedNotificationCenter::defaultCenter().post(QStringLiteral("userLogout"));
    QVERIFY(program->waitForExit());
    QCOMPARE(program->process().exitCode(), 0);
}

// Two movies in one hand-over: one alert, and neither goes without a word.
void ExportRoadsTest::withoutSessionAlertsAndEnds()
{
    BusProgram *program = startExport(QStringLiteral("OK"));
    QVERIFY(program);
    const QString second = m_folder.filePath(QStringLiteral("second.mov"));
    QVERIFY(QFile::copy(m_movie, second) || QFileInfo::exists(second));
    QVERIFY(handOver({m_movie, second}));
    QVERIFY(program->waitForExit(20000));
    const QString output = program->output();
    QVERIFY2(output.contains(QStringLiteral(R"("informativeText":"You are not logged in.\n Please login first from the Final Cut Pro extension.")")),
             qPrintable(output));
    QCOMPARE(output.count(QStringLiteral("Alert: ")), 1);
    for (const QString &movie : {m_movie, second})
        QVERIFY2(output.contains(QStringLiteral("Error: The movie %1 was not uploaded: Quorvella Export ended because "
                                                "nobody is signed in.").arg(movie)),
                 qPrintable(output));
    QVERIFY(browserAddresses().isEmpty());
}

void ExportRoadsTest::editorStartsTheProgramWhenItIsNotRunning()
{
    // As after an export: the movie is handed over the moment the program owns its name, before its
    // client's page has loaded.
    signIn();
    QVERIFY(!BusProgram::isOwned(exportName()));
    QVERIFY(handOver({m_movie}));
    QVERIFY(BusProgram::isOwned(exportName()));
    QTRY_COMPARE_WITH_TIMEOUT(browserAddresses().size(), 1, 60000);
    QVERIFY(browserAddresses().first().contains(QLatin1String("/create/cep?file_id=")));

    Platform::DistributedNotificationCenter::defaultCenter().post(QStringLiteral("extensionWillClose"));
    QTRY_VERIFY_WITH_TIMEOUT(!BusProgram::isOwned(exportName()), 10000);
}

void ExportRoadsTest::aQuitNotificationAsTheNameAppearsEndsIt_data()
{
    QTest::addColumn<QString>("notification");
    QTest::newRow("panel closed") << "extensionWillClose";
    QTest::newRow("signed out") << "userLogout";
}

// The name tells senders that the program listens: a notification sent the moment it appears, while
// the program's start-up has not run yet, still ends it.
void ExportRoadsTest::aQuitNotificationAsTheNameAppearsEndsIt()
{
    QFETCH(QString, notification);
    QDBusServiceWatcher watcher(exportName(), QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration);
    connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &watcher, [notification] {
        Platform::DistributedNotificationCenter::defaultCenter().post(notification);
    });
    BusProgram program(QStringLiteral(EXPORT_PATH), exportName(), environment());
    program.process().start();
    QVERIFY(program.process().waitForStarted());
    // The event loop runs meanwhile: the watcher posts from it.
    QTRY_VERIFY2_WITH_TIMEOUT(program.process().state() == QProcess::NotRunning, qPrintable(program.output()), 30000);
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
}

void ExportRoadsTest::aSecondCopyLeavesTheFirstAlone()
{
    BusProgram *first = startExport();
    QVERIFY(first);
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(EXPORT_PATH));
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 1);
    QVERIFY2(second.readAll().contains("Error: Quorvella Export cannot listen on the session bus: it is already running."),
             "no refusal printed");
    QVERIFY(first->ownsName());
    QCOMPARE(first->process().state(), QProcess::Running);
}

void ExportRoadsTest::ofTwoCopiesStartedTogetherTheLoserStartsNothing()
{
    // Both start before either owns the name; which one gets it is up to the bus.
    BusProgram one(QStringLiteral(EXPORT_PATH), exportName(), environment());
    BusProgram two(QStringLiteral(EXPORT_PATH), exportName(), environment());
    one.process().start();
    two.process().start();
    QVERIFY(one.process().waitForStarted() && two.process().waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(one.process().state() == QProcess::NotRunning || two.process().state() == QProcess::NotRunning,
                             20000);
    BusProgram &loser = one.process().state() == QProcess::NotRunning ? one : two;
    BusProgram &winner = &loser == &one ? two : one;

    QCOMPARE(loser.process().exitCode(), 1);
    const QString output = loser.output();
    QVERIFY2(output.contains(QStringLiteral("Error: Quorvella Export cannot listen on the session bus: it is already running.")),
             qPrintable(output));
    // The start-up's first line comes before its client (the web engine), the keychain and "uploads".
    QVERIFY2(!output.contains(QStringLiteral("Application did finish launching")), qPrintable(output));

    QTRY_VERIFY_WITH_TIMEOUT(winner.output().contains(QStringLiteral("Application did finish launching")), 20000);
    QVERIFY(winner.ownsName());
    QCOMPARE(winner.process().state(), QProcess::Running);
}

void ExportRoadsTest::aNamedPipeCalledLikeAMovieIsRefused()
{
    signIn();
    const QString pipe = m_folder.filePath(QStringLiteral("x.mov"));
    QFile::remove(pipe);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    BusProgram *program = startExport(QStringLiteral("OK"));
    QVERIFY(program);
    QVERIFY(handOver({pipe}));
    // Opening the pipe to read it would wait for a writer for ever: the program would hang here.
    QTRY_VERIFY2_WITH_TIMEOUT(
        program->output().contains(QStringLiteral(R"("messageText":"Error")"))
            && program->output().contains(QStringLiteral(R"("informativeText":"Error: Invalid file")")),
        qPrintable(program->output()), 30000);
}

void ExportRoadsTest::endingMidUploadLeavesNoTrace_data()
{
    QTest::addColumn<QString>("notification");
    QTest::addColumn<int>("signalNumber"); // sent to the program instead of the notification, when not 0
    QTest::newRow("panel closed") << "extensionWillClose" << 0;
    QTest::newRow("signed out") << "userLogout" << 0;
    QTest::newRow("desktop logout (SIGTERM)") << "" << int(SIGTERM);
    QTest::newRow("terminal interrupt (SIGINT)") << "" << int(SIGINT);
    QTest::newRow("terminal closed (SIGHUP)") << "" << int(SIGHUP);
}

// The client fails the running upload as the program ends: that must reach a whole program, bring
// up no alert and take the entry out of "uploads", where the dashboard would show it for good.
void ExportRoadsTest::endingMidUploadLeavesNoTrace()
{
    QFETCH(QString, notification);
    QFETCH(int, signalNumber);
    signIn();
    // Sent in 3 MB pieces, a progress report after each: the upload is far from done at the first.
    const QString movie = m_folder.filePath(QStringLiteral("long.mov"));
    QFile file(movie);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(96 * 1024 * 1024)); // sparse: nothing is written
    file.close();

    Platform::SettingsStore &appGroup = Platform::appGroupSettings();
    bool uploading = false;
    QObject watch; // ends the watching when the test ends
    connect(&appGroup, &Platform::SettingsStore::valueChanged, &watch, [&](const QString &key) {
        if (key != uploadsKey)
            return;
        for (const QJsonValue &entry : QJsonDocument::fromJson(appGroup.value(uploadsKey).toByteArray()).array())
            uploading = uploading || entry[u"progress"].toDouble() > 0;
    });

    BusProgram *program = startExport(QStringLiteral(""));
    QVERIFY(program);
    QVERIFY(handOver({movie}));
    QTRY_VERIFY_WITH_TIMEOUT(uploading, 60000);
    if (signalNumber)
        QCOMPARE(::kill(pid_t(program->process().processId()), signalNumber), 0);
    else
        Platform::DistributedNotificationCenter::defaultCenter().post(notification);

    QVERIFY(program->waitForExit(30000));
    const QString output = program->output();
    QCOMPARE(program->process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(program->process().exitCode() == 0, qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("Alert: ")), qPrintable(output));
    QVERIFY2(browserAddresses().isEmpty(), "the upload ended before the notification came");
    QTRY_COMPARE(describeUploads(appGroup.value(uploadsKey)), QStringLiteral("[]"));
    QVERIFY2(output.contains(QStringLiteral("Error: The movie %1 was not uploaded: Quorvella Export ended during its upload.")
                                 .arg(movie)),
             qPrintable(output));
}

void ExportRoadsTest::aMovieThatChangesWhileItIsUploadedIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownName"); // as the alert names it
    QTest::addColumn<QString>("change");    // what becomes of it (MovieChanges)
    QTest::newRow("it grows") << "growing.mov" << "growing.mov" << "grow";
    // A name from outside is shown as it is printed: on one line, its escape made visible.
    QTest::newRow("a name with a line break and an escape")
        << QString::fromUtf8("a\nb\x1B[2J.mov") << QString::fromUtf8("a\\nb\\x1B[2J.mov") << "grow";
    QTest::newRow("it is rewritten in place") << "rewritten.mov" << "rewritten.mov" << "rewrite";
    QTest::newRow("it is rewritten in place, its times put back")
        << "touched.mov" << "touched.mov" << "rewrite, times back";
    QTest::newRow("another file is renamed over it") << "renamed.mov" << "renamed.mov" << "rename over";
    QTest::newRow("a link to another file takes its place") << "linked.mov" << "linked.mov" << "link";
    QTest::newRow("it grows and is cut back") << "trimmed.mov" << "trimmed.mov" << "grow and cut back";
}

// The editor still writes the movie while it is uploaded, or something rewrites or replaces it: the
// client sends the file it opened, as it was then, which is not the movie. The path that no longer
// leads to that file as it was tells: the upload is refused as one that changed, with its line and
// its alert, and neither reported as sent nor handed to the create page.
void ExportRoadsTest::aMovieThatChangesWhileItIsUploadedIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, shownName);
    QFETCH(QString, change);
    signIn();
    Platform::SettingsStore &appGroup = Platform::appGroupSettings();
    appGroup.setValue(previousProofIdKey, QStringLiteral("p 2"));
    const QString movie = m_folder.filePath(name);
    QFile file(movie);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(6000000)); // sparse
    file.close();
    // Everything is sent, and the service holds the request that ends the upload until told.
    QVERIFY(m_service.setFault(QStringLiteral("uploadMediaFile"), {{"fault", "hang"}}));
    const auto clearFault = qScopeGuard([this] { m_service.reset(); });

    BusProgram *program = startExport(QStringLiteral("OK"));
    QVERIFY(program);
    QVERIFY(handOver({movie}));
    QTRY_VERIFY2_WITH_TIMEOUT(m_service.heldRequests() == 1, qPrintable(program->output()), 60000);
    QTRY_VERIFY(MovieChanges::clockPassedLastChangeOf(movie)); // some changes only a time tells
    QVERIFY(MovieChanges::change(movie, change));
    QVERIFY(m_service.releaseHeldRequests());

    // The alert, or the create page of a movie taken for sent.
    QTRY_VERIFY2_WITH_TIMEOUT(program->output().contains(QStringLiteral("Alert: ")) || !browserAddresses().isEmpty(),
                              qPrintable(program->output()), 60000);
    QVERIFY2(browserAddresses().isEmpty(), qPrintable(browserAddresses().join(u' ')));
    const QString output = program->output();
    const QStringList alerts = output.split(u'\n').filter(QRegularExpression(QStringLiteral("^Alert: ")));
    QCOMPARE(alerts.size(), 1);
    const QJsonObject alert = QJsonDocument::fromJson(alerts.first().mid(7).toUtf8()).object();
    QCOMPARE(alert.value(u"messageText").toString(), QStringLiteral("Error"));
    QCOMPARE(alert.value(u"informativeText").toString(),
             "Error: The movie " + shownName + " changed or could not be read while it was being uploaded.");
    QVERIFY2(output.contains(Platform::oneLine("Error: The movie " + movie + " was not uploaded: it changed or could "
                                                                             "not be read while it was being uploaded.")),
             qPrintable(output));
    QVERIFY(browserAddresses().isEmpty());
    QCOMPARE(appGroup.value(previousProofIdKey).toString(), QStringLiteral("p 2"));
    QTRY_COMPARE(describeUploads(appGroup.value(uploadsKey)), QStringLiteral("[]"));
    QCOMPARE(program->process().state(), QProcess::Running);
}

void ExportRoadsTest::moviesThatNameOtherFilesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents"); // "%1" stands for what it names
    QTest::addColumn<QString>("target");      // a named pipe, an address on this machine, another movie
    const QByteArray concatenation = "ffconcat version 1.0\nfile %1\n";
    const QByteArray playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\n%1\n#EXT-X-ENDLIST\n";
    QTest::newRow("concatenation list naming a pipe") << "concat.mov" << concatenation << "pipe";
    QTest::newRow("playlist naming a pipe") << "hls.mov" << playlist << "pipe";
    QTest::newRow("concatenation list naming an address") << "concat.mov" << concatenation << "address";
    QTest::newRow("playlist naming an address") << "hls.mov" << playlist << "address";
    QTest::newRow("concatenation list naming a movie") << "concat.mov" << concatenation << "movie";
    QTest::newRow("playlist naming a movie") << "hls.mov" << playlist << "movie";
}

// A file called like a movie that names other files is refused as no movie, before anything it
// names is opened: a pipe without a writer would hold the program for good (its bus name, its
// signals), an address would be reached on the user's behalf, another file read in its place.
void ExportRoadsTest::moviesThatNameOtherFilesAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, target);

    QTcpServer server; // answers nothing: a connection is all it records
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString pipe = m_folder.filePath(QStringLiteral("pipe.mov"));
    QFile::remove(pipe);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString other = m_folder.filePath(QStringLiteral("other.mov"));
    QFile::remove(other);
    QVERIFY(QFile::copy(QStringLiteral(FIXTURE_MOVIES "/one-second-600.mov"), other));
    const QByteArray named = target == "pipe"      ? QByteArray("pipe.mov")
                             : target == "address" ? "http://127.0.0.1:" + QByteArray::number(server.serverPort()) + "/clip.mov"
                                                   : QByteArray("other.mov");
    const QString path = m_folder.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(contents.replace("%1", named)) > 0);
    file.close();

    BusProgram *program = sharedExport();
    QVERIFY(program);
    OpenAndPing calls(path);
    const bool pinged = calls.waitForPing();
    if (!pinged) {
        // A writer lets a program held in the pipe's open go, so that it can be stopped.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    QVERIFY2(pinged, "the program held its thread in an open");
    QCOMPARE(replyOf(calls.ping.reply()).errorNumber, Scripting::ScriptError::noSuchObject);
    QVERIFY(calls.openAnswered());
    const Scripting::ScriptReply opened = replyOf(calls.open.reply());
    QCOMPARE(opened.errorNumber, Scripting::ScriptError::eventFailed);
    QVERIFY2(opened.errorString.contains(name) && opened.errorString.contains(QStringLiteral("not a QuickTime or MPEG-4 movie")),
             qPrintable(opened.errorString));
    QVERIFY2(!server.hasPendingConnections() && !server.waitForNewConnection(0), "the program reached the address");
    QCOMPARE(program->process().state(), QProcess::Running);
    QVERIFY(program->ownsName());
}

void ExportRoadsTest::moviesReadTheirFactsFromTheirHeaders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QString>("frameDuration");
    QTest::newRow("29.97 fps") << "ntsc-2997.mov" << "2002/1000s" << QSizeF(320, 180) << "1001/30000s";
    QTest::newRow("10 s at time scale 600") << "ten-seconds-600.mov" << "6000/600s" << QSizeF(64, 36) << "24/600s";
    // The header says 0: the length is in the fragments.
    QTest::newRow("fragmented") << "fragmented.mov" << "10000/1000s" << QSizeF(64, 36) << "24/600s";
    QTest::newRow("fragmented, with an index") << "fragmented-indexed.mov" << "10000/1000s" << QSizeF(64, 36) << "24/600s";
    // 412 KiB, 432 MB once decoded: read without decoding it, the facts are there at once.
    QTest::newRow("one 12000x12000 PNG frame") << "huge-png-frame.mov" << "40/1000s" << QSizeF(12000, 12000) << "100/2500s";
}

// Movies made by ffmpeg, opened by the real program: the call behind the open is answered, and
// the asset tells the movie's duration, frame size and frame duration (its time scales and rate).
void ExportRoadsTest::moviesReadTheirFactsFromTheirHeaders()
{
    QFETCH(QString, name);
    QFETCH(QString, duration);
    QFETCH(QSizeF, size);
    QFETCH(QString, frameDuration);
    const QString movie = m_folder.filePath(name);
    QFile::remove(movie);
    QVERIFY(QFile::copy(QStringLiteral(FIXTURE_MOVIES "/") + name, movie));

    BusProgram *program = sharedExport();
    QVERIFY(program);
    OpenAndPing calls(movie);
    QVERIFY(calls.waitForPing());
    QCOMPARE(replyOf(calls.ping.reply()).errorNumber, Scripting::ScriptError::noSuchObject);
    QVERIFY(calls.openAnswered());
    const Scripting::ScriptReply opened = replyOf(calls.open.reply());
    QVERIFY2(!opened.failed(), qPrintable(opened.errorString));
    const Scripting::Descriptor asset = Scripting::Bus::unflatten(
        qdbus_cast<Scripting::Bus::Nodes>(calls.open.reply().arguments().value(0))).value_or(Scripting::Descriptor());
    QVERIFY(Scripting::specifierFromDescriptor(asset));

    Scripting::Bus::Client client(calls.client, OpenAndPing::answerWaitMs);
    QCOMPARE(client.get(propertyOf(asset, "duration")).result, Scripting::Descriptor::text(duration));
    QCOMPARE(client.get(propertyOf(asset, "frameDuration")).result, Scripting::Descriptor::text(frameDuration));
    Scripting::Descriptor frameSize = Scripting::Descriptor::list();
    frameSize.insert(Scripting::Descriptor::float64(size.width()), 1);
    frameSize.insert(Scripting::Descriptor::float64(size.height()), 2);
    QCOMPARE(client.get(propertyOf(asset, "frameSize")).result, frameSize);
}

void ExportRoadsTest::longReadingsAreAnsweredAtTheirLimits_data()
{
    QTest::addColumn<QByteArray>("movie");
    QTest::addColumn<QByteArray>("hole");
    QTest::addColumn<QString>("duration"); // none: refused
    QTest::addColumn<QString>("refusal");  // a pattern
    CraftedMovies::addLongReadingRows();
}

// Small movies on which libavformat works for seconds between two reads and takes gigabytes,
// opened by the real program after a plain one: the call behind the open is answered, the open
// gives the facts or names a bound it went past, and the program holds no more memory than
// for the plain one.
void ExportRoadsTest::longReadingsAreAnsweredAtTheirLimits()
{
    QFETCH(QByteArray, movie);
    QFETCH(QByteArray, hole);
    QFETCH(QString, duration);
    QFETCH(QString, refusal);
    const QString plain = m_folder.filePath(QStringLiteral("plain.mov"));
    const QString path = m_folder.filePath(QStringLiteral("long.mov"));
    QVERIFY(CraftedMovies::writeMovie(plain, CraftedMovies::movie(CraftedMovies::Track())));
    QVERIFY(CraftedMovies::writeMovie(path, movie, hole));

    BusProgram *program = sharedExport();
    QVERIFY(program);
    const qint64 pid = program->process().processId();
    OpenAndPing plainCalls(plain);
    QVERIFY(plainCalls.waitForPing());
    QVERIFY2(!replyOf(plainCalls.open.reply()).failed(), qPrintable(replyOf(plainCalls.open.reply()).errorString));
    const qint64 plainPeakKb = CraftedMovies::peakMemoryKb(pid);
    QVERIFY(plainPeakKb > 0);

    OpenAndPing calls(path);
    QVERIFY(calls.waitForPing());
    QCOMPARE(replyOf(calls.ping.reply()).errorNumber, Scripting::ScriptError::noSuchObject);
    QVERIFY(calls.openAnswered());
    const Scripting::ScriptReply opened = replyOf(calls.open.reply());
    if (duration.isNull()) {
        QCOMPARE(opened.errorNumber, Scripting::ScriptError::eventFailed);
        const QString prefix = QStringLiteral("long.mov\u201d couldn\u2019t be opened: ");
        const qsizetype at = opened.errorString.indexOf(prefix);
        QVERIFY2(at >= 0 && QRegularExpression(refusal).match(opened.errorString.mid(at + prefix.size())).hasMatch(),
                 qPrintable(opened.errorString));
    } else {
        QVERIFY2(!opened.failed(), qPrintable(opened.errorString));
        const Scripting::Descriptor asset = Scripting::Bus::unflatten(
            qdbus_cast<Scripting::Bus::Nodes>(calls.open.reply().arguments().value(0))).value_or(Scripting::Descriptor());
        Scripting::Bus::Client client(calls.client, OpenAndPing::answerWaitMs);
        QCOMPARE(client.get(propertyOf(asset, "duration")).result, Scripting::Descriptor::text(duration));
    }
    const qint64 peakKb = CraftedMovies::peakMemoryKb(pid);
    QVERIFY2(peakKb - plainPeakKb < 64 * 1000, qPrintable(QStringLiteral("%1 kB more than for a plain movie").arg(peakKb - plainPeakKb)));
    QCOMPARE(program->process().state(), QProcess::Running);
    QVERIFY(program->ownsName());
}

// The session ended (its bus daemon gone), here with no keychain daemon at all: no notification can
// reach the program any more, so it must not live on by itself.
void ExportRoadsTest::endsWhenItsBusEnds()
{
    PrivateSessionBus session(QStringLiteral("ending session"));
    QVERIFY2(session.start(), qPrintable(session.errorString()));
    const QString address = session.address();
    const QDBusConnection &bus = session.bus();

    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("QUORVELLA_ALERT_TEST_ANSWERS"), QString());
    BusProgram program(QStringLiteral(EXPORT_PATH), exportName(), env);
    program.process().start();
    QTRY_VERIFY2_WITH_TIMEOUT(bus.interface()->isServiceRegistered(exportName()).value(), qPrintable(program.output()),
                              20000);
    QTRY_VERIFY2_WITH_TIMEOUT(program.output().contains(QStringLiteral("Application did finish launching")),
                              qPrintable(program.output()), 20000);

    QVERIFY(session.kill());
    QVERIFY2(program.waitForExit(30000), qPrintable(program.output()));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    QVERIFY2(program.output().contains(QStringLiteral("Quorvella Export lost its session bus and ends.")),
             qPrintable(program.output()));
}

// Movies on a disk that does not answer, opened by the editor: more than run at once, so that some
// wait their turn. A call from another connection is answered while the disk holds them, and
// SIGTERM ends the program before their readings would have given up on the disk: every open is
// answered by the program's end, none by the disk's refusal.
void ExportRoadsTest::endsWhileADiskHoldsItsReadings_data()
{
    QTest::addColumn<bool>("looks"); // the disk holds looks at the movie (stat) too, not only its reads
    QTest::newRow("reads held") << false;
    QTest::newRow("looks held") << true;
}

// A disk that does not answer holds the movie's readings, or already the looks at it (an Open and an
// asset's duration), when the program is told to end: the process is gone while the disk still
// holds them all, and its name is free.
void ExportRoadsTest::endsWhileADiskHoldsItsReadings()
{
    QFETCH(bool, looks);
    const QString backing = m_folder.filePath(QStringLiteral("held-backing.mov"));
    QFile movie(backing);
    QVERIFY(movie.open(QIODevice::WriteOnly) && movie.write(CraftedMovies::movie(CraftedMovies::Track())) > 0);
    movie.close();
    StalledDisk disk;
    QUORVELLA_MOUNT_STALLED_DISK(disk, backing, looks ? QStringLiteral("looks") : QString());

    BusProgram *program = startExport();
    QVERIFY(program);
    QDBusConnection editor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor"));
    const Scripting::Descriptor heldMovie = Scripting::descriptorWithURL(QUrl::fromLocalFile(disk.moviePath()));
    QList<QDBusPendingCall> calls;
    if (looks) {
        // An asset whose movie is on the disk, listed by a collection that is not.
        const QString listing = m_folder.filePath(QStringLiteral("on-the-held-disk.assetcollection"));
        QFile collection(listing);
        QVERIFY(collection.open(QIODevice::WriteOnly) && collection.write(QUrl::fromLocalFile(disk.moviePath()).toEncoded()) > 0);
        collection.close();
        const Scripting::ScriptReply listed = Scripting::Bus::Client(editor, OpenAndPing::answerWaitMs)
                                                  .open(Scripting::descriptorWithURL(QUrl::fromLocalFile(listing)));
        QVERIFY2(!listed.failed(), qPrintable(listed.errorString));
        const auto document = Scripting::specifierFromDescriptor(listed.result);
        QVERIFY(document);
        const Scripting::ObjectSpecifier asset{QStringLiteral("Document"), std::make_shared<Scripting::ObjectSpecifier>(*document),
                                               QStringLiteral("assets"), Scripting::ObjectSpecifier::Form::Index, qlonglong(0)};
        calls.append(editor.asyncCall(scriptingCall(QStringLiteral("Open"), heldMovie), OpenAndPing::answerWaitMs));
        calls.append(editor.asyncCall(scriptingCall(QStringLiteral("Get"), Scripting::specifierDescriptor(
                                                        Scripting::propertySpecifier(asset, QStringLiteral("duration")))),
                                      OpenAndPing::answerWaitMs));
    } else {
        for (int i = 0; i < 6; ++i)
            calls.append(editor.asyncCall(scriptingCall(QStringLiteral("Open"), heldMovie), OpenAndPing::answerWaitMs));
    }
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    QDBusPendingCall ping = other.asyncCall(scriptingCall(QStringLiteral("Get"), Scripting::Descriptor::text(QStringLiteral("ping"))),
                                            OpenAndPing::answerWaitMs);
    QDBusPendingCallWatcher pinged(ping);
    QSignalSpy answered(&pinged, &QDBusPendingCallWatcher::finished);
    QVERIFY(ping.isFinished() || answered.wait(OpenAndPing::answerWaitMs));
    QCOMPARE(replyOf(ping.reply()).errorNumber, Scripting::ScriptError::noSuchObject);

    QElapsedTimer ending;
    ending.start();
    QCOMPARE(::kill(pid_t(program->process().processId()), SIGTERM), 0);
    // The disk is answered only once this test function has returned (the disk goes).
    QVERIFY2(program->waitForExit(30000), qPrintable(program->output()));
    const qint64 endedMs = ending.elapsed();
    QCOMPARE(program->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->process().exitCode(), 0);
    QVERIFY(!BusProgram::isOwned(exportName()));
    const QString quitting = QStringLiteral("Quorvella Export is quitting: the call was not served.");
    for (QDBusPendingCall &call : calls) {
        call.waitForFinished();
        // On a machine slow enough, a look was given up on before the end: the disk's refusal, "n/a".
        const bool answeredBefore = looks
                                    && (!call.isError() || replyOf(call.reply()).errorString.contains(QStringLiteral("its disk did not answer")));
        QVERIFY2(answeredBefore || (call.isError() && call.error().message() == quitting), qPrintable(call.error().message()));
    }
    qInfo("The program ended %lld ms after SIGTERM.", endedMs);
}

QTEST_MAIN(ExportRoadsTest)
#include "tst_exportroads.moc"
