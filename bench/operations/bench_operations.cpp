// Bulk transfers through the client beside plain transfers of the same bytes with the same network
// stack (QNetworkAccessManager), from and to the same stand-in service, in the same run:
//   - a 50 MB download through downloadFile beside a plain GET;
//   - movie uploads through uploadMediaFile beside a plain PUT, 50 MB and 200 MB.
// The plain transfer is the best of five runs, what a plain HTTP client (as curl) gets on the
// machine at that time, printed beside each ratio; the client's transfer runs three times and its
// best and median are printed, the goals judged on the median. For the median run, where its time
// went, stage by stage, from marks the client script's functions leave in the page and the
// callbacks' times here. Peak resident memory of this process and of every web-engine process it
// started (renderer, zygotes, GPU and utility processes). Figures print through BenchReport.h: a
// transfer that failed or a peak that cannot be reset is a figure not measured. Also checks that a
// download whose page dies while its result is taken ends once. Run by hand (offscreen; as root
// with QTWEBENGINE_DISABLE_SANDBOX=1); arguments "download", "upload-50", "upload-200" run only
// those parts.

#include "BenchReport.h"
#include "ProcessFacts.h"

#include "Halvane/Models/Proof.h"
#include "Halvane/Models/Upload.h"
#include "Halvane/SDKClient.h"
#include "Platform/ScriptedFilePanels.h"
#include "Support/FrameGuard.h"
#include "standins/ServiceProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <QWebEnginePage>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

using namespace Halvane;
using Bench::procFile;
using Bench::statusKb;
using Bench::wallMs;

namespace {

// The goals, as ratios to the plain transfer in the same run, and absolute limits.
constexpr double downloadRatioGoal = 5;
constexpr double uploadRatioGoal = 3;      // 200 MB movie
constexpr double smallUploadRatioGoal = 3.5; // 50 MB movie: the fixed costs weigh more
constexpr double firstProgressGoalSeconds = 2;       // 200 MB movie: the first progress report after the call
constexpr qint64 rendererDuringUploadGoalMb = 650;   // 200 MB movie
// During the download, this process and the web engine's processes together: their own start-up
// memory (about 300 MB) and, in the page, the file with its Base64 text.
constexpr qint64 downloadMemoryBaseMb = 350;
constexpr qint64 downloadMemoryPerFileMb = 3;

constexpr int plainRuns = 5;
constexpr int clientRuns = 3;

Bench::Report report;

// Runs the event loop until `done` holds; false after `timeoutMs`. It sleeps while there is nothing
// to do: a loop that polls would take the processor from the transfers it times.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 600000)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer heartbeat; // wakes the wait, so the deadline is seen
    heartbeat.start(50);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// --- peak resident memory ----------------------------------------------------------------------

qint64 parentOf(qint64 pid)
{
    const QByteArray stat = procFile(pid, "stat");
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

struct Helper
{
    qint64 pid = 0;
    QByteArray type; // renderer, zygote, gpu-process, utility ...
};

// This process's web engine helpers, found among its descendants (the stand-in service is not one).
QList<Helper> webEngineProcesses()
{
    QList<qint64> tree{::getpid()};
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    QHash<qint64, qint64> parents;
    for (const QString &entry : all) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid)
            parents.insert(pid, parentOf(pid));
    }
    for (qsizetype i = 0; i < tree.size(); ++i)
        for (auto it = parents.constBegin(); it != parents.constEnd(); ++it)
            if (it.value() == tree.at(i))
                tree.append(it.key());
    QList<Helper> helpers;
    for (qint64 pid : tree) {
        const QByteArray commandLine = procFile(pid, "cmdline");
        if (!commandLine.contains("QtWebEngineProcess"))
            continue;
        QByteArray type = "helper";
        for (const QByteArray &argument : commandLine.split('\0'))
            if (argument.startsWith("--type="))
                type = argument.mid(7);
        helpers.append({pid, type});
    }
    return helpers;
}

// Starts a new peak for this process and its web engine helpers. Memory freed by earlier runs is
// given back first, so the peak is of what the transfers hold.
void resetPeaks()
{
    ::malloc_trim(0);
    QList<qint64> pids{::getpid()};
    for (const Helper &helper : webEngineProcesses())
        pids.append(helper.pid);
    for (qint64 pid : pids) {
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            report.unmeasured(QStringLiteral("peak memory"), QStringLiteral("the peak of process %1 cannot be reset").arg(pid));
    }
}

struct Peaks
{
    qint64 ownMb = 0;
    qint64 webEngineMb = 0;
    qint64 rendererMb = 0;
    QString parts;

