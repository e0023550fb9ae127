// The movie upload against the real stand-in service and web engine.

#include "ServiceTestSupport.h"

#include "Halvane/Models/Upload.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <limits>

#include <sys/stat.h>

using namespace Halvane;
using namespace OperationTesting;

namespace {

const QString scriptError = "Error: Error Domain=WebEngineScript";
const QString uploadId = "0E6D3C0A-5D1B-4F7B-8E0E-1B7E5C2A9F11";

Upload upload(const QString &filename = "clip.mov")
{
    return {uploadId, filename, 0, 1717171717.5};
}

} // namespace

class TestSDKClientUpload : public QObject
{
    Q_OBJECT

private:
    ServiceClient m_service;
    QTemporaryDir m_folder;
    QByteArray m_movie;
    QString m_moviePath;

    QString file(const QString &name, const QByteArray &bytes) { return writeTestFile(m_folder, name, bytes); }

    Operation send(const QString &path)
    {
        return [path](SDKClient &c, Recorder &r) {
            c.uploadMediaFile(upload(), QUrl::fromLocalFile(path), {}, r.record<const QString &>("completion"),
                              r.record<const QString &>("cancellation"));
        };
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // Several of the script's pieces, and a size that needs "=" fill in Base64.
        for (int i = 0; i < 20 * 1000 * 1000 + 2; ++i)
            m_movie.append(char(i * 2654435761u >> 24));
        m_moviePath = file("movie.mov", m_movie);
        QCOMPARE(::mkfifo(QFile::encodeName(m_folder.filePath("pipe.mov")).constData(), 0600), 0);
        QVERIFY(QDir(m_folder.path()).mkdir("folder.mov"));
        QVERIFY(m_service.start());
    }

    void cleanupTestCase() { m_service.stop(); }

    void init() { m_service.client().uploadProgressHandlers().clear(); }

    void outcomes_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("movie"); // a file name in the test's folder
        QTest::addColumn<QStringList>("callbacks");
        QTest::addColumn<QStringList>("printed"); // prefixes, after "Uploading file: "

