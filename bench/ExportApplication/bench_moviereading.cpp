// What the caller of MediaAsset::load waits for when the scripting service opens a movie: the movie
// reader is started clean for each reading, so the wait does not grow with the program (forking the
// export program, 2.2 GB, took 28 to 91 ms an open). The process is first made as large as the
// program (touched memory), and a fork of it is timed for reference. Then 1,000 opens of a movie
// with a creation time while other threads format dates and allocate: none may be refused (a
// reading forked from the program could wait for ever on the time-zone lock another thread held).
// Movies named on the command line are opened 20 times each: all must be read; ordinary long
// movies are made with ffmpeg, for example a 3-hour one of 16x16 H.264 at 60 fps with 6 AAC tracks.
// For reference, a look at the movie's path by one reader followed by its reading by the next, as
// the scripting service opens a movie.
// Run by hand: bench_moviereading [--program-mib N] [movie ...]

#include "BenchReport.h"
#include "Support/BusyThreads.h"

#include "ExportApplication/Scripting/MediaAsset.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Scripting::MediaAsset;

namespace {

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Processor time of the ended children this process has reaped, in ms.
double childrenProcessorMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1000
           + (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1000;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qputenv("QUORVELLA_APPLICATION_PATH", MOVIE_READER_DIR); // the reader this build made
    QStringList arguments = app.arguments().mid(1);
    qsizetype programMiB = 2200;
    if (arguments.size() >= 2 && arguments.first() == QStringLiteral("--program-mib")) {
        programMiB = qMax<qsizetype>(0, arguments.at(1).toLongLong());
        arguments = arguments.mid(2);
    }
    Bench::Report report;

    // A movie of one second with a creation time, which libavformat formats with gmtime_r.
    QFile fixture(QStringLiteral(FIXTURE_MOVIES "/one-second-600.mov"));
    QByteArray movie = fixture.open(QIODevice::ReadOnly) ? fixture.readAll() : QByteArray();
    const qsizetype header = movie.indexOf("mvhd");
    if (header < 0 || movie.size() < header + 12)
        return report.unmeasured(QStringLiteral("open of a small movie"), QStringLiteral("no fixture ") + fixture.fileName()),
               report.finish();
    qToBigEndian<quint32>(3786825600u, movie.data() + header + 8); // 1 January 2024, seconds since 1904
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dated.mov"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(movie) != movie.size())
        return report.unmeasured(QStringLiteral("open of a small movie"), QStringLiteral("cannot write ") + path), report.finish();
    out.close();

    // As large as the program, in memory that is touched, as the program's is.
    std::vector<char> ballast(size_t(programMiB) * 1024 * 1024);
    for (size_t at = 0; at < ballast.size(); at += 4096)
        ballast[at] = 1;

    Bench::Samples forks;
    for (int round = 0; round < 20; ++round) {
        QElapsedTimer timer;
        timer.start();
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        if (child > 0)
            ::waitpid(child, nullptr, 0);
        forks.add(elapsedMs(timer));
    }
    report.reference(QStringLiteral("fork of this process of %1 MiB, as each reading once took").arg(programMiB),
                     QStringLiteral("median %1 ms, max %2 ms").arg(forks.median(), 0, 'f', 2).arg(forks.max(), 0, 'f', 2));

    // As the editor opens movies, one share at a time: the reader made ready after each opening has
    // loaded its libraries by the next. Then back to back, where each opening may wait for that.
    Bench::Samples spaced;
    Bench::Samples backToBack;
    for (Bench::Samples *samples : {&spaced, &backToBack}) {
        for (int round = 0; round < 200; ++round) {
            if (samples == &spaced)
                QThread::msleep(100);
            QString why;
            QElapsedTimer timer;
            timer.start();
            const bool read = MediaAsset::load(path, why).has_value();
            samples->add(elapsedMs(timer));
            if (!read)
                return report.unmeasured(QStringLiteral("open of a small movie"), why), report.finish();
        }
    }
    report.samplesAtMost(QStringLiteral("open of a one-second movie (MediaAsset::load), 100 ms apart, in a process of %1 MiB")
                             .arg(programMiB),
                         spaced, Bench::Report::Statistic::Median, 10);
    report.samplesAtMost(QStringLiteral("the same, 95%"), spaced, Bench::Report::Statistic::P95, 20);
    report.reference(QStringLiteral("open of a one-second movie, back to back"),
                     QStringLiteral("median %1 ms, 95% %2 ms, max %3 ms")
                         .arg(backToBack.median(), 0, 'f', 2)
                         .arg(backToBack.p95(), 0, 'f', 2)
                         .arg(backToBack.max(), 0, 'f', 2));

    // The service's Open of a movie: a reader looks at its path, then another reads it.
    Bench::Samples lookedAndRead;
    for (int round = 0; round < 100; ++round) {
        QThread::msleep(100);
        QString why;
        QElapsedTimer timer;
        timer.start();
        const std::optional<MediaAsset::Looked> looked = MediaAsset::looked(MediaAsset::look(path));
        const bool read = looked && MediaAsset::load(path, why).has_value();
        lookedAndRead.add(elapsedMs(timer));
        if (!read)
            return report.unmeasured(QStringLiteral("look at and open of a small movie"), why), report.finish();
    }
    report.reference(QStringLiteral("look at and then open of a one-second movie, as the service's Open, 100 ms apart"),
                     QStringLiteral("median %1 ms, 95% %2 ms, max %3 ms")
                         .arg(lookedAndRead.median(), 0, 'f', 2)
                         .arg(lookedAndRead.p95(), 0, 'f', 2)
                         .arg(lookedAndRead.max(), 0, 'f', 2));

    {
        const BusyThreads formatters(4, formatADate);
        int refused = 0;
        QString firstRefusal;
        for (int round = 0; round < 1000; ++round) {
            QString why;
            if (!MediaAsset::load(path, why)) {
                ++refused;
                if (firstRefusal.isEmpty())
                    firstRefusal = why;
            }
        }
        report.atMost(QStringLiteral("refused of 1,000 opens while 4 threads format dates and allocate"), refused, 0, "opens",
                      firstRefusal);
    }

    for (const QString &named : std::as_const(arguments)) {
        constexpr int rounds = 20;
        int refused = 0;
        QString firstRefusal;
        Bench::Samples waits;
        const double processorBefore = childrenProcessorMs();
        for (int round = 0; round < rounds; ++round) {
            QString why;
            QElapsedTimer timer;
            timer.start();
            if (!MediaAsset::load(named, why)) {
                ++refused;
                if (firstRefusal.isEmpty())
                    firstRefusal = why;
            }
            waits.add(elapsedMs(timer));
        }
        const double processorMs = (childrenProcessorMs() - processorBefore) / rounds;
        QString detail = QStringLiteral("median wait %1 ms, max %2 ms, reader's processor time %3 ms an open")
                             .arg(waits.median(), 0, 'f', 0)
                             .arg(waits.max(), 0, 'f', 0)
                             .arg(processorMs, 0, 'f', 0);
        if (!firstRefusal.isEmpty())
            detail += QStringLiteral("; refused: ") + firstRefusal;
        report.atMost(QStringLiteral("refused of %1 opens of %2").arg(rounds).arg(QFileInfo(named).fileName()), refused, 0,
                      "opens", detail);
    }
    return report.finish();
}
