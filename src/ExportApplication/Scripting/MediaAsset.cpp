#include "ExportApplication/Scripting/MediaAsset.h"

#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/MovieReaders.h"
#include "Platform/Applications.h"
#include "Platform/LocalFiles.h"

#include <cmath>
#include <sys/stat.h>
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

std::optional<MediaAsset> MediaAsset::load(const QString &path, QString &refusal)
{
    const auto refuse = [&refusal](const QString &why) {
        refusal = why;
        return std::nullopt;
    };

    // Opened here, so that no path reaches libavformat: a pipe or device put in the movie's place is
    // refused without waiting on it, and the reader reads what was opened.
    QString why;
    const int movie = Platform::LocalFiles::openRegularDescriptor(path, &why);
    if (movie < 0)
        return refuse(why);
    struct stat opened;
    const qint64 movieBytes = ::fstat(movie, &opened) == 0 ? qint64(opened.st_size) : 0;
    const QString program = Platform::Applications::helperProgram(readerName);
    if (program.isEmpty()) {
        ::close(movie);
        return refuse(QStringLiteral("the program that reads movies, %1, is not installed.").arg(readerName));
    }
    const MovieReaders::Reading reading = MovieReaders::read(program, movie, movieBytes);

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