    qint64 totalMb() const { return ownMb + webEngineMb; }
};

qint64 rendererPid = 0;

Peaks peaks()
{
    Peaks result;
    result.ownMb = statusKb(::getpid(), "VmHWM:") / 1024;
    QStringList parts;
    for (const Helper &helper : webEngineProcesses()) {
        const qint64 mb = statusKb(helper.pid, "VmHWM:") / 1024; // read once, so the parts add up to the total
        result.webEngineMb += mb;
        // A renderer forked from a zygote keeps the zygote's command line.
        const bool renderer = helper.type == "renderer" || helper.pid == rendererPid;
        if (renderer)
            result.rendererMb = std::max(result.rendererMb, mb);
        parts.append(QStringLiteral("%1 %2").arg(renderer ? QStringLiteral("renderer") : QString::fromLatin1(helper.type)).arg(mb));
    }
    result.parts = parts.join(QStringLiteral(", "));
    return result;
}

QString describe(const Peaks &peak)
{
    return QStringLiteral("this process %1 MB, web engine %2 MB (%3)").arg(peak.ownMb).arg(peak.webEngineMb).arg(peak.parts);
}

// --- the client's script, with marks ---------------------------------------------------------------

// The service's client script as the client carries it, and after it a wrapper that notes (in the
// page's wall clock) when the client called each transfer function and when it answered.
QString markedClientScript()
{
    const std::optional<QString> script = SDKClient::bundledClientScript();
    if (!script)
        qFatal("the client script is missing");
    return *script + QStringLiteral(R"JS(
;(function () {
    const marks = window.benchMarks = [];
    const now = () => performance.timeOrigin + performance.now();
    for (const name of ["uploadMediaFile", "downloadFile"]) {
        const original = window[name];
        window[name] = async function (...args) {
            marks.push(["called", now()]);
            try {
                return await original.apply(this, args);
            } finally {
                marks.push(["answered", now()]);
            }
        };
    }
})();
)JS");
}

// The marks the page noted since the last call, by name.
QHash<QString, double> takeMarks(SDKClient &client)
{
    QHash<QString, double> marks;
    bool done = false;
    const FrameGuard guard;
    client.callAsyncJavaScript(QStringLiteral("return JSON.stringify(window.benchMarks.splice(0));"), {},
                               guard([&](const ScriptOutcome &outcome) {
                                   if (const auto *text = std::get_if<QString>(&outcome))
                                       for (const QJsonValue &mark : QJsonDocument::fromJson(text->toUtf8()).array())
                                           marks.insert(mark[0].toString(), mark[1].toDouble());
                                   done = true;
                               }));
    spinUntil([&] { return done; }, 60000);
    return marks;
}

// --- the transfers ---------------------------------------------------------------------------------

struct Stage
{
    const char *name;
    double seconds;
};

struct Run
{
    double seconds = 0;
    bool ok = false;
    double firstProgress = -1; // seconds until the first progress report, if any
    QList<Stage> stages;
};

// The seconds between two marks; -1 when one is missing.
double between(double from, double to) { return from > 0 && to > 0 ? (to - from) / 1000 : -1; }

