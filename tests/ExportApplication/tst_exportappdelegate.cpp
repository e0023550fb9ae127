// The export program's delegate: start-up, the files handed over, each movie's upload with its window
// and list entry, the hand-over address, failures, and the notifications that end it.
#include "ExportFixture.h"
#include "Support/MovieChanges.h"
#include "Support/StdoutCapture.h"
#include "Support/WatchedFiles.h"

#include "ExportApplication/Components/UploadProgress/ProgressWindow.h"
#include "ExportApplication/Components/UploadProgress/UploadProgressDialogModel.h"
#include "ExportApplication/CreatePage.h"

#include "Halvane/Extensions/JSON.h"
#include "Platform/Deployment.h"
#include "Platform/Log.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <atomic>
#include <latch>

namespace {

const QString notSignedIn = QStringLiteral("You are not logged in.\n Please login first from the Final Cut Pro extension.");
const QString previousProofIdKey = QStringLiteral("previousProofId");
const QString keychainUnreadable =
    QStringLiteral("The keychain could not be read, so it is not known whether you are logged in.\n Please try again.");

QList<QUrl> files(const QStringList &names)
{
    QList<QUrl> urls;
    for (const QString &name : names)
        urls.append(QUrl::fromLocalFile(QStringLiteral("/exports/") + name));
    return urls;
}

QStringList uploadedNames(const ScriptedUploader &uploader)
{
    QStringList names;
    for (const ScriptedUploader::Call &call : uploader.calls)
        names.append(call.upload.filename);
    return names;
}

// The ids of the entries in each value written under "uploads".
QStringList storedIds(const DomainLog &log)
{
    QStringList states;
    for (const QByteArray &write : log.snapshot()) {
        QStringList ids;
        for (const QJsonValue &entry : QJsonDocument::fromJson(write.mid(8)).array())
            ids.append(entry.toObject().value("id").toString());
        states.append(u'[' + ids.join(u',') + u']');
    }
    return states;
}

// Every alert here is the plain error alert: "Error", the text, warning style, one "OK", no box.
QStringList alertTexts(const Platform::ScriptedAlertPresenter &alerts)
{
    QStringList texts;
    for (const Platform::Alert &alert : alerts.alerts()) {
        const bool plain = alert.messageText == QStringLiteral("Error") && alert.style == Platform::AlertStyle::warning
                           && alert.buttons == QStringList{QStringLiteral("OK")} && !alert.showsSuppressionButton;
        texts.append(plain ? alert.informativeText : QStringLiteral("<not the error alert> ") + alert.informativeText);
    }
    return texts;
}

QStringList rowsOf(const ProgressWindow *window)
{
    QStringList rows;
    if (!window)
        return rows;
    for (const UploadFileProgression &row : window->model().uploads())
        rows.append(QStringLiteral("%1 %2 %3").arg(row.fileName, progressText(row)).arg(row.progress));
    return rows;
}

// "one.mov" and "two.mov" in one hand-over, with "p1" as the previous proof id.
std::pair<ScriptedUploader::Call, ScriptedUploader::Call> startTwoUploads(ExportFixture &fixture)
{
    fixture.appGroup.setValue(previousProofIdKey, QStringLiteral("p1"));
    fixture.delegate->application(files({"one.mov", "two.mov"}));
    return {fixture.uploader->calls.value(0), fixture.uploader->calls.value(1)};
}

} // namespace

Q_DECLARE_METATYPE(Halvane::Error)

class ExportAppDelegateTest : public QObject
{
    Q_OBJECT

private slots:
    void startsUpInOrder();
    void receivesFiles_data();
    void receivesFiles();
    void filesWaitForTheClient();
    void filesWaitForTheKeychain_data();
    void filesWaitForTheKeychain();
    void describesEachUpload();
    void windowReadsOnlyItsOwnFiles_data();
    void windowReadsOnlyItsOwnFiles();
    void uploadRunsToTheCreatePage();
    void createPageAddress_data();
    void createPageAddress();
    void cancellationLeavesOtherUploadsRunning();
    void uploadThatCannotStart();
    void failedUploadIsNamed_data();
    void failedUploadIsNamed();
    void aMovieThatChangesWhileItIsUploadedIsNotSent_data();
    void aMovieThatChangesWhileItIsUploadedIsNotSent();
    void aMovieOnADiskThatDoesNotAnswerIsNotSent_data();
    void aMovieOnADiskThatDoesNotAnswerIsNotSent();
    void quitNotificationsEndTheProgram_data();
    void quitNotificationsEndTheProgram();
    void quitNotificationBeforeTheStartUp();
    void endingStopsRunningUploadsQuietly_data();
    void endingStopsRunningUploadsQuietly();
    void endingNamesTheMoviesItDidNotTake_data();
    void endingNamesTheMoviesItDidNotTake();
};

