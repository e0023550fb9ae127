// Thumbnails, file details and downloads against the real stand-in service and web engine, with
// the file panels answered by a fake.

#include "ServiceTestSupport.h"

#include "Halvane/FileNames.h"
#include "Platform/ScriptedFilePanels.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/mount.h>

using namespace Halvane;
using namespace OperationTesting;
using Platform::ScriptedFilePanels;

namespace {

// The prefix printed when the script fails, once for each such line.
const QString scriptError = "Error: Error Domain=WebEngineScript";

// Lists every entry, hidden and system ones included, sorted by name. This way leftover part files
// whose names start with a dot show up in the checks.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Table entries name the test's folder, which is made afresh for each row, as "$F".
QStringList inFolder(QStringList lines, const QString &folder)
{
    // For example, "success $F/saved.mov" becomes the success line with the current folder's path
    // in it.
    lines.replaceInStrings(QStringLiteral("$F"), folder);
    return lines;
}

// A file that cannot be opened reads as "<unreadable>" instead of empty, so it never matches an
// expected empty file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A small file system of its own on a fresh folder, for one test: a full disk or a read-only one
// as the system reports them. Only where mounting is allowed (as root); gone with this object.
class SmallFileSystem
{
public:
    // The flags go to mount as they are: 0 for a writable disk, MS_RDONLY for a read-only one. The
    // tmpfs is limited to 64k. On failure the reason comes from the folder or from errno, and the
    // tests using this class skip.
    explicit SmallFileSystem(unsigned long flags)
    {
        if (!m_folder.isValid())
            m_why = m_folder.errorString();
        else if (::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", flags, "size=64k") != 0)
            m_why = QString::fromLocal8Bit(std::strerror(errno));
        else
            m_mounted = true;
    }
    // Unmounts before the member QTemporaryDir is destroyed, since members are destroyed after
    // this body runs. MNT_DETACH lets the unmount go through even while a file there is still
    // open.
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }

    // Why it could not be mounted, when it was not.
    QString whyNotMounted() const { return m_mounted ? QString() : m_why; }
    // The mount point, where a test puts the chosen file or folder.
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    // Set only when mount succeeded, and the destructor unmounts only then.
    bool m_mounted = false;
    QString m_why;
};

// A download's callbacks as lines, kept with the callbacks so that one that comes after the test
// has given up writes into live memory.
struct Outcome
{
    // Lines such as "start", "success <path>", "failure <text>" or "canceled", in the order the
    // callbacks came.
    QStringList lines;
    // The last failure, kept whole so a test can read its userInfo.
    std::optional<Error> error;
};

} // namespace

class TestSDKClientFiles : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests, and prepared again by each one.
    ServiceClient m_service;
    // Answers the client's save and folder panels from queued answers and records each request. It
    // is set for the whole process in initTestCase.
    ScriptedFilePanels m_panels;
    std::unique_ptr<QTemporaryDir> m_folder; // fresh for each test

    // A path in the current test's folder. Valid only after init has made the folder.
    QString path(const QString &name) const { return m_folder->filePath(name); }

    // Stores files under the given names at the service (as attachments) and returns their ids.
    QStringList store(const QList<std::pair<QString, QByteArray>> &files)
    {
        QJsonArray entries;
        for (const auto &[name, bytes] : files)
            entries.append(QJsonObject{{"name", name}, {"content", QString::fromLatin1(bytes.toBase64())}});
        const auto reply = m_service.service().request("POST", "/api/comments/c-101/attachments",
                                                       QJsonDocument(QJsonObject{{"files", entries}}).toJson(),
                                                       m_service.service().token());
        QStringList ids;
        for (const QJsonValue &file : QJsonDocument::fromJson(reply.body).array())
            ids.append(file.toObject().value("id").toString());
        if (ids.size() != files.size())
            qFatal("the service did not store the files: %d %s", reply.status, reply.body.constData());
        return ids;
    }

    // Stores one large file through the service's upload protocol, in pieces; its id.
    QString storeLarge(const QString &name, const QByteArray &bytes)
    {
        ServiceProcess &service = m_service.service();
        // Opens an upload with the name and size. The answer gives the uploadId that every piece
        // and the completion use.
        const auto begun = service.request("POST", "/api/uploads",
                                           QJsonDocument(QJsonObject{{"filename", name}, {"size", bytes.size()}}).toJson(),
                                           service.token());
        const QString uploadId = QJsonDocument::fromJson(begun.body).object().value("uploadId").toString();
        // Pieces of 4 MiB: a 48 MiB file goes up in 12 PUTs, at offsets 0, 4194304, 8388608 and so
        // on.
        constexpr qsizetype piece = 4 * 1024 * 1024;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            if (service.request("PUT", QStringLiteral("/api/uploads/%1?offset=%2").arg(uploadId).arg(at),
                                bytes.mid(at, piece), service.token(), "application/octet-stream")
                    .status != 204)
                qFatal("the service did not take the upload");
        // Completing the upload answers with the new file's id as plain text.
        return QString::fromUtf8(service.request("POST", "/api/uploads/" + uploadId + "/complete", {},
                                                 service.token(), "text/plain")
                                     .body);
    }

    // Reads a service path with the service's token. Used for the bytes a written file must equal.
    QByteArray serviceBytes(const QString &path)
    {
        return m_service.service().request("GET", path, {}, m_service.service().token()).body;
    }

    Operation download(const std::optional<QString> &fileId)
    {
        // The proof carries only the file id, which may be missing. Progress is left empty.
        return [fileId](SDKClient &c, Recorder &r) {
            Proof proof;
            proof.fileId = fileId;
            c.downloadFile(proof, r.record<>("start"), {}, r.record<const QUrl &>("success"),
                           r.record<const Error &>("failure"), r.record<>("canceled"));
        };
    }

    Operation downloadAll(const QStringList &fileIds)
    {
        return [fileIds](SDKClient &c, Recorder &r) {
            // prepareDownload takes the list of ids and asks for one folder for all of them.
            c.prepareDownload(fileIds, r.record<>("start"), {}, r.record<const QUrl &>("success"),
                              r.record<const Error &>("failure"), r.record<>("canceled"));
        };
    }

    // Downloads the file as the proof's file to `place`, or into the folder `place` with the size
    // `sizes` gives; the callbacks, and `progress` when given, are told as the download goes.
    std::shared_ptr<Outcome> startDownload(bool intoFolder, const QString &fileId, const QString &place,
                                           const SDKClient::FileSizes &sizes = {},
                                           const SDKClient::ProgressHandler &progress = {})
    {
        auto outcome = std::make_shared<Outcome>();
        // note builds a callback that appends one fixed line. Used for start and canceled.
        const auto note = [outcome](const QString &line) { return [outcome, line] { outcome->lines.append(line); }; };
        const auto success = [outcome](const QUrl &location) { outcome->lines.append("success " + show(location)); };
        const auto failure = [outcome](const Error &error) {
            outcome->lines.append("failure " + show(error));
            outcome->error = error;
        };
        // The panel answer is queued before the call. An empty place queues no location, which the
        // client treats as a cancelled panel.
        m_panels.addAnswer(place.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(place)));
        // Into a folder, the sizes map goes to prepareDownload. The single download takes no
        // sizes.
        if (intoFolder) {
            m_service.client().prepareDownload({fileId}, note("start"), progress, success, failure, note("canceled"),
                                               sizes);
        } else {
            Proof proof;
            proof.fileId = fileId;
            m_service.client().downloadFile(proof, note("start"), progress, success, failure, note("canceled"));
        }
        return outcome;
    }