// The service's own upload protocol with one PUT of the whole file, streamed from disk.
Run plainUpload(StandinTesting::ServiceProcess &service, const QByteArray &token, const QString &path,
                QString *fileId = nullptr)
{
    QNetworkAccessManager network;
    const auto send = [&](QNetworkReply *reply) {
        spinUntil([&] { return reply->isFinished(); });
        reply->deleteLater();
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    const auto request = [&](const QString &route, const QByteArray &type) {
        QNetworkRequest r(QUrl(service.url().toString() + route));
        r.setRawHeader("Authorization", "Bearer " + token);
        r.setHeader(QNetworkRequest::ContentTypeHeader, type);
        return r;
    };

    QFile movie(path);
    if (!movie.open(QIODevice::ReadOnly))
        return {};
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *begin = network.post(
        request(QStringLiteral("/api/uploads"), "application/json"),
        QJsonDocument(QJsonObject{{QStringLiteral("filename"), QStringLiteral("plain.mov")},
                                  {QStringLiteral("size"), movie.size()}})
            .toJson());
    spinUntil([&] { return begin->isFinished(); });
    const QString uploadId = QJsonDocument::fromJson(begin->readAll()).object().value(u"uploadId").toString();
    begin->deleteLater();
    const int put = send(network.put(request(QStringLiteral("/api/uploads/%1?offset=0").arg(uploadId),
                                             "application/octet-stream"),
                                     &movie));
    QNetworkReply *complete = network.post(request(QStringLiteral("/api/uploads/%1/complete").arg(uploadId), "text/plain"),
                                           QByteArray());
    spinUntil([&] { return complete->isFinished(); });
    if (fileId)
        *fileId = QString::fromUtf8(complete->readAll());
    complete->deleteLater();
    const int done = complete->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return {double(timer.nsecsElapsed()) / 1e9, put == 204 && done == 200};
}

Run clientUpload(SDKClient &client, const QString &path, QString *fileId)
{
    const double start = wallMs();
    QElapsedTimer timer;
    timer.start();
    bool finished = false;
    bool ok = false;
    double firstProgress = -1;
    double firstProgressAt = 0;
    const Upload upload{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("client.mov"),
                        0, double(QDateTime::currentSecsSinceEpoch())};
    const FrameGuard guard;
    client.uploadMediaFile(
        upload, QUrl::fromLocalFile(path),
        guard([&](double) {
            if (firstProgress < 0) {
                firstProgress = double(timer.nsecsElapsed()) / 1e9;
                firstProgressAt = wallMs();
            }
        }),
        guard([&](const QString &id) {
            *fileId = id;
            ok = finished = true;
        }),
        guard([&](const QString &reason) {
            std::fprintf(stderr, "upload cancelled: %s\n", qPrintable(reason));
            finished = true;
        }));
    spinUntil([&] { return finished; });
    const double end = wallMs();
    Run run{double(timer.nsecsElapsed()) / 1e9, ok, firstProgress};
    const QHash<QString, double> marks = takeMarks(client);
    run.stages = {{"call to script (movie text made in the page)", between(start, marks.value(QStringLiteral("called")))},
                  {"script to its first progress report", between(marks.value(QStringLiteral("called")), firstProgressAt)},
                  {"script sends the rest", between(firstProgressAt, marks.value(QStringLiteral("answered")))},
                  {"answer to completion", between(marks.value(QStringLiteral("answered")), end)}};
    return run;
}

Run plainDownload(StandinTesting::ServiceProcess &service, const QByteArray &token, const QString &fileId,
                  const QString &path)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(service.url().toString() + QStringLiteral("/api/files/%1/content").arg(fileId)));
    request.setRawHeader("Authorization", "Bearer " + token);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = network.get(request);
    QObject::connect(reply, &QIODevice::readyRead, [&] { out.write(reply->readAll()); });
    spinUntil([&] { return reply->isFinished(); });
    out.write(reply->readAll());
    out.close();
    reply->deleteLater();
    return {double(timer.nsecsElapsed()) / 1e9, reply->error() == QNetworkReply::NoError};
}

Run clientDownload(SDKClient &client, Platform::ScriptedFilePanels &panels, const QString &fileId, const QString &path)
{
    panels.addAnswer(QUrl::fromLocalFile(path));
    Proof proof;
    proof.fileId = fileId;
    const double start = wallMs();
    QElapsedTimer timer;
    timer.start();
    bool finished = false;
    bool ok = false;
    double receivedAt = 0; // the script's report that the whole file is in the page
    const FrameGuard guard;
    client.downloadFile(
        proof, [] {},
        guard([&](double progress) {
            if (progress >= 100 && receivedAt == 0)
                receivedAt = wallMs();
        }),
        guard([&](const QUrl &) { ok = finished = true; }),
        guard([&](const Error &error) {
            std::fprintf(stderr, "download failed: %s\n", qPrintable(error.description()));
            finished = true;
        }));
    spinUntil([&] { return finished; });
    const double end = wallMs();
    Run run{double(timer.nsecsElapsed()) / 1e9, ok};
    const QHash<QString, double> marks = takeMarks(client);
    run.stages = {{"call to script (file details, save panel)", between(start, marks.value(QStringLiteral("called")))},
                  {"service to page (script reads the file)", between(marks.value(QStringLiteral("called")), receivedAt)},
                  {"script makes the Base64 text", between(receivedAt, marks.value(QStringLiteral("answered")))},
                  {"page to file (taken, decoded, written)", between(marks.value(QStringLiteral("answered")), end)}};
    return run;
}

struct Runs
{
    Run best;
    Run median;
    bool ok = false;
    double firstProgressBest = -1;
    double firstProgressMedian = -1;
};

// Each run starts with the memory earlier ones freed given back, the plain transfers' as the
// client's: fresh memory is what costs most here.
Runs repeat(int times, const std::function<Run()> &transfer)
{
    QList<Run> runs;
    for (int i = 0; i < times; ++i) {
        ::malloc_trim(0);
        runs.append(transfer());
    }
    const bool ok = std::all_of(runs.begin(), runs.end(), [](const Run &run) { return run.ok; });
    QList<double> firstProgress;
    for (const Run &run : runs)
        firstProgress.append(run.firstProgress);
    std::sort(firstProgress.begin(), firstProgress.end());
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.seconds < b.seconds; });
    return {runs.first(), runs.at(runs.size() / 2), ok, firstProgress.first(), firstProgress.at(firstProgress.size() / 2)};
}