void ExportAppDelegateTest::startsUpInOrder()
{
    ExportFixture fixture;
    StdoutCapture output;
    AppDelegate &delegate = fixture.launch();
    fixture.waitForUploadList();

    QCOMPARE(output.lines().value(0), QStringLiteral("Application did finish launching"));
    QVERIFY(delegate.sdk());
    QVERIFY(delegate.sessionStore() && delegate.sessionStore()->session());
    QVERIFY(delegate.uploadManager());
    QVERIFY(fixture.errorReportingStarted);
    QVERIFY(!delegate.progressWindow());
    // Whatever an earlier process left under "uploads" is replaced by the empty list at once.
    QCOMPARE(storedIds(fixture.uploadsDomain), QStringList{"[]"});
}

void ExportAppDelegateTest::receivesFiles_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QStringList>("handed");
    QTest::addColumn<QStringList>("logged");   // the system-log paths
    QTest::addColumn<QStringList>("uploaded"); // file names, in order
    QTest::addColumn<bool>("alertAndEnd");
    QTest::addColumn<QStringList>("notUploaded"); // the movies named as not uploaded, in order

    QTest::newRow("movie and its description") << true << QStringList{"clip.mov", "clip.fcpxml"}
                                               << QStringList{"clip.mov", "clip.fcpxml"} << QStringList{"clip.mov"}
                                               << false << QStringList{};
    // The extension is compared exactly: only "mov" is a movie here.
    const QStringList others{"clip.MOV", "clip.Mov", "clip.mp4", "clip.mov.txt", "clip", "mov"};
    QTest::newRow("other extensions are left alone") << true << others + QStringList{"clip.tar.mov"} << others + QStringList{"clip.tar.mov"}
                                                     << QStringList{"clip.tar.mov"} << false << QStringList{};
    QTest::newRow("two movies, in order") << true << QStringList{"b.mov", "a.mov"} << QStringList{"b.mov", "a.mov"}
                                          << QStringList{"b.mov", "a.mov"} << false << QStringList{};
    // The movies after the first are not logged, but none goes without a word.
    QTest::newRow("no session: the first movie ends it")
        << false << QStringList{"a.fcpxml", "b.mov", "c.mov", "d.fcpxml", "e.mov"} << QStringList{"a.fcpxml", "b.mov"}
        << QStringList{} << true << QStringList{"b.mov", "c.mov", "e.mov"};
    QTest::newRow("no session, no movie: nothing to say")
        << false << QStringList{"a.fcpxml", "b.MOV"} << QStringList{"a.fcpxml", "b.MOV"} << QStringList{} << false
        << QStringList{};
}

void ExportAppDelegateTest::receivesFiles()
{
    QFETCH(bool, signedIn);
    QFETCH(QStringList, handed);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, uploaded);
    QFETCH(bool, alertAndEnd);
    QFETCH(QStringList, notUploaded);

    ExportFixture fixture(signedIn);
    AppDelegate &delegate = fixture.launch();
    StdoutCapture output;
    delegate.application(files(handed));

    QStringList expectedLog;
    for (const QString &name : logged)
        expectedLog.append(QStringLiteral("File Received: /exports/") + name);
    QCOMPARE(fixture.systemLog, expectedLog);
    // A line for each file, and none more about a file that is no movie: it is left alone without a word.
    const QStringList lines = output.lines();
    QCOMPARE(lines.filter(QStringLiteral("Previous Proof ID: ")), QStringList(logged.size(), QStringLiteral("Previous Proof ID: nil")));
    QStringList named;
    for (const QString &name : notUploaded)
        named.append(QStringLiteral("Error: The movie /exports/%1 was not uploaded: Quorvella Export ended because "
                                    "nobody is signed in.").arg(name));
    QCOMPARE(lines.filter(QStringLiteral("Error: ")), named);
    for (const QString &name : handed)
        if (!uploaded.contains(name) && !notUploaded.contains(name))
            QVERIFY2(lines.filter(name).isEmpty(), qPrintable(lines.filter(name).join(u'\n')));
    QCOMPARE(uploadedNames(*fixture.uploader), uploaded);
    QCOMPARE(alertTexts(fixture.alerts), alertAndEnd ? QStringList{notSignedIn} : QStringList{});
    QCOMPARE(fixture.terminations, alertAndEnd ? 1 : 0);

    // A later hand-over after the end was asked for is left alone as well.
    if (alertAndEnd) {
        delegate.application(files({"d.mov"}));
        QCOMPARE(fixture.systemLog.size(), logged.size());
    }
}