        QTest::newRow("service fails") << status("uploadMediaFile") << "movie.mov"
                                       << QStringList{"cancellation " + scriptError + "*"} << QStringList{scriptError};
        QTest::newRow("an error as the answer") << text("uploadMediaFile", "Error: quota exceeded") << "movie.mov"
                                                << QStringList{"cancellation Error: quota exceeded"}
                                                << QStringList{"Value: Error: quota exceeded"};
        QTest::newRow("not a string") << nonString("uploadMediaFile", QJsonValue()) << "movie.mov"
                                      << QStringList{"cancellation Error: Invalid response"} << QStringList{};
        QTest::newRow("an empty answer") << text("uploadMediaFile", "") << "movie.mov"
                                         << QStringList{"cancellation Error: Invalid response"} << QStringList{};
        QTest::newRow("a blank answer") << text("uploadMediaFile", "  ") << "movie.mov"
                                        << QStringList{"cancellation Error: Invalid response"} << QStringList{};
        QTest::newRow("line breaks and tabs only") << text("uploadMediaFile", "\n\t\r\n") << "movie.mov"
                                                   << QStringList{"cancellation Error: Invalid response"}
                                                   << QStringList{};
        QTest::newRow("missing movie: no script call") << status("uploadMediaFile") << "missing.mov"
                                                       << QStringList{"cancellation Error: Invalid file"}
                                                       << QStringList{"Error: Error Domain=QFileDevice"};
        QTest::newRow("empty movie: no script call") << status("uploadMediaFile") << "empty.mov"
                                                     << QStringList{"cancellation Error: Invalid file"}
                                                     << QStringList{"Error: Invalid file"};
        // Opening a pipe nobody writes to would wait for ever.
        QTest::newRow("named pipe: not waited on") << status("uploadMediaFile") << "pipe.mov"
                                                   << QStringList{"cancellation Error: Invalid file"}
                                                   << QStringList{"Error: Error Domain=QFileDevice"};
        QTest::newRow("folder") << status("uploadMediaFile") << "folder.mov"
                                << QStringList{"cancellation Error: Invalid file"}
                                << QStringList{"Error: Error Domain=QFileDevice"};
    }

    void outcomes()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, movie);
        QFETCH(QStringList, callbacks);
        QFETCH(QStringList, printed);

        file("empty.mov", {});
        PrintedLines lines;
        Recorder recorder;
        m_service.run(fault, send(m_folder.filePath(movie)), callbacks, recorder);
        const QStringList trace = lines.lines().filter(QRegularExpression("^(?!(Received message|Progress: ))"));
        comparePrinted(trace, QStringList{"Uploading file: " + QUrl::fromLocalFile(m_folder.filePath(movie)).toString()}
                                  + printed);
        if (printed.value(0) == scriptError)
            QCOMPARE(recorder.lines().at(0).mid(13), trace.at(1)); // the reason is the line printed
        // No progress entry is left, whatever the outcome.
        QVERIFY(m_service.client().uploadProgressHandlers().isEmpty());
    }

    // Each upload's progress entry, and with it the caller's handler and what that holds, goes when
    // the upload ends, however it ends.
    void progressHandlerGoesWhenUploadsEnd()
    {
        QVERIFY(m_service.prepare());
        const QString small = file("small.mov", QByteArray(100 * 1000, 's'));
        auto held = std::make_shared<int>(0); // what the caller's handler holds
        const std::weak_ptr<int> watched = held;
        auto ends = std::make_shared<QStringList>();
        const auto send = [&](const QString &path) {
            const qsizetype before = ends->size();
            m_service.client().uploadMediaFile(
                upload(), QUrl::fromLocalFile(path), [held](double) { ++*held; },
                [ends](const QString &) { ends->append("completion"); },
                [ends](const QString &) { ends->append("cancellation"); });
            return spinUntil([&] { return ends->size() > before; });
        };
        QVERIFY(send(small));
        QVERIFY(*held > 0);
        QVERIFY(send(m_folder.filePath("missing.mov")));
        QVERIFY(m_service.service().setFault("uploadMediaFile", {{"fault", "status"}, {"status", 500}}));
        QVERIFY(send(small));
        QCOMPARE(*ends, (QStringList{"completion", "cancellation", "cancellation"}));
        QVERIFY(m_service.client().uploadProgressHandlers().isEmpty());
        held.reset();
        QVERIFY(watched.expired());
    }

    void movieArrivesWithProgressInOrder()
    {
        QVERIFY(m_service.prepare());
        PrintedLines lines;
        QList<double> progress;
        QString fileId;
        QString cancelled;
        bool returned = false;
        const FrameGuard guard;
        m_service.client().uploadMediaFile(
            upload("Zoë's \"cut\".mov"), QUrl::fromLocalFile(m_moviePath),
            guard([&](double percent) { progress.append(percent); }),
            guard([&](const QString &id) {
                QVERIFY(returned);
                fileId = id;
            }),
            guard([&](const QString &reason) { cancelled = reason; }));
        returned = true;
        QVERIFY(spinUntil([&] { return !fileId.isEmpty() || !cancelled.isEmpty(); }, 120000));
        QCOMPARE(cancelled, QString());

        // Progress in order up to 100, each value also printed with the upload's id, before the id came.
        QVERIFY(progress.size() >= 2);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QCOMPARE(progress.constLast(), 100.0);
        QStringList expectedLines;
        for (double percent : progress)
            expectedLines.append(QStringLiteral("Progress: %1 for %2")
                                     .arg(QString::number(percent, 'g', QLocale::FloatingPointShortest), uploadId));
        QStringList progressLines = lines.linesStartingWith("Progress: ");
        progressLines.replaceInStrings(QRegularExpression("\\.0 for"), " for");
        QCOMPARE(progressLines, expectedLines);
        QCOMPARE(lines.linesStartingWith("Value: "), QStringList{"Value: " + fileId});

        // The service holds the very movie under the upload's file name.
        const auto details = m_service.service().request("GET", "/api/files/" + fileId, {}, m_service.service().token());
        QCOMPARE(QJsonDocument::fromJson(details.body).object().value("name").toString(),
                 QStringLiteral("Zoë's \"cut\".mov"));
        const auto stored =
            m_service.service().request("GET", "/api/files/" + fileId + "/content", {}, m_service.service().token());
        QCOMPARE(stored.body.size(), m_movie.size());
        QVERIFY(stored.body == m_movie);
    }

    void recordThatCannotBeEncodedEndsTheUpload()
    {
        QVERIFY(m_service.prepare());
        Upload broken = upload();
        broken.progress = std::numeric_limits<double>::quiet_NaN();
        PrintedLines lines;
        Recorder recorder;
        recorder.call([&] {
            m_service.client().uploadMediaFile(broken, QUrl::fromLocalFile(m_moviePath), {},
                                               recorder.record<const QString &>("completion"),
                                               recorder.record<const QString &>("cancellation"));
        });
        QVERIFY(recorder.waitFor(1));
        QCOMPARE(recorder.lines(), QStringList{"cancellation Error: Invalid upload"});
        QVERIFY(!recorder.calledInsideCall());
        comparePrinted(lines.lines(), {"Uploading file: ", "Error: Invalid upload"});
    }

    void silentScriptEndsWhenTheServiceAnswers()
    {
        QVERIFY(m_service.prepare({"uploadMediaFile", {{"fault", "hang"}}}));
        Recorder recorder;
        recorder.call([&] { send(m_moviePath)(m_service.client(), recorder); });
        // The reset must find the request held, or it would let later ones through unanswered.
        QTRY_VERIFY_WITH_TIMEOUT(m_service.service().heldRequests() > 0, 60000);
        QCOMPARE(recorder.lines(), QStringList{}); // no answer yet, so no callback
        QVERIFY(m_service.service().reset()); // held requests are answered 503
        QVERIFY(recorder.waitFor(1));
        QCOMPARE(recorder.lines().size(), 1);
        QVERIFY2(recorder.lines().at(0).startsWith("cancellation " + scriptError), qPrintable(recorder.lines().at(0)));
    }
};

QUORVELLA_WEBENGINE_TEST_MAIN(TestSDKClientUpload)
#include "tst_sdkclient_upload.moc"
