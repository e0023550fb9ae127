// How long a call to the export program's scripting service waits while the service opens a file
// at the limits of ExportLimits: descriptions and collections are read on the service's thread, so
// a ping sent right behind such an Open is answered once the file is read; a movie is read off that
// thread, and the service answers its Open once the facts come. Goal: every ping within 1 s. Files
// over a limit are refused, and the ping behind them is answered as quickly; each open must end as
// its name says (opened, or refused), or its figure is not measured. Then a ping from another
// connection behind 12 Opens at once of movies crafted to make their readings long, more than run
// at once: goal within 100 ms. A movie's facts come from its headers: a
// movie of one huge PNG frame adds little to the memory the service has ever held, its own or that
// of the process it reads a movie in (its frame decoded would take 432 MB). Run by hand on a
// session bus; the figures go to standard error, the service's own lines to standard output:
// dbus-run-session -- bench_scriptingfiles [rounds] > /dev/null

#include "BenchReport.h"

#include "ExportApplication/CraftedMovies.h"
#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/DescriptorConversions.h"
#include "ExportApplication/ServedScriptingModel.h"
#include "Platform/Deployment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Scripting;

namespace {

// A description of `depth` levels whose root has `attributes` attributes, with `nodes` elements,
// attributes and texts in all (each leaf element `leaf` adds `leafNodes`), padded to `bytes`.
QByteArray description(int depth, int attributes, qsizetype nodes, qsizetype bytes, const QByteArray &leaf = "<e/>",
                       int leafNodes = 1)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml";
    for (int i = 0; i < attributes; ++i)
        text += " a" + QByteArray::number(i) + "=\"v\"";
    text += ">" + QByteArray("<n>").repeated(depth - 2);
    for (qsizetype counted = 1 + attributes + depth - 2; counted + leafNodes <= nodes; counted += leafNodes)
        text += leaf;
    text += QByteArray("</n>").repeated(depth - 2) + "</fcpxml>";
    return text + QByteArray(qMax<qsizetype>(0, bytes - text.size()), '\n');
}

// An asset collection of `count` lines that fill `bytes` together.
QByteArray collection(qsizetype count, qsizetype bytes)
{
    const qsizetype lineBytes = bytes / count - 1;
    QByteArrayList lines;
    for (qsizetype i = 0; i < count; ++i) {
        QByteArray line = "file:///exports/" + QByteArray::number(i) + '/';
        line += QByteArray(qMax<qsizetype>(0, lineBytes - line.size() - 4), 'p') + ".mov";
        lines.append(line);
    }
    return lines.join('\n');
}

QDBusMessage callOf(const QString &method, const Descriptor &argument)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Platform::Deployment::exportIdentifier(), Bus::objectPath(),
                                                       Bus::interfaceName(), method);
    call << QVariant::fromValue(Bus::flatten(argument));
    return call;
}

struct Opened
{
    double pingMs = -1; // negative: the ping had no answer within a minute
    std::optional<QString> refusal; // why the open failed
};

// Sends an Open of `path` and a ping right behind it: the ping's wait, and how the open ended.
Opened pingBehindOpen(const QString &path)
{
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor"));
    const QDBusPendingCall open = client.asyncCall(callOf(QStringLiteral("Open"), descriptorWithURL(QUrl::fromLocalFile(path))), 60000);
    QElapsedTimer timer;
    timer.start();
    // Any call of the model waits for the one before it; this one asks for nothing there is.
    QDBusPendingCall ping = client.asyncCall(callOf(QStringLiteral("Get"), Descriptor::text(QStringLiteral("ping"))), 60000);
    ping.waitForFinished();
    const double waitedMs = double(timer.nsecsElapsed()) / 1e6;
    QDBusPendingCall(open).waitForFinished();
    const bool answered = ping.reply().type() == QDBusMessage::ErrorMessage && ping.reply().errorName() == Bus::errorName();
    const QDBusMessage openAnswer = open.reply();
    Opened opened{answered ? waitedMs : -1, std::nullopt};
    if (openAnswer.type() != QDBusMessage::ReplyMessage)
        opened.refusal = openAnswer.errorName() == Bus::errorName() ? Bus::replyFromError(openAnswer.errorMessage()).errorString
                                                                    : openAnswer.errorName() + u' ' + openAnswer.errorMessage();
    return opened;
}