double megabytesPerSecond(qint64 bytes, double seconds) { return double(bytes) / 1e6 / seconds; }

QString seconds(double value) { return QString::number(value, 'f', 2) + QStringLiteral(" s"); }

QString throughput(qint64 bytes, double seconds)
{
    return QString::number(megabytesPerSecond(bytes, seconds), 'f', 1) + QStringLiteral(" MB/s");
}

// The plain transfer's line; false when one of its runs failed (nothing to compare with then).
bool reportPlain(const QString &what, qint64 bytes, const Runs &plain)
{
    if (!plain.ok) {
        report.unmeasured(what, QStringLiteral("a plain transfer failed"));
        return false;
    }
    report.reference(what, QStringLiteral("best of %1: %2, %3 (the same network stack, no page)")
                               .arg(plainRuns)
                               .arg(seconds(plain.best.seconds), throughput(bytes, plain.best.seconds)));
    return true;
}

// The client's lines: its runs, where the median run's time went, and its ratio to the plain
// transfer (median, against the plain transfer's best) with the goal. False when a run failed.
bool reportClient(const QString &what, qint64 bytes, const Runs &client, const Runs &plain, double goal)
{
    if (!client.ok) {
        report.unmeasured(what, QStringLiteral("a transfer through the client failed"));
        return false;
    }
    report.reference(what, QStringLiteral("best of %1: %2, %3; median %4, %5")
                               .arg(clientRuns)
                               .arg(seconds(client.best.seconds), throughput(bytes, client.best.seconds),
                                    seconds(client.median.seconds), throughput(bytes, client.median.seconds)));
    QStringList stages;
    for (const Stage &stage : client.median.stages)
        stages.append(QStringLiteral("%1 %2").arg(QLatin1StringView(stage.name), seconds(stage.seconds)));
    report.reference(what + QStringLiteral(", stages of the median run"), stages.join(QStringLiteral("; ")));
    report.atMost(what + QStringLiteral(", time against the plain transfer at %1").arg(throughput(bytes, plain.best.seconds)),
                  client.median.seconds / plain.best.seconds, goal, "x",
                  QStringLiteral("median; best %1x").arg(client.best.seconds / plain.best.seconds, 0, 'f', 2));
    return true;
}

QString makeMovie(const QTemporaryDir &folder, qint64 megabytes)
{
    const QString path = folder.filePath(QStringLiteral("movie-%1MB.mov").arg(megabytes));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qint64 i = 0; i < megabytes * 1000 * 1000; i += block.size()) {
        for (char &c : block) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5; // incompressible, like a movie
            c = char(x);
        }
        file.write(block.constData(), qMin<qint64>(block.size(), megabytes * 1000 * 1000 - i));
    }
    return path;
}