void ExportAppDelegateTest::filesWaitForTheClient()
{
    // Handed over before the client's page has loaded: held, then handled in the order they came.
    {
        ExportFixture fixture(true, false);
        AppDelegate &delegate = fixture.launch();
        delegate.application(files({"a.mov"}));
        delegate.application(files({"b.fcpxml", "c.mov"}));
        QVERIFY(fixture.systemLog.isEmpty());
        QVERIFY(fixture.uploader->calls.isEmpty());
        fixture.uploader->becomeReady();
        QCOMPARE(fixture.systemLog.size(), 3);
        QCOMPARE(uploadedNames(*fixture.uploader), (QStringList{"a.mov", "c.mov"}));
        delegate.application(files({"d.mov"})); // at once now
        QCOMPARE(uploadedNames(*fixture.uploader).last(), QStringLiteral("d.mov"));
        QTest::qWait(300); // the time limit that has passed since changes nothing
        QCOMPARE(fixture.uploader->calls.size(), 3);
    }
    // A client that never becomes ready holds them only for a while: the uploads then fail visibly.
    {
        ExportFixture fixture(true, false);
        AppDelegate &delegate = fixture.launch();
        delegate.application(files({"a.mov"}));
        QTRY_COMPARE(uploadedNames(*fixture.uploader), QStringList{"a.mov"});
        fixture.uploader->becomeReady();
        QCOMPARE(fixture.uploader->calls.size(), 1);
    }
}

void ExportAppDelegateTest::filesWaitForTheKeychain_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("answered"); // or the wait for it runs out
    QTest::addColumn<QStringList>("uploaded");
    QTest::addColumn<QStringList>("alerts");

    QTest::newRow("the session comes") << true << true << QStringList{"a.mov", "c.mov"} << QStringList{};
    QTest::newRow("nobody is signed in") << false << true << QStringList{} << QStringList{notSignedIn};
    // Whoever is signed in is not known: that is what the user is told.
    QTest::newRow("no answer") << true << false << QStringList{} << QStringList{keychainUnreadable};
    QTest::newRow("the read fails") << true << true << QStringList{} << QStringList{keychainUnreadable};
}

// Until the keychain says who is signed in (a locked one once its password is typed) the files
// wait, in the order they came; then they are handled as the answer says.
void ExportAppDelegateTest::filesWaitForTheKeychain()
{
    QFETCH(bool, stored);
    QFETCH(bool, answered);
    QFETCH(QStringList, uploaded);
    QFETCH(QStringList, alerts);

    ExportFixture fixture(false);
    fixture.keychain->holdReads = true;
    fixture.keychain->readsFail = QByteArray(QTest::currentDataTag()) == "the read fails";
    if (stored)
        fixture.keychain->items.insert(Platform::Deployment::keychainKey(), *Halvane::JSON::encoder().encode(sampleSession()));
    AppDelegate &delegate = fixture.launch();
    QVERIFY(delegate.sessionStore()->isReading());
    StdoutCapture output;
    delegate.application(files({"a.mov"}));
    delegate.application(files({"b.fcpxml", "c.mov"}));
    QVERIFY(fixture.systemLog.isEmpty());
    QVERIFY(fixture.alerts.alerts().isEmpty());

    if (answered)
        fixture.keychain->answerHeldReads();
    else
        QTRY_VERIFY(!fixture.alerts.alerts().isEmpty());
    QCOMPARE(uploadedNames(*fixture.uploader), uploaded);
    QCOMPARE(alertTexts(fixture.alerts), alerts);
    QCOMPARE(fixture.terminations, alerts.size());
    QCOMPARE(!output.lines().filter(QStringLiteral("Error: The keychain did not answer within")).isEmpty(), !answered);
    // Each movie not uploaded is named with the reason: nobody signed in, or nobody known to be.
    if (!alerts.isEmpty()) {
        const QString reason = alerts.first() == notSignedIn ? QStringLiteral("nobody is signed in")
                                                             : QStringLiteral("the keychain could not say who is signed in");
        QCOMPARE(output.lines().filter(QStringLiteral("Error: The movie ")),
                 QStringList{"Error: The movie /exports/a.mov was not uploaded: Quorvella Export ended because " + reason + "."});
    }
}

void ExportAppDelegateTest::describesEachUpload()
{
    ExportFixture fixture;
    AppDelegate &delegate = fixture.launch();
    const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    delegate.application(files({"clip.mov", "clip.mov"}));
    const double after = QDateTime::currentMSecsSinceEpoch() / 1000.0;

    QCOMPARE(fixture.uploader->calls.size(), 2);
    const QRegularExpression upperUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    for (const ScriptedUploader::Call &call : fixture.uploader->calls) {
        QVERIFY2(upperUuid.match(call.upload.id).hasMatch(), qPrintable(call.upload.id));
        QCOMPARE(call.upload.filename, QStringLiteral("clip.mov"));
        QCOMPARE(call.upload.progress, 0.0);
        QVERIFY(call.upload.timestamp >= before - 0.001 && call.upload.timestamp <= after + 0.001);
        QCOMPARE(call.url, QUrl::fromLocalFile("/exports/clip.mov"));
    }
    // The same movie twice is two uploads.
    const QString first = fixture.uploader->calls[0].upload.id, second = fixture.uploader->calls[1].upload.id;
    QVERIFY(first != second);
    QCOMPARE(delegate.filesUploading(), (QStringList{first, second}));

    // One window for both, with one row each.
    ProgressWindow *window = delegate.progressWindow();
    QVERIFY(window);
    QCOMPARE(window->window().title(), QStringLiteral("Quorvella Export"));
    QCOMPARE(window->window().width(), 480);
    QVERIFY(window->window().isVisible());
    QVERIFY(window->window().flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!window->window().flags().testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(rowsOf(window), (QStringList{"clip.mov 0% 0", "clip.mov 0% 0"}));

    fixture.waitForUploadList();
    QCOMPARE(storedIds(fixture.uploadsDomain), (QStringList{"[]", "[" + first + "]", "[" + first + "," + second + "]"}));
}

void ExportAppDelegateTest::windowReadsOnlyItsOwnFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("user's picture") << "picture";
}