// Sends 12 Opens at once of `movies` (in turn), and a ping from another connection behind them: the
// ping's wait, or a negative one when it had no answer within a minute; `slowestOpenMs` is when the
// last Open was answered, and `unanswered` counts the Opens with no answer at all.
double pingBehindParallelOpens(const QStringList &movies, double &slowestOpenMs, int &unanswered)
{
    QDBusConnection editor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("editor"));
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    QElapsedTimer timer;
    timer.start();
    QList<QDBusPendingCall> opens;
    for (int i = 0; i < 12; ++i)
        opens.append(editor.asyncCall(callOf(QStringLiteral("Open"), descriptorWithURL(QUrl::fromLocalFile(movies.at(i % movies.size())))),
                                      120000));
    QElapsedTimer pinging;
    pinging.start();
    QDBusPendingCall ping = other.asyncCall(callOf(QStringLiteral("Get"), Descriptor::text(QStringLiteral("ping"))), 60000);
    ping.waitForFinished();
    const double waitedMs = double(pinging.nsecsElapsed()) / 1e6;
    unanswered = 0;
    for (QDBusPendingCall &open : opens) {
        open.waitForFinished();
        const QDBusMessage answer = open.reply();
        unanswered += answer.type() == QDBusMessage::ErrorMessage && answer.errorName() != Bus::errorName() ? 1 : 0;
    }
    slowestOpenMs = double(timer.nsecsElapsed()) / 1e6;
    const bool answered = ping.reply().type() == QDBusMessage::ErrorMessage && ping.reply().errorName() == Bus::errorName();
    return answered ? waitedMs : -1;
}

// The most memory held at once so far, in MB: by this process (RUSAGE_SELF), or by the largest of
// the processes it started and waited for (RUSAGE_CHILDREN; the service reads a movie in a copy
// of itself).
double peakMemoryMB(int who)
{
    struct rusage usage;
    return ::getrusage(who, &usage) == 0 ? double(usage.ru_maxrss) / 1024.0 : -1;
}