bool sameFile(const QString &a, const QString &b)
{
    QFile first(a), second(b);
    return first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly) && first.readAll() == second.readAll();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    // Parts to run, by name ("download", "upload-50", "upload-200"); none named: all of them.
    const QStringList parts = app.arguments().mid(1);
    const auto runs = [&](const QString &part) { return parts.isEmpty() || parts.contains(part); };
    Platform::ScriptedFilePanels panels;
    Platform::FilePanels::setProcessPanels(&panels);

    StandinTesting::ServiceProcess service;
    if (!service.start()) {
        report.unmeasured(QStringLiteral("transfers"), QStringLiteral("the stand-in service did not start: ") + service.errorString());
        return report.finish();
    }
    qputenv("QUORVELLA_SERVICE_URL", service.url().toEncoded());
    SDKClient client(markedClientScript());
    if (!spinUntil([&] { return client.initialized(); }, 60000) || !client.setSessionJSON(service.sessionJson())) {
        report.unmeasured(QStringLiteral("transfers"), QStringLiteral("the client never became ready"));
        return report.finish();
    }
    const QByteArray token = service.token();
    QTemporaryDir folder;

    if (runs(QStringLiteral("download"))) {
        // The file to download is stored with a plain upload, so this process has held no movie yet.
        const qint64 downloadBytes = 50 * 1000 * 1000;
        QString downloadId;
        {
            const QString movie = makeMovie(folder, 50);
            if (!plainUpload(service, token, movie, &downloadId).ok || downloadId.isEmpty()) {
                report.unmeasured(QStringLiteral("download"), QStringLiteral("the file to download could not be stored"));
                return report.finish();
            }
            QFile::remove(movie);
        }
        const Runs plainGet = repeat(plainRuns, [&] {
            return plainDownload(service, token, downloadId, folder.filePath(QStringLiteral("plain.bin")));
        });
        reportPlain(QStringLiteral("download 50 MB, plain GET"), downloadBytes, plainGet);
        rendererPid = client.webView()->renderProcessPid();
        resetPeaks();
        const Runs viaClient = repeat(clientRuns, [&] {
            return clientDownload(client, panels, downloadId, folder.filePath(QStringLiteral("client.bin")));
        });
        const Peaks downloadPeaks = peaks();
        if (plainGet.ok && reportClient(QStringLiteral("download 50 MB, SDKClient::downloadFile"), downloadBytes, viaClient,
                                        plainGet, downloadRatioGoal)) {
            if (!sameFile(folder.filePath(QStringLiteral("plain.bin")), folder.filePath(QStringLiteral("client.bin"))))
                report.unmeasured(QStringLiteral("download 50 MB"), QStringLiteral("the file differs from the plain download"));
            report.atMost(QStringLiteral("download 50 MB, peak of this process and the web engine together"),
                          double(downloadPeaks.totalMb()),
                          double(downloadMemoryBaseMb + downloadMemoryPerFileMb * downloadBytes / 1000000), "MB",
                          describe(downloadPeaks));
        }

        // The page dies while the downloaded file's text is taken from it: the call ends once.
        {
            int ends = 0;
            bool failed = false;
            const qint64 pid = client.webView()->renderProcessPid();
            const FrameGuard guard;
            client.callAsyncJavaScript(
                QStringLiteral("return downloadFile(fileId);"), {{QStringLiteral("fileId"), downloadId}},
                guard([&](const ScriptOutcome &outcome) {
                    ++ends;
                    failed = std::holds_alternative<Error>(outcome);
                }),
                {QString(), [&, killed = false](QByteArrayView) mutable {
                     if (!killed)
                         ::kill(pid_t(pid), SIGKILL);
                     killed = true;
                     return true;
                 }});
            spinUntil([&] { return ends > 0 && client.initialized(); }, 60000);
            spinUntil([] { return false; }, 2000); // anything late would show now
            report.atMost(QStringLiteral("page killed while a result is taken: calls not ended exactly once as failed, "
                                         "or no page again"),
                          double((ends != 1) + !failed + !client.initialized()), 0, "",
                          QStringLiteral("the call ended %1 time(s)").arg(ends));
            client.setSessionJSON(service.sessionJson());
            takeMarks(client);
        }
    }

    for (qint64 megabytes : {50, 200}) {
        if (!runs(QStringLiteral("upload-%1").arg(megabytes)))
            continue;
        const QString movie = makeMovie(folder, megabytes);
        const qint64 bytes = megabytes * 1000 * 1000;
        const QString what = QStringLiteral("upload %1 MB").arg(megabytes);
        const Runs plain = repeat(plainRuns, [&] { return plainUpload(service, token, movie); });
        const bool plainOk = reportPlain(what + QStringLiteral(", plain PUT"), bytes, plain);
        QString fileId;
        rendererPid = client.webView()->renderProcessPid();
        resetPeaks();
        const Runs upload = repeat(clientRuns, [&] { return clientUpload(client, movie, &fileId); });
        const Peaks uploadPeaks = peaks();
        if (plainOk && reportClient(what + QStringLiteral(", SDKClient::uploadMediaFile"), bytes, upload, plain,
                                    megabytes == 200 ? uploadRatioGoal : smallUploadRatioGoal)) {
            report.reference(what + QStringLiteral(", peak memory"), describe(uploadPeaks));
            if (megabytes == 200) {
                report.atMost(what + QStringLiteral(", first progress report after the call"), upload.firstProgressMedian,
                              firstProgressGoalSeconds, "s",
                              QStringLiteral("median; best %1 s").arg(upload.firstProgressBest, 0, 'f', 2));
                if (uploadPeaks.rendererMb == 0)
                    report.unmeasured(what + QStringLiteral(", the web engine's renderer"),
                                      QStringLiteral("its peak memory was not found"));
                else
                    report.atMost(what + QStringLiteral(", the web engine's renderer"), double(uploadPeaks.rendererMb),
                                  double(rendererDuringUploadGoalMb), "MB");
            }
        }
        QFile::remove(movie);
    }

    Platform::FilePanels::setProcessPanels(nullptr);
    return report.finish();
}