private slots:
    void initTestCase()
    {
        // From here on, every panel the client opens in this process goes to the fake.
        Platform::FilePanels::setProcessPanels(&m_panels);
        QVERIFY(m_service.start());
    }

    void cleanupTestCase()
    {
        m_service.stop();
        Platform::FilePanels::setProcessPanels(nullptr);
    }

    void init()
    {
        // A new folder for each test, so files from one test never count in another's checks. The
        // old folder is removed when it is replaced.
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        // Drops the queued answers and recorded requests left by the previous test.
        m_panels = ScriptedFilePanels();
        // Every test that checks the handlers are gone starts from none.
        m_service.client().downloadProgressHandlers().clear();
    }

    // --- thumbnails --------------------------------------------------------------------------------

    void thumbnail_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("fileId");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QStringList>("printed"); // prefixes

        // The written row expects only this line, with the destination URL after it.
        const QString writing = "Writing thumbnail to file://";
        QTest::newRow("written") << Fault{} << "f-1001" << true << QStringList{writing};
        // An unknown file prints the script error and then the thumbnail error with its domain.
        QTest::newRow("unknown file") << Fault{} << "f-none" << false
                                      << QStringList{scriptError, "Error getting thumbnail: Error Domain=WebEngineScript"};
        QTest::newRow("service fails") << status("getThumbnail") << "f-1001" << false
                                       << QStringList{scriptError, "Error getting thumbnail: "};
        QTest::newRow("no-result text") << sentinel("getThumbnail") << "f-1001" << false
                                        << QStringList{"Error: Invalid thumbnail data"};
        QTest::newRow("not a string") << nonString("getThumbnail") << "f-1001" << false
                                      << QStringList{"Error: Invalid thumbnail data"};
        // Base64 broken by line breaks and a single Base64 character are both refused as Base64.
        // Nothing is written.
        QTest::newRow("Base64 with line breaks") << malformed("getThumbnail") << "f-1001" << false
                                                 << QStringList{"Error: Invalid base64 thumbnail data"};
        QTest::newRow("one Base64 character") << text("getThumbnail", "a") << "f-1001" << false
                                              << QStringList{"Error: Invalid base64 thumbnail data"};
    }

    void thumbnail()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, fileId);
        QFETCH(bool, written);
        QFETCH(QStringList, printed);

        QVERIFY(m_service.prepare(fault));
        // The destination carries the name thumbnailFileName gives for the id, so the folder check
        // can expect exactly that one name.
        const QString destination = path(thumbnailFileName(fileId));
        PrintedLines lines;
        m_service.client().getThumbnail(fileId, QUrl::fromLocalFile(destination));
        // Waits until at least as many lines are printed as there are expected prefixes.
        QVERIFY(spinUntil([&] { return lines.lines().size() >= printed.size(); }));
        // One more script round trip before comparing, so nothing the page was still doing adds a
        // line after the check.
        QCOMPARE(awaitText(m_service.client(), "return 'settled';"), QStringLiteral("settled"));
        comparePrinted(lines.lines(), printed);
        // A failure must leave the folder empty, with no partial or empty file.
        QCOMPARE(filesIn(m_folder->path()), written ? QStringList{thumbnailFileName(fileId)} : QStringList{});
        // The written bytes must equal the service's thumbnail for the id.
        if (written)
            QCOMPARE(contents(destination), serviceBytes("/api/files/" + fileId + "/thumbnail"));
    }

    void thumbnailReplacesTheFileWhole()
    {
        QVERIFY(m_service.prepare());
        const QString destination = path("f-1002.png");
        QFile old(destination);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(1 << 20, 'o')); // longer than the image
        old.close();

        PrintedLines lines;
        m_service.client().getThumbnail("f-1002", QUrl::fromLocalFile(destination));
        QVERIFY(spinUntil([&] { return !lines.linesStartingWith("Writing thumbnail to ").isEmpty(); }));
        // Exact equality means none of the old 1 MiB remains after the image's end.
        QCOMPARE(contents(destination), serviceBytes("/api/files/f-1002/thumbnail"));
        QCOMPARE(filesIn(m_folder->path()), QStringList{"f-1002.png"}); // no temporary file left
    }

    void thumbnailThatCannotBeWrittenLeavesNothing()
    {
        QVERIFY(m_service.prepare());
        PrintedLines lines;
        // The folder "missing folder" does not exist, so the write fails after the thumbnail has
        // arrived.
        m_service.client().getThumbnail("f-1001", QUrl::fromLocalFile(path("missing folder/f-1001.png")));
        QVERIFY(spinUntil([&] { return lines.lines().size() >= 2; }));
        // The first prefix shows the write was tried; the second shows it failed.
        comparePrinted(lines.lines(), {"Writing thumbnail to ", "Error writing thumbnail: "});
        // Nothing is left, not even a temporary file.
        QCOMPARE(filesIn(m_folder->path()), QStringList{});
    }

    void thumbnailFromAnotherThread()
    {
        QVERIFY(m_service.prepare());
        const QString destination = path("f-2001.png");
        // getThumbnail is called on a worker thread that ends as soon as the call returns. The
        // file then appears through the client's own work.
        std::unique_ptr<QThread> worker(QThread::create(
            [&] { m_service.client().getThumbnail("f-2001", QUrl::fromLocalFile(destination)); }));
        worker->start();
        // Allows ten seconds for the call to return on the worker.
        QVERIFY(worker->wait(10000));
        QVERIFY(spinUntil([&] { return QFile::exists(destination); }));
        QCOMPARE(contents(destination), serviceBytes("/api/files/f-2001/thumbnail"));
    }

    void thumbnailBeforeTheClientIsReady()
    {
        PrintedLines lines;
        // A fresh client, not the shared one, so its page is not ready yet.
        SDKClient client;
        client.getThumbnail("f-1001", QUrl::fromLocalFile(path("f-1001.png")));
        // The refusal is printed at once, inside the call.
        QCOMPARE(lines.lines(), QStringList{"Error: WebView not initialized yet, cannot get thumbnail"});
        QVERIFY(waitUntilReady(client));
        QCOMPARE(awaitText(client, "return 'settled';"), QStringLiteral("settled"));
        // After the client becomes ready, nothing more is printed and no file appears. The early
        // call is dropped, not queued.
        QCOMPARE(lines.linesStartingWith("Error"), QStringList{"Error: WebView not initialized yet, cannot get thumbnail"});
        QCOMPARE(filesIn(m_folder->path()), QStringList{});
    }

    // --- file details ------------------------------------------------------------------------------

    void fileDetails_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("fileId");
        QTest::addColumn<QStringList>("callbacks");
        QTest::addColumn<QStringList>("printed");

        // The completion shows the id and name of f-1001.
        QTest::newRow("details") << Fault{} << "f-1001" << QStringList{"completion f-1001/launch_teaser_v3.mov"}
                                 << QStringList{};
        QTest::newRow("unknown file") << Fault{} << "f-none" << QStringList{"failure WebEngineScript"}
                                      << QStringList{scriptError, scriptError};
        QTest::newRow("without id") << malformed("getFileDetails") << "f-1001"
                                    << QStringList{"failure Invalid file details"}
                                    << QStringList{"Error: ", "Error: Invalid file details"};
        QTest::newRow("no-result text") << sentinel("getFileDetails") << "f-1001"
                                        << QStringList{"failure Invalid file details"}
                                        << QStringList{"Error: Invalid file details"};
    }

    void fileDetails()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, fileId);
        QFETCH(QStringList, callbacks);
        QFETCH(QStringList, printed);

        PrintedLines lines;
        Recorder recorder;
        // run sets the fault, calls getFileDetails and compares the recorded callbacks with the
        // row.
        m_service.run(fault, [fileId](SDKClient &c, Recorder &r) {
            c.getFileDetails(fileId, r.record<const FileDetails &>("completion"), r.record<const Error &>("failure"));
        }, callbacks, recorder);
        comparePrinted(lines.lines(), printed);
    }

    // --- single download -----------------------------------------------------------------------------

    void downloadFile_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<std::optional<QString>>("fileId");
        QTest::addColumn<QString>("location"); // in the test's folder; empty: the panel is cancelled
        QTest::addColumn<QStringList>("callbacks");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("panels"); // proposed names

        // Printed once the details arrive, before the panel is shown.
        const QString details = "File details: FileDetails(id: \"f-1001\", name: \"launch_teaser_v3.mov\")";
        const QStringList proposed{"launch_teaser_v3.mov"};
        QTest::newRow("saved") << Fault{} << std::optional<QString>("f-1001") << "saved.mov"
                               << QStringList{"start", "success $F/saved.mov"} << QStringList{details}
                               << proposed;
        // A proof without a file id fails before details are asked for or a panel is shown.
        QTest::newRow("proof without file") << Fault{} << std::optional<QString>() << "saved.mov"
                                            << QStringList{"failure Invalid proof"} << QStringList{} << QStringList{};
        // A cancelled panel reports canceled, with no start.
        QTest::newRow("panel cancelled") << Fault{} << std::optional<QString>("f-1001") << "" << QStringList{"canceled"}
                                         << QStringList{details} << proposed;
        // When the details fail, the panel is never shown, so no name is proposed.
        QTest::newRow("details fail") << status("getFileDetails") << std::optional<QString>("f-1001") << "saved.mov"
                                      << QStringList{"failure WebEngineScript"}
                                      << QStringList{scriptError, scriptError} << QStringList{};
        // The panel comes before the download, so start is reported and then the download's
        // failure.
        QTest::newRow("download fails") << status("downloadFile") << std::optional<QString>("f-1001") << "saved.mov"
                                        << QStringList{"start", "failure WebEngineScript"}
                                        << QStringList{details, scriptError} << proposed;
        QTest::newRow("Base64 with line breaks") << malformed("downloadFile") << std::optional<QString>("f-1001")
                                                 << "saved.mov" << QStringList{"start", "failure Invalid file"}
                                                 << QStringList{details} << proposed;
        // Seven Base64 characters cannot make whole groups of four, so this fails as an invalid
        // file.
        QTest::newRow("truncated Base64") << text("downloadFile", "Zm9vYmF") << std::optional<QString>("f-1001")
                                          << "saved.mov" << QStringList{"start", "failure Invalid file"}
                                          << QStringList{details} << proposed;
        QTest::newRow("not a string") << nonString("downloadFile", QJsonValue()) << std::optional<QString>("f-1001")
                                      << "saved.mov" << QStringList{"start", "failure Invalid file"}
                                      << QStringList{details} << proposed;
        // The chosen place is in a folder that does not exist. The write fails in the QFileDevice
        // domain after start.
        QTest::newRow("cannot be written") << Fault{} << std::optional<QString>("f-1001") << "missing folder/saved.mov"
                                           << QStringList{"start", "failure QFileDevice"}
                                           << QStringList{details, "Error: Error Domain=QFileDevice"} << proposed;
    }

    void downloadFile()
    {
        QFETCH(Fault, fault);
        QFETCH(std::optional<QString>, fileId);
        QFETCH(QString, location);
        QFETCH(QStringList, callbacks);
        QFETCH(QStringList, printed);
        QFETCH(QStringList, panels);

        // An empty location queues a cancelled panel; any other location is the chosen file in the
        // test's folder.
        m_panels.addAnswer(location.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(path(location))));
        callbacks = inFolder(callbacks, m_folder->path());
        PrintedLines lines;
        Recorder recorder;
        m_service.run(fault, download(fileId), callbacks, recorder);
        // Lines about messages received from the script are dropped. The negative lookahead keeps
        // every other line.
        comparePrinted(lines.lines().filter(QRegularExpression("^(?!Received message from JavaScript)")), printed);

        QStringList proposedNames;
        // Save panels add their proposed name and folder panels add "<folder>", so the list shows
        // which panels were asked for and in what order.
        for (const auto &request : m_panels.requests())
            proposedNames.append(request.kind == ScriptedFilePanels::Request::save ? request.proposedFileName
                                                                                     : QStringLiteral("<folder>"));
        QCOMPARE(proposedNames, panels);
        // A file is expected only when the success line names it.
        const bool saved = callbacks.contains("success " + path(location));
        QCOMPARE(filesIn(m_folder->path()), saved ? QStringList{location} : QStringList{});
        if (saved)
            QCOMPARE(contents(path(location)), serviceBytes("/api/files/f-1001/content"));
        // The progress entry goes with the download, whatever ended it.
        QVERIFY(m_service.client().downloadProgressHandlers().isEmpty());
    }

    void downloadFileReportsProgressThenSuccess()
    {
        QVERIFY(m_service.prepare());
        // 3,000,001 bytes, stored through store() under the name big.bin.
        const QByteArray big(3 * 1000 * 1000 + 1, 'b');
        const QString id = store({{"big.bin", big}}).at(0);
        const QString saved = path("big.bin");
        QFile old(saved);
        // A file already stands at the chosen place, and the download must replace it.
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old and longer? no, replaced") > 0);
        old.close();
        m_panels.addAnswer(QUrl::fromLocalFile(saved));

        QStringList events;
        QList<double> progress;
        Proof proof;
        proof.fileId = id;
        const FrameGuard guard;
        m_service.client().downloadFile(
            proof, guard([&] { events.append("start"); }),
            guard([&](double percent) {
                progress.append(percent);
                // Progress may be reported many times, but events records it once, so the order
                // checked is start, progress, success.
                if (events.constLast() != u"progress")
                    events.append("progress");
            }),
            guard([&](const QUrl &location) { events.append("success " + location.toLocalFile()); }),
            guard([&](const Error &error) { events.append("failure " + error.description()); }));
        QVERIFY(spinUntil([&] { return events.size() >= 3; }));
        QCOMPARE(events, (QStringList{"start", "progress", "success " + saved}));
        // Percentages never go down, and the last one is 100.
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QCOMPARE(progress.constLast(), 100.0);
        QCOMPARE(contents(saved), big);
    }

    void proposedNameIsMadeSafe_data()
    {
        QTest::addColumn<QString>("serviceName");
        QTest::addColumn<QString>("proposed");

        // Folder parts are dropped, U+202E becomes "_", and a leading dot becomes "_".
        QTest::newRow("folders") << "../../etc/cron.d/x" << "x";
        QTest::newRow("bidirectional override") << QStringLiteral("invoice\u202Egnp.exe") << "invoice_gnp.exe";
        QTest::newRow("leading dot") << ".profile" << "_profile";
    }

    void proposedNameIsMadeSafe()
    {
        QFETCH(QString, serviceName);
        QFETCH(QString, proposed);

        QVERIFY(m_service.prepare());
        const QString id = store({{serviceName, "bytes"}}).at(0);
        // The panel is cancelled. Only the name it was offered matters here.
        m_panels.addAnswer(std::nullopt);
        Recorder recorder;
        download(id)(m_service.client(), recorder);
        QVERIFY(recorder.waitFor(1));
        QCOMPARE(recorder.lines(), QStringList{"canceled"});
        QCOMPARE(m_panels.requests().at(0).proposedFileName, proposed);
    }

    // The user confirmed replacing what is at the chosen place: a link there is replaced itself,
    // and what it leads to stays as it was; a file there is replaced and keeps its permissions.
    void singleDownloadReplacesALinkItself_data()
    {
        QTest::addColumn<QString>("atPlace"); // what the chosen place holds before

        QTest::newRow("a link that leads nowhere") << "dangling";
        QTest::newRow("a link to a file in another folder") << "file link";
        QTest::newRow("a link to another folder") << "folder link";
        QTest::newRow("a file") << "file";
    }

    void singleDownloadReplacesALinkItself()
    {
        QFETCH(QString, atPlace);

        QVERIFY(m_service.prepare());
        const QByteArray bytes = "the downloaded movie";
        const QString id = store({{"clip.mov", bytes}}).at(0);
        QTemporaryDir outside;
        const QString pointedTo = outside.filePath("precious");
        const QByteArray precious = "not the download";
        const QString chosen = path("saved.mov");
        // "file" puts the precious bytes at the chosen place itself; "file link" puts them
        // outside, where the link will lead.
        if (atPlace == u"file link" || atPlace == u"file") {
            QFile file(atPlace == u"file" ? chosen : pointedTo);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(precious) == precious.size());
            file.close();
            // Owner read and write plus group read, so the test can see them kept after the file
            // is replaced.
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        } else if (atPlace == u"folder link") {
            QVERIFY(QDir().mkpath(pointedTo));
        }
        // Every case except "file" puts a link at the chosen place.
        if (atPlace != u"file")
            QVERIFY(QFile::link(pointedTo, chosen));
        m_panels.addAnswer(QUrl::fromLocalFile(chosen));

        Recorder recorder;
        recorder.call([&] { download(id)(m_service.client(), recorder); });
        QVERIFY(recorder.waitFor(2));
        QCOMPARE(recorder.lines(), (QStringList{"start", "success " + chosen}));
        const QFileInfo saved(chosen);
        // The place now holds a regular file, not a link.
        QVERIFY(!saved.isSymLink());
        QCOMPARE(contents(chosen), bytes);
        // Nothing else, such as a part file, remains in the folder.
        QCOMPARE(filesIn(m_folder->path()), QStringList{"saved.mov"});
        if (atPlace == u"file")
            QCOMPARE(saved.permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        else if (atPlace == u"file link")
            QCOMPARE(contents(pointedTo), precious);
        else if (atPlace == u"folder link")
            QCOMPARE(filesIn(pointedTo), QStringList{});
        else
            QVERIFY(!QFileInfo::exists(pointedTo));
    }

    // A folder under the chosen name is never replaced: the download fails and leaves nothing.
    void singleDownloadOverAFolderFails()
    {
        QVERIFY(m_service.prepare());
        // A folder named saved.mov stands where the file would go.
        QVERIFY(QDir(m_folder->path()).mkdir("saved.mov"));
        m_panels.addAnswer(QUrl::fromLocalFile(path("saved.mov")));
        Recorder recorder;
        // start comes first, then a failure in the QFileDevice domain.
        m_service.run({}, download("f-1001"), {"start", "failure QFileDevice"}, recorder);
        QCOMPARE(filesIn(m_folder->path()), QStringList{"saved.mov"});
        // The folder stays empty: nothing was written into it.
        QCOMPARE(filesIn(path("saved.mov")), QStringList{});
    }

    // --- folder download ---------------------------------------------------------------------------

    void folderDownload_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("fileIds");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QStringList>("callbacks");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("written");

        // In a folder download, each success names the folder, one success per file.
        const QString folderSuccess = "success $F";
        // Three files named clip.mov become clip.mov, clip(1).mov and clip(2).mov. The one named
        // notes becomes notes(1) because notes already exists. The listing also holds the two
        // files made before the download.
        QTest::newRow("unique names, one success per file")
            << Fault{} << QStringList{"a-2001", "a-2003", "a-2007", "a-2004", "a-2005"} << true
            << QStringList{"start", folderSuccess, folderSuccess, folderSuccess, folderSuccess, folderSuccess}
            << QStringList{} << QStringList{"archive.tar.gz", "clip(1).mov", "clip(2).mov", "clip.mov", "notes",
                                            "notes(1)", "present.txt"};
        // An empty list fails at once, with no panel and no start.
        QTest::newRow("no files") << Fault{} << QStringList{} << true << QStringList{"failure Invalid file"}
                                  << QStringList{} << QStringList{"notes", "present.txt"};
        // Only canceled is reported, with no start.
        QTest::newRow("panel cancelled") << Fault{} << QStringList{"a-2001"} << false << QStringList{"canceled"}
                                         << QStringList{} << QStringList{"notes", "present.txt"};
        // A details failure on each of the two files: one start, then one failure per file, with
        // two script error lines printed for each.
        QTest::newRow("details fail") << status("getFileDetails", 503) << QStringList{"a-2001", "a-2002"} << true
                                      << QStringList{"start", "failure WebEngineScript", "failure WebEngineScript"}
                                      << QStringList{scriptError, scriptError, scriptError, scriptError}
                                      << QStringList{"notes", "present.txt"};
        // With the downloads failing, two script error lines are printed in all.
        QTest::newRow("downloads fail") << status("downloadFile") << QStringList{"a-2001", "a-2002"} << true
                                        << QStringList{"start", "failure WebEngineScript", "failure WebEngineScript"}
                                        << QStringList{scriptError, scriptError}
                                        << QStringList{"notes", "present.txt"};
        QTest::newRow("Base64 with line breaks") << malformed("downloadFile") << QStringList{"a-2001"} << true
                                                 << QStringList{"start", "failure Invalid file"} << QStringList{}
                                                 << QStringList{"notes", "present.txt"};
        QTest::newRow("truncated Base64") << text("downloadFile", "Zm9vYmF") << QStringList{"a-2001"} << true
                                          << QStringList{"start", "failure Invalid file"} << QStringList{}
                                          << QStringList{"notes", "present.txt"};
        // The unknown id fails while a-2002 is saved as reference.pdf.
        QTest::newRow("unknown file among known ones") << Fault{} << QStringList{"a-2002", "a-none"} << true
                                                       << QStringList{"start", "*", "*"}
                                                       << QStringList{scriptError, scriptError}
                                                       << QStringList{"notes", "present.txt", "reference.pdf"};
    }

    void folderDownload()
    {
        QFETCH(Fault, fault);
        QFETCH(QStringList, fileIds);
        QFETCH(bool, confirmed);
        QFETCH(QStringList, callbacks);
        QFETCH(QStringList, printed);
        QFETCH(QStringList, written);

        // Two files already in the folder, each holding "was here" (8 bytes). The checks below
        // show they are never overwritten.
        for (const char *name : {"notes", "present.txt"}) {
            QFile present(path(QString::fromLatin1(name)));
            QVERIFY(present.open(QIODevice::WriteOnly) && present.write("was here") == 8);
        }
        // When confirmed, the test's folder is picked; otherwise the panel is cancelled.
        m_panels.addAnswer(confirmed ? std::optional(QUrl::fromLocalFile(m_folder->path())) : std::nullopt);
        callbacks = inFolder(callbacks, m_folder->path());
        PrintedLines lines;
        Recorder recorder;
        m_service.run(fault, downloadAll(fileIds), callbacks, recorder);
        comparePrinted(lines.linesStartingWith("Error"), printed);
        QCOMPARE(filesIn(m_folder->path()), written);
        // One folder panel for any non-empty list, none for an empty one.
        QCOMPARE(m_panels.requests().size(), fileIds.isEmpty() ? 0 : 1);
        QCOMPARE(contents(path("present.txt")), QByteArray("was here"));
        QCOMPARE(contents(path("notes")), QByteArray("was here"));
        // Only the five-file row writes clip(2).mov.
        if (written.contains("clip(2).mov")) {
            QList<QByteArray> clips;
            for (const char *name : {"clip.mov", "clip(1).mov", "clip(2).mov"})
                clips.append(contents(path(QString::fromLatin1(name))));
            QList<QByteArray> expected;
            for (const char *id : {"a-2001", "a-2003", "a-2007"})
                expected.append(serviceBytes("/api/files/" + QString::fromLatin1(id) + "/content"));
            // Sorting both lists compares the contents without caring which download took which
            // name.
            std::sort(clips.begin(), clips.end());
            std::sort(expected.begin(), expected.end());
            QCOMPARE(clips, expected); // finished in any order, each file whole under one name
            QCOMPARE(contents(path("notes(1)")), serviceBytes("/api/files/a-2004/content"));
        }
    }

    void hostileNamesStayInTheFolder_data()
    {
        QTest::addColumn<QString>("serviceName");
        QTest::addColumn<QString>("savedAs");

        // Each name keeps only its last part: "../x" gives x and "/etc/passwd" gives passwd. Names
        // with no usable part give "download", and a leading dot, line breaks, tabs and
        // bidirectional marks become "_".
        QTest::newRow("parent") << "../x" << "x";
        QTest::newRow("absolute") << "/etc/passwd" << "passwd";
        QTest::newRow("subfolder") << "a/b" << "b";
        QTest::newRow("empty") << "" << "download";
        QTest::newRow("dot") << "." << "download";
        QTest::newRow("dot dot") << ".." << "download";
        QTest::newRow("hidden name") << ".bash_profile" << "_bash_profile";
        QTest::newRow("line break and tab") << "a\nb\tc.txt" << "a_b_c.txt";
        QTest::newRow("bidirectional override") << QStringLiteral("name\u202Egnp.exe") << "name_gnp.exe";
        QTest::newRow("bidirectional isolate") << QStringLiteral("\u2067clip\u2069.mov") << "_clip_.mov";
    }

    void hostileNamesStayInTheFolder()
    {
        QFETCH(QString, serviceName);
        QFETCH(QString, savedAs);

        QVERIFY(m_service.prepare());
        const QString id = store({{serviceName, "hostile"}}).at(0);
        // The picked folder sits one level down, so an escape would land beside it.
        QVERIFY(QDir(m_folder->path()).mkpath("picked/inner"));
        const QString picked = path("picked/inner");
        m_panels.addAnswer(QUrl::fromLocalFile(picked));

        Recorder recorder;
        recorder.call([&] { downloadAll({id})(m_service.client(), recorder); });
        QVERIFY(recorder.waitFor(2));
        QCOMPARE(recorder.lines(), (QStringList{"start", "success " + picked}));
        // Exactly one file, under the cleaned name.
        QCOMPARE(filesIn(picked), QStringList{savedAs});
        QCOMPARE(contents(QDir(picked).filePath(savedAs)), QByteArray("hostile"));
        // Nothing stands beside inner, nor beside picked.
        QCOMPARE(filesIn(path("picked")), QStringList{"inner"});
        QCOMPARE(filesIn(m_folder->path()), QStringList{"picked"});
    }

    // A name held by a link is taken, whatever the link leads to: the file goes under the next
    // free name, and the link and what it leads to stay as they were.
    void folderDownloadNeverWritesThroughALink_data()
    {
        QTest::addColumn<QString>("target"); // what the link at "clip.mov" leads to, outside the folder

        QTest::newRow("nothing") << "nothing";
        QTest::newRow("a file") << "file";
        QTest::newRow("a folder") << "folder";
    }

    void folderDownloadNeverWritesThroughALink()
    {
        QFETCH(QString, target);

        QVERIFY(m_service.prepare());
        const QByteArray bytes = "the attachment";
        const QString id = store({{"clip.mov", bytes}}).at(0);
        QTemporaryDir outside;
        const QString pointedTo = outside.filePath("precious");
        const QByteArray precious = "not the attachment";
        if (target == u"file") {
            QFile file(pointedTo);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(precious) == precious.size());
        } else if (target == u"folder") {
            QVERIFY(QDir().mkpath(pointedTo));
        }
        // The link holds the name clip.mov in the picked folder before the download starts.
        QVERIFY(QFile::link(pointedTo, path("clip.mov")));
        m_panels.addAnswer(QUrl::fromLocalFile(m_folder->path()));

        Recorder recorder;
        recorder.call([&] { downloadAll({id})(m_service.client(), recorder); });
        QVERIFY(recorder.waitFor(2));
        QCOMPARE(recorder.lines(), (QStringList{"start", "success " + m_folder->path()}));
        // The file goes under clip(1).mov, and clip.mov is still the link.
        QCOMPARE(filesIn(m_folder->path()), (QStringList{"clip(1).mov", "clip.mov"}));
        QCOMPARE(contents(path("clip(1).mov")), bytes);
        // The link still leads where it did.
        QCOMPARE(QFileInfo(path("clip.mov")).symLinkTarget(), pointedTo);
        if (target == u"file")
            QCOMPARE(contents(pointedTo), precious);
        else if (target == u"folder")
            QCOMPARE(filesIn(pointedTo), QStringList{});
        else
            QVERIFY(!QFileInfo::exists(pointedTo));
    }

    void folderThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("folder"); // "$F" is the test's folder

        // A file URL to a folder that does not exist, and an https URL with no local path.
        QTest::newRow("missing folder") << "file://$F/not there";
        QTest::newRow("not a local folder") << "https://example.com/folder";
    }

    void folderThatCannotBeWritten()
    {
        QFETCH(QString, folder);

        QVERIFY(m_service.prepare());
        m_panels.addAnswer(QUrl(inFolder({folder}, m_folder->path()).at(0)));
        // Listing the working folder before and after shows that nothing was written there by
        // resolving a name against it.
        const QStringList workingFolder = filesIn(QDir::currentPath());
        PrintedLines lines;
        Recorder recorder;
        // Each of the two files fails on its own, with its own failure callback.
        m_service.run({}, downloadAll({"a-2001", "a-2002"}),
                      {"start", "failure QFileDevice", "failure QFileDevice"}, recorder);
        comparePrinted(lines.linesStartingWith("Error"),
                       {"Error: Error Domain=QFileDevice", "Error: Error Domain=QFileDevice"});
        QCOMPARE(filesIn(m_folder->path()), QStringList{});
        QCOMPARE(filesIn(QDir::currentPath()), workingFolder);
    }

    // A download killed part way never leaves part of the file under its final name, nor anywhere
    // a link at that name leads.
    void killedDownloadLeavesNoPartUnderTheFinalName_data()
    {
        QTest::addColumn<QString>("mode");     // the helper's: "folder" or "file"
        QTest::addColumn<QString>("atName");   // what "big.bin" is before: "nothing", "file", "dangling link"
        QTest::addColumn<bool>("pastParts");   // killed only once something other than a part appears

        QTest::newRow("into a folder") << "folder" << "nothing" << false;
        QTest::newRow("into a folder, under a link that leads nowhere") << "folder" << "dangling link" << true;
        QTest::newRow("replacing a chosen file") << "file" << "file" << false;
    }

    void killedDownloadLeavesNoPartUnderTheFinalName()
    {
        QFETCH(QString, mode);
        QFETCH(QString, atName);
        QFETCH(bool, pastParts);

        QVERIFY(m_service.prepare());
        // 48 MiB, with each byte computed from its index.
        QByteArray bytes(48 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 2654435761u >> 13);
        // Uploaded in twelve 4 MiB pieces through storeLarge, since store() sends everything in
        // one request.
        const QString id = storeLarge("big.bin", bytes);
        QVERIFY(!id.isEmpty());
        // In the "file" row, big.bin holds these bytes until it is replaced.
        const QByteArray earlier = "the file the user chose to replace";
        QTemporaryDir outside;
        const QString pointedTo = outside.filePath("elsewhere.bin");
        if (atName == u"file") {
            QFile file(path("big.bin"));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
        } else if (atName == u"dangling link") {
            QVERIFY(QFile::link(pointedTo, path("big.bin")));
        }
        // What the folder held before the helper ran. Anything not in this list counts as new.
        const QStringList before = filesIn(m_folder->path());

        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The helper gets the service address in its environment, then the session as JSON on
        // standard input, then end of input.
        environment.insert("QUORVELLA_SERVICE_URL", m_service.service().url().toString());
        helper.setProcessEnvironment(environment);
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Arguments: the mode, the folder or the chosen file, and the file id.
        helper.start(DOWNLOAD_HELPER, {mode, mode == u"folder" ? m_folder->path() : path("big.bin"), id});
        QVERIFY(helper.waitForStarted());
        helper.write(m_service.service().sessionJson());
        helper.closeWriteChannel();
        // Killed as soon as anything new appears: that is when a part could be left.
        const auto appeared = [&] {
            // Anything at the link's target counts at once.
            if (QFileInfo(pointedTo).exists())
                return true;
            for (const QString &name : filesIn(m_folder->path()))
                if (!before.contains(name) && !(pastParts && name.endsWith(".part")))
                    return true;
            return false;
        };
        // Waits up to 60 seconds, or until the helper exits on its own.
        QVERIFY(spinUntil([&] { return appeared() || helper.state() == QProcess::NotRunning; }, 60000));
        // kill does nothing to a helper that has already exited. waitForFinished then gives the
        // exit status.
        helper.kill();
        helper.waitForFinished();
        // A helper that ended on its own must have succeeded.
        const bool finished = helper.exitStatus() == QProcess::NormalExit;
        if (finished)
            QCOMPARE(helper.exitCode(), 0);
        // Either the helper finished, or it was killed after something new appeared. If neither
        // held, the checks below would prove nothing.
        QVERIFY(finished || filesIn(m_folder->path()) != before || QFileInfo(pointedTo).exists());

        QVERIFY2(!QFileInfo(pointedTo).exists(), "written where the link leads");
        if (atName == u"dangling link")
            QCOMPARE(QFileInfo(path("big.bin")).symLinkTarget(), pointedTo);
        // Every name left must be the old file, the whole download, or a hidden part file.
        for (const QString &name : filesIn(m_folder->path())) {
            if (name == u"big.bin" && atName == u"file")
                QVERIFY2(contents(path(name)) == earlier || contents(path(name)) == bytes, "a part of the file");
            else if (name == u"big.bin" && atName == u"dangling link")
                continue;
            else if (name == u"big.bin" || name == u"big(1).bin")
                QVERIFY2(contents(path(name)) == bytes, "a part of the file under its final name");
            else
                QVERIFY2(name.startsWith(".big.bin.") && name.endsWith(".part"), qPrintable(name));
        }
    }

    void longNameIsShortenedInTheFolder()
    {
        QVERIFY(m_service.prepare());
        const QString title = QString(120, QChar(0x65E5)) + ".mov"; // 364 bytes
        const QString id = store({{title, "long"}}).at(0);
        m_panels.addAnswer(QUrl::fromLocalFile(m_folder->path()));
        Recorder recorder;
        // The same id twice gives two files of the same long name.
        recorder.call([&] { downloadAll({id, id})(m_service.client(), recorder); });
        QVERIFY(recorder.waitFor(3));
        QCOMPARE(recorder.lines(), (QStringList{"start", "success " + m_folder->path(), "success " + m_folder->path()}));
        // The expected names are consistent with a 255-byte limit. 83 characters of three bytes
        // plus ".mov" make 253 bytes, where 84 would make 256. With the seven-byte "(1).mov", only
        // 82 fit: 246 + 7 = 253.
        QCOMPARE(filesIn(m_folder->path()),
                 (QStringList{QString(82, QChar(0x65E5)) + "(1).mov", QString(83, QChar(0x65E5)) + ".mov"}));
    }

    void folderDownloadProgressReaches100ForEachFile()
    {
        QVERIFY(m_service.prepare());
        // 2,000,000 and 1,000,007 bytes, so each file can be told apart by content and size.
        const QByteArray first(2 * 1000 * 1000, '1');
        const QByteArray second(1000 * 1000 + 7, '2');
        const QStringList ids = store({{"first.bin", first}, {"second.bin", second}});
        m_panels.addAnswer(QUrl::fromLocalFile(m_folder->path()));

        QList<double> progress;
        int successes = 0;
        qsizetype finishedAtFirstSuccess = -1; // progress reports of 100 by then
        bool started = false;
        const FrameGuard guard;
        m_service.client().prepareDownload(
            ids, guard([&] { started = true; }), guard([&](double percent) { progress.append(percent); }),
            guard([&](const QUrl &) {
                if (++successes == 1)
                    finishedAtFirstSuccess = progress.count(100.0);
            }),
            [](const Error &) { QFAIL("no file may fail"); }, [] { QFAIL("the panel was confirmed"); });
        QVERIFY(!started); // not inside the call
        QVERIFY(spinUntil([&] { return successes == 2; }));
        QVERIFY(started);
        // Exactly one report of 100 for each of the two files.
        QCOMPARE(progress.count(100.0), 2);
        QVERIFY(finishedAtFirstSuccess >= 1); // a file's 100 comes before its success
        QCOMPARE(contents(path("first.bin")), first);
        QCOMPARE(contents(path("second.bin")), second);
        // Both progress entries are gone once the downloads end.
        QVERIFY(m_service.client().downloadProgressHandlers().isEmpty());
    }

    // --- what the system says of a place that cannot take the file -----------------------------------

    void fullDiskIsToldWithItsReason_data()
    {
        QTest::addColumn<bool>("intoFolder");

        QTest::newRow("the proof's file") << false;
        QTest::newRow("into a folder") << true;
    }

    void fullDiskIsToldWithItsReason()
    {
        QFETCH(bool, intoFolder);

        // A writable 64k file system.
        SmallFileSystem disk(0);
        if (!disk.whyNotMounted().isEmpty())
            QSKIP(qPrintable("a small file system cannot be mounted here: " + disk.whyNotMounted()));
        QVERIFY(m_service.prepare());
        const QString id = store({{"big.bin", QByteArray(256 * 1024, 'b')}}).at(0); // four times the disk
        PrintedLines lines;
        // The proof's file goes straight under the small disk; a folder download picks the disk's
        // root.
        const auto outcome = startDownload(intoFolder, id, intoFolder ? disk.path() : disk.path() + "/big.bin");
        QVERIFY(spinUntil([&] { return outcome->lines.size() >= 2; }));
        QCOMPARE(outcome->lines, (QStringList{"start", "failure QFileDevice"}));
        // The system's own text for the failure is kept in userInfo's message.
        QCOMPARE(outcome->error->userInfo.value("message").toString(), QStringLiteral("No space left on device"));
        // The only printed error line equals the failure's description.
        QCOMPARE(lines.linesStartingWith("Error"), QStringList{"Error: " + outcome->error->description()});
        // The failed download leaves nothing, not even its part file.
        QCOMPARE(filesIn(disk.path()), QStringList{});
    }

    // The file is not asked for before its place has taken the part file: the service would hold
    // the request for it, and none comes.
    void unwritablePlaceFailsBeforeTheFileIsFetched_data()
    {
        QTest::addColumn<bool>("intoFolder");
        QTest::addColumn<bool>("readOnly"); // a read-only file system; else a folder that is a file
        QTest::addColumn<QString>("reason");

        QTest::newRow("the proof's file, read-only file system") << false << true << "Read-only file system";
        QTest::newRow("into a read-only file system") << true << true << "Read-only file system";
        QTest::newRow("the proof's file, under a file") << false << false << "Not a directory";
        QTest::newRow("into a file") << true << false << "Not a directory";
    }

    void unwritablePlaceFailsBeforeTheFileIsFetched()
    {
        QFETCH(bool, intoFolder);
        QFETCH(bool, readOnly);
        QFETCH(QString, reason);

        // Mounted only for the read-only rows, and it lives until the end of the test.
        std::optional<SmallFileSystem> readOnlyDisk;
        QString folder = path("plain");
        if (readOnly) {
            readOnlyDisk.emplace(MS_RDONLY);
            if (!readOnlyDisk->whyNotMounted().isEmpty())
                QSKIP(qPrintable("a read-only file system cannot be mounted here: " + readOnlyDisk->whyNotMounted()));
            folder = readOnlyDisk->path();
        } else {
            // A plain file named "plain" stands where a folder should be, so any place under it
            // gives "Not a directory".
            QFile plain(folder);
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
        // The hang fault holds any request for the file, so a download that fetched before
        // checking its place would never end.
        QVERIFY(m_service.prepare({"downloadFile", {{"fault", "hang"}}}));
        const auto outcome = startDownload(intoFolder, "f-1001", intoFolder ? folder : folder + "/saved.mov");
        // ended is kept rather than verified at once, so the service is reset before the test can
        // stop.
        const bool ended = spinUntil([&] { return outcome->lines.size() >= 2; });
        // Read before prepare, which ends held requests.
        const int held = m_service.service().heldRequests();
        QVERIFY(m_service.prepare()); // a held request ends
        QVERIFY2(ended, qPrintable("still waiting for the file; requests held: " + QString::number(held)));
        QCOMPARE(outcome->lines, (QStringList{"start", "failure QFileDevice"}));
        QCOMPARE(outcome->error->userInfo.value("message").toString(), reason);
        // No request for the file was ever made.
        QCOMPARE(held, 0);
    }

    // A file whose record gives its size must arrive with exactly that many bytes; a body cut short
    // without a length looks whole to the page. Nothing of a file that does not is left.
    void fileOfAKnownSizeMustArriveWhole_data()
    {
        QTest::addColumn<QJsonObject>("fault"); // of downloadFile
        QTest::addColumn<qint64>("recordSays"); // bytes more than the file has
        QTest::addColumn<QString>("failure");   // none: saved

        QTest::newRow("whole") << QJsonObject{} << qint64(0) << QString();
        // 256 * 1024 is 262144 bytes, and the cut row's 131072 is half of that.
        QTest::newRow("cut short without a length") << QJsonObject{{"fault", "cut"}} << qint64(0)
                                                    << "The file ended after 131072 of its 262144 bytes";
        QTest::newRow("fewer bytes than its record says") << QJsonObject{} << qint64(1)
                                                          << "The file ended after 262144 of its 262145 bytes";
        QTest::newRow("more bytes than its record says") << QJsonObject{} << qint64(-1)
                                                         << "The file is larger than its 262143 bytes";
    }

    void fileOfAKnownSizeMustArriveWhole()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(qint64, recordSays);
        QFETCH(QString, failure);

        QVERIFY(m_service.prepare());
        QByteArray bytes(256 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 2654435761u >> 13);
        const QString id = store({{"clip.mov", bytes}}).at(0);
        // The fault is set only after store(), so storing the file is unaffected.
        QVERIFY(fault.isEmpty() || m_service.service().setFault("downloadFile", fault));
        PrintedLines lines;
        // The size given is the real one plus recordSays: 262144 + 1 gives the 262145 in the
        // failure text.
        const auto outcome = startDownload(true, id, m_folder->path(), {{id, bytes.size() + recordSays}});
        QVERIFY(spinUntil([&] { return outcome->lines.size() >= 2; }));
        if (failure.isEmpty()) {
            QCOMPARE(outcome->lines, (QStringList{"start", "success " + m_folder->path()}));
            QCOMPARE(contents(path("clip.mov")), bytes);
        } else {
            QCOMPARE(outcome->lines, (QStringList{"start", "failure " + failure}));
            QCOMPARE(lines.linesStartingWith("Error"), QStringList{"Error: " + failure});
            // A file that fails leaves nothing in the folder.
            QCOMPARE(filesIn(m_folder->path()), QStringList{});
        }
    }

    // --- the client keeps nothing of a download that ended ---------------------------------------------

    // Each download's progress entry, and with it the caller's handler and what that holds, goes
    // when the download ends, however it ends; a file downloaded twice at once keeps the later
    // entry until the later download ends too.
    void progressHandlersGoWhenDownloadsEnd()
    {
        QVERIFY(m_service.prepare());
        const QString id = store({{"a.bin", QByteArray(300 * 1000, 'a')}}).at(0);
        // Counts the progress calls. This shared_ptr is what every copy of the handler holds.
        auto held = std::make_shared<int>(0); // what the caller's handler holds
        // Shows whether any copy of the handler still holds the counter.
        const std::weak_ptr<int> watched = held;
        QList<std::shared_ptr<Outcome>> outcomes;
        // All downloads have ended when each one's last line is something other than "start".
        const auto allEnded = [&] {
            return spinUntil([&] {
                return std::all_of(outcomes.cbegin(), outcomes.cend(), [](const std::shared_ptr<Outcome> &outcome) {
                    return !outcome->lines.isEmpty() && outcome->lines.constLast() != u"start";
                });
            });
        };
        {
            // The copy of the handler made in this block goes when the block ends, so afterwards
            // only copies the client kept still hold the counter.
            const SDKClient::ProgressHandler progress = [held](double) { ++*held; };
            // The folder panels are answered inside the calls, the save panels later: one at a time.
            outcomes.append(startDownload(true, id, m_folder->path(), {}, progress));
            outcomes.append(startDownload(true, id, m_folder->path(), {}, progress));
            outcomes.append(startDownload(false, id, path("single.bin"), {}, progress));
            QVERIFY(allEnded());
            // The handler was called at least once.
            QVERIFY(*held > 0);
            outcomes.append(startDownload(false, id, QString(), {}, progress)); // the panel is cancelled
            QVERIFY(allEnded());
            // From here on, every download of the file fails with status 500.
            QVERIFY(m_service.service().setFault("downloadFile", {{"fault", "status"}, {"status", 500}}));
            outcomes.append(startDownload(true, id, m_folder->path(), {}, progress));
            outcomes.append(startDownload(false, id, path("single.bin"), {}, progress));
            QVERIFY(allEnded());
        }
        QStringList ends;
        for (const std::shared_ptr<Outcome> &outcome : std::as_const(outcomes))
            ends.append(outcome->lines.constLast().section(u' ', 0, 0));
        QCOMPARE(ends, (QStringList{"success", "success", "success", "canceled", "failure", "failure"}));
        QVERIFY(m_service.client().downloadProgressHandlers().isEmpty());
        held.reset();
        // Once the test's last reference goes, the counter is freed, so the client kept no copy of
        // the handler.
        QVERIFY(watched.expired());
    }
};

QUORVELLA_WEBENGINE_TEST_MAIN(TestSDKClientFiles)
#include "tst_sdkclient_files.moc"