// Why an open that ended as `opened` does not stand for `what`, or nothing when it does: a name
// that ends in "(refused)" must be refused, any other opened.
std::optional<QString> mismatch(const QString &what, const Opened &opened)
{
    const bool refusedByName = what.endsWith(u"(refused)");
    if (refusedByName && !opened.refusal)
        return QStringLiteral("the open was not refused");
    if (!refusedByName && opened.refusal)
        return QStringLiteral("the open was refused: ") + *opened.refusal;
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qputenv("QUORVELLA_APPLICATION_PATH", MOVIE_READER_DIR); // the reader this build made
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    Bench::Report report(stderr);
    if (!QDBusConnection::sessionBus().isConnected()) {
        report.unmeasured(QStringLiteral("ping behind an open"), QStringLiteral("no session bus: run under dbus-run-session"));
        return report.finish();
    }
    QTemporaryDir folder;
    ServedScriptingModel served(folder.path());
    if (!served.registered()) {
        report.unmeasured(QStringLiteral("ping behind an open"), QStringLiteral("the service could not take its name"));
        return report.finish();
    }

    // First, while the process has held no more than its start-up took.
    const QString hugeFrame = QStringLiteral(FIXTURE_MOVIES "/huge-png-frame.mov");
    const QString hugeWhat = QStringLiteral("movie of one 12000x12000 PNG frame");
    if (!QFileInfo(hugeFrame).isFile()) {
        report.unmeasured(hugeWhat, QStringLiteral("no fixture at ") + hugeFrame);
    } else {
        const double before = peakMemoryMB(RUSAGE_SELF);
        const double readersBefore = peakMemoryMB(RUSAGE_CHILDREN);
        Bench::Samples samples;
        for (int round = 0; round < rounds; ++round) {
            const Opened opened = pingBehindOpen(hugeFrame);
            if (opened.pingMs < 0)
                return report.unmeasured(hugeWhat, QStringLiteral("no answer to the ping")), report.finish();
            if (const auto wrong = mismatch(hugeWhat, opened))
                return report.unmeasured(hugeWhat, *wrong), report.finish();
            samples.add(opened.pingMs);
        }
        report.samplesAtMost(QStringLiteral("ping behind an open of a %1 (%2 bytes)").arg(hugeWhat).arg(QFileInfo(hugeFrame).size()),
                             samples, Bench::Report::Statistic::Max, 1000);
        // What a reading process added is at most all it held: it starts with the pages it shares
        // with this one.
        const double own = peakMemoryMB(RUSAGE_SELF) - before;
        const double reader = peakMemoryMB(RUSAGE_CHILDREN);
        report.atMost(QStringLiteral("peak memory added by opening a %1").arg(hugeWhat), std::max(own, reader), 32, "MB",
                      QStringLiteral("this process's peak %1 MB before, %2 MB more after; the reading process's whole peak "
                                     "%3 MB (%4 MB before)")
                          .arg(before, 0, 'f', 1)
                          .arg(own, 0, 'f', 1)
                          .arg(reader, 0, 'f', 1)
                          .arg(readersBefore, 0, 'f', 1));
    }

    // What a playlist or a concatenation list names is never opened: here a pipe without a writer.
    if (::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.mov"))).constData(), 0600) != 0)
        return report.unmeasured(QStringLiteral("lists naming a pipe"), QStringLiteral("cannot make a pipe")), report.finish();

    using namespace ExportLimits;
    const int depth = descriptionDepth;
    const int attributes = int(descriptionAttributes);
    struct File
    {
        QString what;
        QString extension;
        QByteArray contents;
    };
    const QList<File> files{
        {QStringLiteral("description at every limit at once"), QStringLiteral("fcpxml"),
         description(depth, attributes, descriptionNodes, descriptionBytes)},
        {QStringLiteral("description of empty elements at the node limit"), QStringLiteral("fcpxml"),
         description(2, 0, descriptionNodes, descriptionBytes)},
        {QStringLiteral("description of keyframes at the node limit"), QStringLiteral("fcpxml"),
         description(2, 0, descriptionNodes, descriptionBytes, "<k t=\"1/24s\" v=\"0.5\"/>\n", 3)},
        {QStringLiteral("description of an element with 40,000 attributes (refused)"), QStringLiteral("fcpxml"),
         description(2, 40000, 40000, 0)},
        {QStringLiteral("collection at the asset and byte limits"), QStringLiteral("assetcollection"),
         collection(collectionAssets, collectionFileBytes)},
        {QStringLiteral("collection of lines that hold no asset, at the byte limit"), QStringLiteral("assetcollection"),
         QByteArray("%\n").repeated(collectionFileBytes / 2)},
        // libavformat walks the atoms one by one until the movie's reading time is up.
        {QStringLiteral("movie of six million empty atoms (refused)"), QStringLiteral("mov"),
         QByteArray("\0\0\0\x08" "free", 8).repeated(6 * 1024 * 1024)},
        {QStringLiteral("concatenation list naming a pipe (refused)"), QStringLiteral("mov"),
         QByteArray("ffconcat version 1.0\nfile pipe.mov\n")},
        {QStringLiteral("playlist naming a pipe (refused)"), QStringLiteral("mov"),
         QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\npipe.mov\n#EXT-X-ENDLIST\n")},
    };
    for (const File &file : files) {
        Bench::Samples samples;
        for (int round = 0; round < rounds; ++round) {
            const QString path = folder.filePath(QStringLiteral("file %1-%2.%3").arg(&file - files.data()).arg(round).arg(file.extension));
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(file.contents) != file.contents.size())
                return report.unmeasured(file.what, QStringLiteral("cannot write ") + path), report.finish();
            out.close();
            const Opened opened = pingBehindOpen(path);
            if (opened.pingMs < 0)
                return report.unmeasured(file.what, QStringLiteral("no answer to the ping")), report.finish();
            if (const auto wrong = mismatch(file.what, opened))
                return report.unmeasured(file.what, *wrong), report.finish();
            samples.add(opened.pingMs);
        }
        report.samplesAtMost(QStringLiteral("ping behind an open of a %1 (%2 bytes)").arg(file.what).arg(file.contents.size()),
                             samples, Bench::Report::Statistic::Max, 1000);
    }

    // The tests' crafted movies whose readings take long or go to a bound, and a plain one.
    CraftedMovies::Track edits;
    edits.samples = 1000;
    edits.edits = 100000;
    edits.editSamples = 1000;
    CraftedMovies::Track samples30M;
    samples30M.samples = 30000000;
    const QList<QByteArray> crafted{
        CraftedMovies::movie(edits), CraftedMovies::movie(samples30M), CraftedMovies::compressedHeader(96 * 1024 * 1024),
        QByteArray("\0\0\0\x08" "free", 8).repeated(4 * 1024 * 1024), CraftedMovies::movie(CraftedMovies::Track(), 1000),
        CraftedMovies::movie(CraftedMovies::Track())};
    QStringList movies;
    for (const QByteArray &movie : crafted) {
        const QString path = folder.filePath(QStringLiteral("crafted %1.mov").arg(movies.size()));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(movie) != movie.size())
            return report.unmeasured(QStringLiteral("crafted movies"), QStringLiteral("cannot write ") + path), report.finish();
        movies.append(path);
    }
    const QString parallelWhat = QStringLiteral("ping from another connection behind 12 Opens at once of crafted movies");
    Bench::Samples pings;
    Bench::Samples slowest;
    for (int round = 0; round < rounds; ++round) {
        double slowestMs = 0;
        int unanswered = 0;
        const double pingMs = pingBehindParallelOpens(movies, slowestMs, unanswered);
        if (pingMs < 0)
            return report.unmeasured(parallelWhat, QStringLiteral("no answer to the ping")), report.finish();
        if (unanswered > 0)
            return report.unmeasured(parallelWhat, QStringLiteral("%1 Opens had no answer").arg(unanswered)), report.finish();
        pings.add(pingMs);
        slowest.add(slowestMs);
    }
    report.samplesAtMost(parallelWhat, pings, Bench::Report::Statistic::Max, 100);
    report.reference(QStringLiteral("the last of the 12 Opens answered after"),
                     QStringLiteral("median %1 ms, max %2 ms, %3 at once").arg(slowest.median(), 0, 'f', 0).arg(slowest.max(), 0, 'f', 0)
                         .arg(ExportLimits::movieReadingsAtOnce));
    return report.finish();
}
