// A 50 MB download through downloadFile beside a plain GET of the same file from the same service
// in the same run (the physical anchor), and movie uploads through uploadMediaFile beside a plain
// QNetworkAccessManager upload, for 50 MB and 200 MB. Prints time, throughput, the ratios with
// their goals (download <= 8x the plain GET, upload <= 3.5x the plain PUT, this process's peak
// during the download <= file size + 150 MB) and the peak resident memory of this process and of
// the web engine's processes during each transfer; and whether a download whose page dies while
// its result is pulled ends once. Each transfer runs three times and the median is kept. Run by
// hand (offscreen; as root with QTWEBENGINE_DISABLE_SANDBOX=1).

#include "Halvane/Models/Proof.h"
#include "Halvane/Models/Upload.h"
#include "Halvane/SDKClient.h"
#include "Platform/ScriptedFilePanels.h"
#include "standins/ServiceProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUuid>

#include <QWebEnginePage>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

using namespace Halvane;

namespace {

bool spinUntil(const std::function<bool()> &done, int timeoutMs = 600000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// --- peak resident memory ----------------------------------------------------------------------

QByteArray procFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1StringView(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 parentOf(qint64 pid)
{
    const QByteArray stat = procFile(pid, "stat");
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

// This process's web engine helpers (zygotes, renderer), found among its descendants.
QList<qint64> webEngineProcesses()
{
    QList<qint64> tree{::getpid()};
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (qsizetype i = 0; i < tree.size(); ++i)
        for (const QString &entry : all) {
            bool isPid = false;
            const qint64 pid = entry.toLongLong(&isPid);
            if (isPid && parentOf(pid) == tree.at(i))
                tree.append(pid);
        }
    QList<qint64> helpers;
    for (qint64 pid : tree)
        if (procFile(pid, "cmdline").contains("QtWebEngineProcess"))
            helpers.append(pid);
    return helpers;
}

qint64 peakKb(qint64 pid)
{
    for (const QByteArray &line : procFile(pid, "status").split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Starts a new peak for this process and its web engine helpers. Memory freed by earlier runs is
// given back first, so the peak is of what the transfer itself holds.
void resetPeaks()
{
    ::malloc_trim(0);
    QList<qint64> pids = webEngineProcesses();
    pids.prepend(::getpid());
    for (qint64 pid : pids) {
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
}

qint64 ownPeakMb() { return peakKb(::getpid()) / 1024; }

QString peaks()
{
    qint64 helpersKb = 0;
    QStringList each;
    for (qint64 pid : webEngineProcesses()) {
        const qint64 kb = peakKb(pid); // read once, so the parts add up to the total
        helpersKb += kb;
        each.append(QString::number(kb / 1024));
    }
    return QStringLiteral("peak RSS: this process %1 MB, web engine %2 MB (%3)")
        .arg(peakKb(::getpid()) / 1024)
        .arg(helpersKb / 1024)
        .arg(each.join(QStringLiteral(" + ")));
}

// --- the transfers ---------------------------------------------------------------------------------

struct Run
{
    double seconds = 0;
    bool ok = false;
    double firstProgress = -1; // seconds until the script's first progress report, if any
};

void report(const char *what, qint64 bytes, const Run &run)
{
    std::printf("  %-34s %s  %7.2f s  %7.1f MB/s  %s\n", what, run.ok ? "ok  " : "FAIL", run.seconds,
                double(bytes) / 1e6 / run.seconds, qPrintable(peaks()));
    if (run.firstProgress >= 0)
        std::printf("  %-34s first progress report after %.2f s\n", "", run.firstProgress);
    std::fflush(stdout);
}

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
    QElapsedTimer timer;
    timer.start();
    bool finished = false;
    bool ok = false;
    double firstProgress = -1;
    const Upload upload{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("client.mov"),
                        0, double(QDateTime::currentSecsSinceEpoch())};
    client.uploadMediaFile(
        upload, QUrl::fromLocalFile(path),
        [&](double) {
            if (firstProgress < 0)
                firstProgress = double(timer.nsecsElapsed()) / 1e9;
        },
        [&](const QString &id) {
            *fileId = id;
            ok = finished = true;
        },
        [&](const QString &reason) {
            std::fprintf(stderr, "upload cancelled: %s\n", qPrintable(reason));
            finished = true;
        });
    spinUntil([&] { return finished; });
    return {double(timer.nsecsElapsed()) / 1e9, ok, firstProgress};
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
    QElapsedTimer timer;
    timer.start();
    bool finished = false;
    bool ok = false;
    client.downloadFile(
        proof, [] {}, [](double) {},
        [&](const QUrl &) { ok = finished = true; },
        [&](const Error &error) {
            std::fprintf(stderr, "download failed: %s\n", qPrintable(error.description()));
            finished = true;
        });
    spinUntil([&] { return finished; });
    return {double(timer.nsecsElapsed()) / 1e9, ok};
}

// Runs `transfer` three times and keeps the run of median time: the machine is shared, and one
// short run says little. The peak is that of all three.
Run median(const std::function<Run()> &transfer)
{
    QList<Run> runs;
    resetPeaks();
    for (int i = 0; i < 3; ++i)
        runs.append(transfer());
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.seconds < b.seconds; });
    Run kept = runs.at(1);
    kept.ok = std::all_of(runs.begin(), runs.end(), [](const Run &run) { return run.ok; });
    return kept;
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
    Platform::ScriptedFilePanels panels;
    Platform::FilePanels::setProcessPanels(&panels);

    StandinTesting::ServiceProcess service;
    if (!service.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(service.errorString()));
        return 1;
    }
    qputenv("QUORVELLA_SERVICE_URL", service.url().toEncoded());
    SDKClient client;
    if (!spinUntil([&] { return client.initialized(); }, 60000)
        || !client.setSessionJSON(service.sessionJson())) {
        std::fprintf(stderr, "the client never became ready\n");
        return 1;
    }
    const QByteArray token = service.token();
    QTemporaryDir folder;
    bool allOk = true;

    // The file to download is stored with a plain upload, so this process has held no movie yet.
    std::printf("download, 50 MB file from the stand-in service\n");
    const qint64 downloadBytes = 50 * 1000 * 1000;
    QString downloadId;
    {
        const QString movie = makeMovie(folder, 50);
        if (!plainUpload(service, token, movie, &downloadId).ok || downloadId.isEmpty())
            return 1;
        QFile::remove(movie);
    }
    const Run plainGet =
        median([&] { return plainDownload(service, token, downloadId, folder.filePath(QStringLiteral("plain.bin"))); });
    report("QNetworkAccessManager GET", downloadBytes, plainGet);
    const Run viaClient =
        median([&] { return clientDownload(client, panels, downloadId, folder.filePath(QStringLiteral("client.bin"))); });
    const qint64 downloadPeak = ownPeakMb();
    report("SDKClient::downloadFile", downloadBytes, viaClient);
    const double downloadRatio = viaClient.seconds / plainGet.seconds;
    std::printf("  ratio downloadFile / plain: %.2f (goal <= 8: %s); this process's peak %lld MB (goal <= %lld MB: %s); "
                "same bytes: %s\n",
                downloadRatio, downloadRatio <= 8 ? "met" : "NOT MET", static_cast<long long>(downloadPeak),
                static_cast<long long>(downloadBytes / 1000000 + 150), downloadPeak <= downloadBytes / 1000000 + 150 ? "met" : "NOT MET",
                sameFile(folder.filePath(QStringLiteral("plain.bin")), folder.filePath(QStringLiteral("client.bin")))
                    ? "yes"
                    : "NO");
    allOk = allOk && plainGet.ok && viaClient.ok;

    // The page dies while the downloaded file's text is pulled from it: the call ends once.
    {
        int ends = 0;
        bool failed = false;
        const qint64 pid = client.webView()->renderProcessPid();
        client.callAsyncJavaScript(
            QStringLiteral("return downloadFile(fileId);"), {{QStringLiteral("fileId"), downloadId}},
            [&](const ScriptOutcome &outcome) {
                ++ends;
                failed = std::holds_alternative<Error>(outcome);
            },
            {QString(), [&, killed = false](QByteArrayView) mutable {
                 if (!killed)
                     ::kill(pid_t(pid), SIGKILL);
                 killed = true;
                 return true;
             }});
        spinUntil([&] { return ends > 0 && client.initialized(); }, 60000);
        spinUntil([] { return false; }, 2000); // anything late would show now
        std::printf("  page killed during a pull: the call ended %d time(s)%s; ready again: %s\n", ends,
                    failed ? ", as failed" : "", client.initialized() ? "yes" : "no");
        client.setSessionJSON(service.sessionJson());
    }

    std::printf("upload, movie to the stand-in service\n");
    for (qint64 megabytes : {50, 200}) {
        const QString movie = makeMovie(folder, megabytes);
        const qint64 bytes = megabytes * 1000 * 1000;
        std::printf(" %lld MB\n", static_cast<long long>(megabytes));
        const Run plain = median([&] { return plainUpload(service, token, movie); });
        report("QNetworkAccessManager PUT", bytes, plain);
        QString fileId;
        const Run upload = median([&] { return clientUpload(client, movie, &fileId); });
        report("SDKClient::uploadMediaFile", bytes, upload);
        const double ratio = upload.seconds / plain.seconds;
        std::printf("  ratio uploadMediaFile / plain: %.2f (goal <= 3.5: %s)\n", ratio, ratio <= 3.5 ? "met" : "NOT MET");
        allOk = allOk && plain.ok && upload.ok;
        QFile::remove(movie);
    }

    Platform::FilePanels::setProcessPanels(nullptr);
    return allOk ? 0 : 1;
}