// The engine of the window the program made, not one set up like it: a local file outside its own
// folders fails to load without being opened.
void ExportAppDelegateTest::windowReadsOnlyItsOwnFiles()
{
    QFETCH(QString, file);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    WatchedPipe pipe(folder.filePath(QStringLiteral("pipe.png")));
    QVERIFY(pipe.isMade());
    const QString picture = folder.filePath(QStringLiteral("picture.png"));
    QImage pixels(4, 4, QImage::Format_RGB32);
    pixels.fill(Qt::blue);
    QVERIFY(pixels.save(picture));
    OpenWatch pictureOpens(picture);
    QVERIFY(pictureOpens.isWatching());

    ExportFixture fixture;
    AppDelegate &delegate = fixture.launch();
    delegate.application(files({"clip.mov"}));
    QVERIFY(delegate.progressWindow());
    const QList<QQuickItem *> content = delegate.progressWindow()->window().contentItem()->childItems();
    QQmlEngine *engine = content.isEmpty() ? nullptr : qmlEngine(content.first());
    QVERIFY(engine);

    QQmlComponent component(engine);
    component.setData("import QtQuick\nImage {}", QUrl(QStringLiteral("qrc:/tst_exportappdelegate/Probe.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    std::unique_ptr<QObject> image(component.create());
    QVERIFY(image);
    image->setProperty("source", file == "pipe" ? pipe.url() : QUrl::fromLocalFile(picture));
    QTRY_VERIFY(image->property("status").toInt() != 2); // no longer Loading
    QCOMPARE(image->property("status").toInt(), 3);        // Error
    QCOMPARE(pipe.takeOpens(), 0);
    QCOMPARE(pictureOpens.takeOpens(), 0);
    pipe.stop();
}

void ExportAppDelegateTest::uploadRunsToTheCreatePage()
{
    ExportFixture fixture;
    AppDelegate &delegate = fixture.launch();
    auto [one, two] = startTwoUploads(fixture);
    const QString a = one.upload.id, b = two.upload.id;
    QPointer<ProgressWindow> window = delegate.progressWindow();

    one.progress(42.9);
    // At exactly 100 the entry leaves the list before the completion, once the movie is known unchanged.
    two.progress(100);
    QTRY_COMPARE(rowsOf(window), (QStringList{"one 42% 42.9", "two Done 100"}));
    fixture.waitForUploadList();
    QCOMPARE(storedIds(fixture.uploadsDomain).last(), "[" + a + "]");

    const QString webApp = Platform::Deployment::webApplicationUrl().toString(QUrl::StripTrailingSlash);
    two.completion(QStringLiteral("f1"));
    QTRY_COMPARE(fixture.desktop.opened, QStringList{webApp + "/create/cep?file_id=f1&previous_proof_id=p1"});
    QVERIFY(!fixture.appGroup.value(previousProofIdKey).isValid());
    QVERIFY(window); // the other upload still runs
    QCOMPARE(delegate.filesUploading(), QStringList{a});

    one.completion(QStringLiteral("f 2"));
    QTRY_COMPARE(fixture.desktop.opened.size(), 2);
    QCOMPARE(fixture.desktop.opened.last(), webApp + "/create/cep?file_id=f%202");
    QVERIFY(!window);
    QVERIFY(!delegate.progressWindow());
    QCOMPARE(fixture.terminations, 0); // it waits for the next share

    fixture.waitForUploadList();
    // Added, added, dropped at 100, and the first's removal; nothing for the second's completion.
    QCOMPARE(storedIds(fixture.uploadsDomain),
             (QStringList{"[]", "[" + a + "]", "[" + a + "," + b + "]", "[" + a + "," + b + "]", "[" + a + "]", "[]"}));
    QVERIFY(fixture.alerts.alerts().isEmpty());

    // A later share opens a new window.
    delegate.application(files({"three.mov"}));
    QVERIFY(delegate.progressWindow());
    QCOMPARE(rowsOf(delegate.progressWindow()), QStringList{"three.mov 0% 0"});
}

void ExportAppDelegateTest::createPageAddress_data()
{
    QTest::addColumn<QString>("fileId");
    QTest::addColumn<QVariant>("previousProofId"); // invalid: none
    QTest::addColumn<QString>("query");

    QTest::newRow("new proof") << "f1" << QVariant() << "file_id=f1";
    QTest::newRow("new version") << "f1" << QVariant("p1") << "file_id=f1&previous_proof_id=p1";
    QTest::newRow("empty previous proof id still counts") << "f1" << QVariant("") << "file_id=f1&previous_proof_id=";
    QTest::newRow("a space") << "f 1" << QVariant() << "file_id=f%201";
    QTest::newRow("ids cannot change the query") << "f&x=1#y" << QVariant("p=2&z")
                                                 << "file_id=f%26x%3D1%23y&previous_proof_id=p%3D2%26z";
    QTest::newRow("non-ASCII") << QString::fromUtf8("f\u00e9") << QVariant() << "file_id=f%C3%A9";
}

void ExportAppDelegateTest::createPageAddress()
{
    QFETCH(QString, fileId);
    QFETCH(QVariant, previousProofId);
    QFETCH(QString, query);

    const QUrl address = ::createPageAddress(
        fileId, previousProofId.isValid() ? std::optional(previousProofId.toString()) : std::nullopt);
    QVERIFY(address.isValid());
    QCOMPARE(address.path(), QStringLiteral("/create/cep"));
    QCOMPARE(address.query(QUrl::FullyEncoded), query);
    QCOMPARE(QUrlQuery(address).queryItemValue("file_id", QUrl::FullyDecoded), fileId);
}

void ExportAppDelegateTest::cancellationLeavesOtherUploadsRunning()
{
    ExportFixture fixture;
    AppDelegate &delegate = fixture.launch();
    auto [one, two] = startTwoUploads(fixture);
    one.progress(30);

    one.cancellation(Halvane::Error::sdkClient(QStringLiteral("Invalid file")));
    QCOMPARE(alertTexts(fixture.alerts), QStringList{"Error: Invalid file"});
    QVERIFY(delegate.progressWindow());
    QCOMPARE(delegate.filesUploading(), QStringList{two.upload.id});
    // The row stays as it was; no message was posted for the cancellation.
    QCOMPARE(rowsOf(delegate.progressWindow()), (QStringList{"one 30% 30", "two.mov 0% 0"}));
    QCOMPARE(fixture.appGroup.value(previousProofIdKey).toString(), QStringLiteral("p1"));
    QVERIFY(fixture.desktop.opened.isEmpty());

    two.progress(55);
    two.cancellation(Halvane::Error::sdkClient(QStringLiteral("Invalid response")));
    QVERIFY(!delegate.progressWindow());
    fixture.waitForUploadList();
    QCOMPARE(storedIds(fixture.uploadsDomain).last(), QStringLiteral("[]"));
    QCOMPARE(fixture.terminations, 0);
}

void ExportAppDelegateTest::uploadThatCannotStart()
{
    ExportFixture fixture;
    AppDelegate &delegate = fixture.launch();
    // As for a movie the client cannot read: the failure comes before the call returns.
    fixture.uploader->failingAtOnce = Halvane::Error::sdkClient(QStringLiteral("Invalid file"));
    delegate.application(files({"clip.mov"}));

    QCOMPARE(alertTexts(fixture.alerts), QStringList{"Error: Invalid file"});
    QVERIFY(!delegate.progressWindow());
    QVERIFY(delegate.filesUploading().isEmpty());
    fixture.waitForUploadList();
    QCOMPARE(storedIds(fixture.uploadsDomain).last(), QStringLiteral("[]"));
}

void ExportAppDelegateTest::failedUploadIsNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Halvane::Error>("error");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("reason"); // in the line that names the movie

    QTest::newRow("the client's own words") << "clip.mov" << Halvane::Error::sdkClient(QStringLiteral("Invalid file"))
                                            << "Error: Invalid file" << "Invalid file.";
    const Halvane::Error script{QStringLiteral("WebEngineScript"), 1,
                                {{QStringLiteral("message"), QStringLiteral("Error: The offered file could not be read")}}};
    const QString changed = QStringLiteral("it changed or could not be read while it was being uploaded.");
    QTest::newRow("the movie shrank while the page read it")
        << "clip.mov" << Halvane::Error::sdkClient(script.description())
        << "Error: The movie clip.mov changed or could not be read while it was being uploaded." << changed;
    const Halvane::Error other{QStringLiteral("WebEngineScript"), 2, {{QStringLiteral("message"), QStringLiteral("Quota")}}};
    QTest::newRow("an error of another domain") << "clip.mov" << other
                                                << "Error: Error Domain=WebEngineScript Code=2 UserInfo={message=Quota}"
                                                << "Error Domain=WebEngineScript Code=2 UserInfo={message=Quota}.";
    // Names and the service's words are shown as they are printed: a line break would split the
    // alert's text, an escape would show as a box, a bidirectional control would reorder it.
    QTest::newRow("a name with a line break, an escape and an override")
        << QString::fromUtf8("a\nb\x1B[2J\u202Evom.mov") << Halvane::Error::sdkClient(script.description())
        << QString::fromUtf8("Error: The movie a\\nb\\x1B[2J\\u202Evom.mov changed or could not be read while it "
                             "was being uploaded.")
        << changed;
    QTest::newRow("the service's words with a line break and an escape")
        << "clip.mov" << Halvane::Error::sdkClient(QStringLiteral("Quota\nexceeded \x1B[31mnow"))
        << "Error: Quota\\nexceeded \\x1B[31mnow" << "Quota\\nexceeded \\x1B[31mnow.";
}

// One alert in plain words, and one line that names the movie.
void ExportAppDelegateTest::failedUploadIsNamed()
{
    QFETCH(QString, name);
    QFETCH(Halvane::Error, error);
    QFETCH(QString, alert);
    QFETCH(QString, reason);
    ExportFixture fixture;
    AppDelegate &delegate = fixture.launch();
    StdoutCapture output;
    delegate.application(files({name}));
    fixture.uploader->calls.first().cancellation(error);

    QCOMPARE(alertTexts(fixture.alerts), QStringList{alert});
    QCOMPARE(output.lines().filter(QStringLiteral("Error: ")),
             QStringList{"Error: The movie " + Platform::oneLine("/exports/" + name) + " was not uploaded: " + reason});
}

void ExportAppDelegateTest::aMovieThatChangesWhileItIsUploadedIsNotSent_data()
{
    QTest::addColumn<QString>("change"); // what becomes of the movie while it is uploaded (MovieChanges)
    QTest::addColumn<bool>("before100"); // before the client reports 100, or between that and the end
    QTest::addColumn<bool>("sent");
    QTest::newRow("it grows (the editor still writes it)") << "grow" << true << false;
    QTest::newRow("it shrinks") << "shrink" << true << false;
    QTest::newRow("it is removed") << "remove" << true << false;
    QTest::newRow("it is rewritten in place") << "rewrite" << true << false;
    QTest::newRow("it is rewritten in place, its times put back") << "rewrite, times back" << true << false;
    QTest::newRow("another file is renamed over it") << "rename over" << true << false;
    QTest::newRow("a link to another file takes its place") << "link" << true << false;
    QTest::newRow("it grows and is cut back") << "grow and cut back" << true << false;
    QTest::newRow("it grows after the report of 100") << "grow" << false << false;
    QTest::newRow("it is rewritten after the report of 100") << "rewrite, times back" << false << false;
    QTest::newRow("it stays as it was") << "" << true << true;
}

// The client sends the file it opened, as many bytes as it had then. A movie whose path at the end
// no longer leads to that file as it was was sent as something it no longer is: not done, no create
// page, the alert and the line of a movie that changed, and "previousProofId" kept for the next export.
void ExportAppDelegateTest::aMovieThatChangesWhileItIsUploadedIsNotSent()
{
    QFETCH(QString, change);
    QFETCH(bool, before100);
    QFETCH(bool, sent);
    ExportFixture fixture;
    AppDelegate &delegate = fixture.launch();
    fixture.appGroup.setValue(previousProofIdKey, QStringLiteral("p1"));
    const QString path = fixture.folder.filePath(QStringLiteral("clip.mov"));
    QFile movie(path);
    QVERIFY(movie.open(QIODevice::WriteOnly) && movie.write(QByteArray(6000, 'm')) == 6000);
    movie.close();
    QList<double> reported; // the progress the window was told of
    QObject listening;
    fixture.localNotifications.addObserver(&listening, QStringLiteral("progress"),
                                           [&](const QString &, const QVariantMap &info) {
                                               if (!info.value(QStringLiteral("new")).toBool())
                                                   reported.append(info.value(QStringLiteral("progress")).toDouble());
                                           });
    StdoutCapture output;
    delegate.application({QUrl::fromLocalFile(path)});
    QCOMPARE(fixture.uploader->calls.size(), 1);
    const ScriptedUploader::Call call = fixture.uploader->calls.first();
    call.progress(50);
    if (before100 && !change.isEmpty()) {
        QTRY_VERIFY(MovieChanges::clockPassedLastChangeOf(path)); // some changes only a time tells
        QVERIFY(MovieChanges::change(path, change));
    }
    call.progress(100);
    if (!before100 || sent) {
        // The movie is what was read: all sent is done.
        QTRY_COMPARE(rowsOf(delegate.progressWindow()), QStringList{"clip Done 100"});
        fixture.waitForUploadList();
        QCOMPARE(storedIds(fixture.uploadsDomain).last(), QStringLiteral("[]"));
    }
    if (!before100) {
        QTRY_VERIFY(MovieChanges::clockPassedLastChangeOf(path));
        QVERIFY(MovieChanges::change(path, change));
    }
    call.completion(QStringLiteral("f1"));

    QTRY_VERIFY(!delegate.progressWindow());
    const QList<double> expected = sent        ? QList<double>{50, 100, 100}
                                   : before100 ? QList<double>{50}
                                               : QList<double>{50, 100};
    QCOMPARE(reported, expected);
    QCOMPARE(fixture.desktop.opened.size(), sent ? 1 : 0);
    QCOMPARE(alertTexts(fixture.alerts),
             sent ? QStringList() : QStringList{"Error: The movie clip.mov changed or could not be read while it was "
                                                "being uploaded."});
    QCOMPARE(output.lines().filter(QStringLiteral("Error: ")),
             sent ? QStringList() : QStringList{"Error: The movie " + path + " was not uploaded: it changed or could "
                                                "not be read while it was being uploaded."});
    QCOMPARE(fixture.appGroup.value(previousProofIdKey).isValid(), !sent);
    QVERIFY(delegate.filesUploading().isEmpty());
    fixture.waitForUploadList();
    QCOMPARE(storedIds(fixture.uploadsDomain).last(), QStringLiteral("[]"));
}

void ExportAppDelegateTest::aMovieOnADiskThatDoesNotAnswerIsNotSent_data()
{
    QTest::addColumn<bool>("ending"); // the program ends while it waits
    QTest::newRow("the wait ends") << false;
    QTest::newRow("the program ends first") << true;
}

// All sent, but the movie's disk does not say whether it is still the movie: the wait ends, with the
// line of a movie that was not uploaded, and nothing goes to the create page. Meanwhile the program
// goes on; an end names the movie and shows no alert.
void ExportAppDelegateTest::aMovieOnADiskThatDoesNotAnswerIsNotSent()
{
    QFETCH(bool, ending);
    ExportFixture fixture;
    // The disk's answer is held until the test ends; the threads that wait for it outlive the test.
    const auto answer = std::make_shared<std::latch>(1);
    const auto asked = std::make_shared<std::atomic<int>>(0);
    const auto letGo = qScopeGuard([answer] { answer->count_down(); });
    fixture.services.movieCheckLimitMs = ending ? 60 * 60 * 1000 : 50;
    fixture.services.fileIdentity = [answer, asked](const QString &) -> std::optional<Platform::FileIdentity> {
        ++*asked;
        answer->wait();
        return std::nullopt;
    };
    AppDelegate &delegate = fixture.launch();
    fixture.appGroup.setValue(previousProofIdKey, QStringLiteral("p1"));
    StdoutCapture output;
    delegate.application(files({"clip.mov"}));
    fixture.uploader->calls.first().progress(100);
    fixture.uploader->calls.first().completion(QStringLiteral("f1"));
    QTRY_COMPARE(asked->load(), 2);

    const QString line = QStringLiteral("Error: The movie /exports/clip.mov was not uploaded: %1.");
    if (ending) {
        QVERIFY(delegate.progressWindow()); // still waiting
        delegate.handleExtensionWillClose({});
        delegate.applicationWillTerminate();
        QVERIFY(fixture.alerts.alerts().isEmpty());
        QCOMPARE(output.lines().filter(QStringLiteral("Error: ")),
                 QStringList{line.arg("Quorvella Export ended during its upload")});
    } else {
        QTRY_VERIFY(!delegate.progressWindow());
        QCOMPARE(alertTexts(fixture.alerts),
                 QStringList{"Error: The movie clip.mov changed or could not be read while it was being uploaded."});
        QCOMPARE(output.lines().filter(QStringLiteral("Error: ")),
                 QStringList{line.arg("it changed or could not be read while it was being uploaded")});
    }
    QVERIFY(!delegate.progressWindow());
    QVERIFY(delegate.filesUploading().isEmpty());
    QVERIFY(fixture.desktop.opened.isEmpty());
    QCOMPARE(fixture.appGroup.value(previousProofIdKey).toString(), QStringLiteral("p1"));
    fixture.waitForUploadList();
    QCOMPARE(storedIds(fixture.uploadsDomain).last(), QStringLiteral("[]"));
}

void ExportAppDelegateTest::quitNotificationsEndTheProgram_data()
{
    QTest::addColumn<QString>("notification");
    QTest::newRow("extension closed") << "extensionWillClose";
    QTest::newRow("signed out") << "userLogout";
}

void ExportAppDelegateTest::quitNotificationsEndTheProgram()
{
    QFETCH(QString, notification);
    ExportFixture fixture;
    AppDelegate &delegate = fixture.launch();
    delegate.application(files({"clip.mov"}));
    QVERIFY(delegate.progressWindow()); // also while an upload runs

    Platform::DistributedNotificationCenter::defaultCenter().post(QStringLiteral("openExportDialog"));
    Platform::DistributedNotificationCenter::defaultCenter().post(notification);
    QTRY_COMPARE(fixture.terminations, 1);
    // Files that arrive while it ends are left alone.
    delegate.application(files({"late.mov"}));
    QCOMPARE(fixture.uploader->calls.size(), 1);
}

// The program listens before it owns its name, so a notification can come before its start-up:
// it ends, and the start-up starts nothing.
void ExportAppDelegateTest::quitNotificationBeforeTheStartUp()
{
    ExportFixture fixture;
    fixture.delegate = std::make_unique<AppDelegate>(fixture.services);
    fixture.delegate->observeQuitNotifications();
    fixture.delegate->observeQuitNotifications();
    Platform::DistributedNotificationCenter::defaultCenter().post(QStringLiteral("userLogout"));
    QTRY_COMPARE(fixture.terminations, 1);
    fixture.delegate->applicationDidFinishLaunching();
    QVERIFY(!fixture.delegate->sdk());
    QVERIFY(!fixture.delegate->uploadManager());
    QVERIFY(!fixture.errorReportingStarted);
}

void ExportAppDelegateTest::endingStopsRunningUploadsQuietly_data()
{
    QTest::addColumn<bool>("quitFirst"); // the program's loop ends before the delegate goes
    QTest::newRow("program quits") << true;
    QTest::newRow("delegate goes") << false;
}

// The client fails the uploads still running as it goes; nothing those failures reach may be gone,
// no alert comes up while the program ends, "uploads" keeps no entry of them, and each is named
// with the reason it was not uploaded.
void ExportAppDelegateTest::endingStopsRunningUploadsQuietly()
{
    QFETCH(bool, quitFirst);
    ExportFixture fixture;
    AppDelegate &delegate = fixture.launch();
    StdoutCapture output;
    auto [one, two] = startTwoUploads(fixture);
    one.progress(5.5);
    two.completion(QStringLiteral("f1"));
    QTRY_COMPARE(fixture.desktop.opened.size(), 1);
    Platform::DistributedNotificationCenter::defaultCenter().post(QStringLiteral("extensionWillClose"));
    QTRY_COMPARE(fixture.terminations, 1);

    if (quitFirst) {
        delegate.applicationWillTerminate();
        QVERIFY(!delegate.progressWindow());
        QVERIFY(delegate.filesUploading().isEmpty());
    }
    fixture.delegate.reset();
    QVERIFY2(fixture.alerts.alerts().isEmpty(), qPrintable(alertTexts(fixture.alerts).join(u'|')));
    QCOMPARE(storedIds(fixture.uploadsDomain).last(), QStringLiteral("[]"));
    QCOMPARE(output.lines().filter(QStringLiteral("Error: ")),
             QStringList{"Error: The movie /exports/one.mov was not uploaded: Quorvella Export ended during its upload."});
}

void ExportAppDelegateTest::endingNamesTheMoviesItDidNotTake_data()
{
    QTest::addColumn<QString>("waitingFor"); // "keychain", "client", or "" for files that come while it ends
    QTest::addColumn<QString>("reason");
    QTest::newRow("the keychain") << "keychain" << "while it waited for the keychain to say who is signed in";
    QTest::newRow("the client") << "client" << "while it waited for its connection to the service";
    QTest::newRow("handed over while it ends") << "" << "before it could start the upload";
}

// The editor was told the files were taken: a movie that was not uploaded is named with the reason,
// once, and nothing of it is stored.
void ExportAppDelegateTest::endingNamesTheMoviesItDidNotTake()
{
    QFETCH(QString, waitingFor);
    QFETCH(QString, reason);
    ExportFixture fixture(waitingFor != u"keychain", waitingFor != u"client");
    fixture.keychain->holdReads = waitingFor == u"keychain";
    AppDelegate &delegate = fixture.launch();
    StdoutCapture output;
    if (!waitingFor.isEmpty())
        delegate.application(files({"a.mov", "notes.fcpxml"}));
    delegate.handleExtensionWillClose({});
    QCOMPARE(fixture.terminations, 1);
    if (waitingFor.isEmpty())
        delegate.application(files({"a.mov", "notes.fcpxml"}));
    // What the keychain or the client says after that changes nothing.
    fixture.keychain->answerHeldReads();
    fixture.uploader->becomeReady();
    QVERIFY(fixture.uploader->calls.isEmpty());
    delegate.applicationWillTerminate();
    fixture.delegate.reset();

    QCOMPARE(output.lines(), QStringList{"Error: The movie /exports/a.mov was not uploaded: Quorvella Export ended "
                                         + reason + "."});
    QVERIFY(fixture.alerts.alerts().isEmpty());
    QVERIFY(fixture.systemLog.isEmpty());
    for (const QString &stored : storedIds(fixture.uploadsDomain))
        QCOMPARE(stored, QStringLiteral("[]"));
}

QTEST_MAIN(ExportAppDelegateTest)
#include "tst_exportappdelegate.moc"
