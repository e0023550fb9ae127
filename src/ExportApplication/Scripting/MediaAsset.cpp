#include "ExportApplication/Scripting/MediaAsset.h"

#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/MovieReaders.h"
#include "Platform/Applications.h"
#include "Platform/LocalFiles.h"

#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace Scripting {

namespace {

const QString readerName = QStringLiteral("quorvella-movie-reader");

} // namespace

QString MediaAsset::durationText() const
{
    return QStringLiteral("%1/%2s").arg(durationValue).arg(durationTimescale);
}

std::optional<QString> MediaAsset::frameDurationText() const
{
    // A track without a frame rate has no frame duration, rather than a division by zero.
    if (!hasVideoTrack || !(nominalFrameRate > 0))
        return std::nullopt;
    const qint64 value = qint64(std::trunc(float(naturalTimeScale) / nominalFrameRate));
    return QStringLiteral("%1/%2s").arg(value).arg(naturalTimeScale);
}

namespace {

// A look at and open of a movie's path, on a thread of its own, and what came of it.
struct Opening
{
    std::mutex lock;
    std::condition_variable changed;
    bool finished = false;
    bool givenUp = false; // by the reading, which went on without it
    bool reachable = true;
    int movie = -1;
    qint64 movieBytes = 0;
    QString why;
};

// Opened here, so that no path reaches libavformat: a pipe or device put in the movie's place is
// refused without waiting on it, and the reader reads what was opened. A disk that does not answer
// holds only the thread that looks, which lets the descriptor go once it returns to a reading that
// gave up on it.
void openMovie(const std::shared_ptr<Opening> &opening, const QString &path, bool onlyReachable)
{
    const bool reachable = !onlyReachable || QFileInfo(path).isFile();
    QString why;
    const int movie = reachable ? Platform::LocalFiles::openRegularDescriptor(path, &why) : -1;
    struct stat opened;
    const qint64 movieBytes = movie >= 0 && ::fstat(movie, &opened) == 0 ? qint64(opened.st_size) : 0;
    std::unique_lock<std::mutex> locked(opening->lock);
    if (opening->givenUp) {
        locked.unlock();
        if (movie >= 0)
            ::close(movie);
        MovieReaders::letGo();
        return;
    }
    opening->finished = true;
    opening->reachable = reachable;
    opening->movie = movie;
    opening->movieBytes = movieBytes;
    opening->why = why;
    opening->changed.notify_all();
}

} // namespace

MovieRead MediaAsset::read(const QString &path, bool onlyReachable)
{
    MovieRead read;
    if (MovieReaders::stopped()) {
        read.refusal = QStringLiteral("Quorvella Export is quitting.");
        return read;
    }
    if (MovieReaders::held() >= ExportLimits::movieReadersHeld) {
        read.reading.ending = MovieReaders::Reading::waited;
        return read;
    }
    const QString program = Platform::Applications::helperProgram(readerName);
    if (program.isEmpty()) {
        read.refusal = QStringLiteral("the program that reads movies, %1, is not installed.").arg(readerName);
        return read;
    }
    const auto opening = std::make_shared<Opening>();
    try {
        std::thread(openMovie, opening, path, onlyReachable).detach();
    } catch (const std::system_error &error) {
        read.refusal = QString::fromLocal8Bit(error.what());
        return read;
    }
    {
        std::unique_lock<std::mutex> locked(opening->lock);
        if (!opening->changed.wait_for(locked, std::chrono::milliseconds(ExportLimits::movieWaitMs),
                                       [&opening] { return opening->finished; })) {
            opening->givenUp = true;
            MovieReaders::hold();
            read.reading.ending = MovieReaders::Reading::waited;
            return read;
        }
    }
    read.reachable = opening->reachable;
    if (!read.reachable)
        return read;
    if (opening->movie < 0) {
        read.refusal = opening->why;
        return read;
    }
    read.reading = MovieReaders::read(program, opening->movie, opening->movieBytes);
    return read;
}

std::optional<MediaAsset> MediaAsset::take(const MovieRead &read, QString &refusal)
{
    const auto refuse = [&refusal](const QString &why) {
        refusal = why;
        return std::nullopt;
    };
    if (!read.refusal.isEmpty() || !read.reachable)
        return refuse(read.refusal);
    const MovieReaders::Reading &reading = read.reading;

    const auto seconds = [](qint64 ms) { return QString::number(ms / 1000.0); };
    const QString overProcessorTime =
        QStringLiteral("reading it took more than %1 s of processor time.").arg(seconds(ExportLimits::movieProcessorMs));
    switch (reading.ending) {
    case MovieReaders::Reading::overProcessorTime:
        return refuse(overProcessorTime);
    case MovieReaders::Reading::waited:
        return refuse(QStringLiteral("its disk did not answer within %1 s.").arg(seconds(ExportLimits::movieWaitMs)));
    case MovieReaders::Reading::waitedTooLong:
        return refuse(QStringLiteral("its disk did not answer in time: reading it took more than %1 s.")
                          .arg(seconds(ExportLimits::movieClockMs)));
    case MovieReaders::Reading::overClockTime:
        return refuse(QStringLiteral("reading it took more than %1 s.").arg(seconds(ExportLimits::movieClockMs)));
    case MovieReaders::Reading::failed:
        return refuse(reading.error.isEmpty() ? QStringLiteral("reading it failed.") : reading.error);
    case MovieReaders::Reading::answered:
        break;
    }
    using MovieReading::Report;
    const Report &report = reading.report;
    switch (report.kind) {
    case Report::facts: {
        MediaAsset asset;
        asset.durationValue = report.durationValue;
        asset.durationTimescale = report.durationTimescale;
        asset.hasVideoTrack = report.hasVideoTrack != 0;
        asset.naturalSize = QSizeF(report.width, report.height);
        asset.naturalTimeScale = report.naturalTimeScale;
        asset.nominalFrameRate = report.nominalFrameRate;
        return asset;
    }
    case Report::overProcessorTime:
        return refuse(overProcessorTime);
    case Report::overMemory:
        return refuse(QStringLiteral("reading it took more than %1 MiB of memory.")
                          .arg(ExportLimits::movieMemoryBytes / (1024 * 1024)));
    case Report::tooManyTracks:
        return refuse(QStringLiteral("it has more tracks than can be read."));
    default:
        return refuse(QStringLiteral("it is not a QuickTime or MPEG-4 movie."));
    }
}

} // namespace Scripting
