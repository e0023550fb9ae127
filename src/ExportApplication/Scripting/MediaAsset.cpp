/*
 * Turns what a movie reader process reports into either the facts of a MediaAsset or a refusal.
 * runReader decides whether a reader runs at all (the program ending, too many readers held, no
 * helper installed), and otherwise hands the path to MovieReaders::read; read and look are its two
 * jobs. The resulting MovieRead can cross threads. take, run on the model's thread, turns it into
 * facts or a reason, checking first the refusal, then how the reading ended, then the report's
 * kind.
 */
#include "ExportApplication/Scripting/MediaAsset.h"

#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/MovieReaders.h"
#include "Platform/Applications.h"

#include <cmath>
#include <system_error>

namespace Scripting {

namespace {

// The helper's name, looked up through Platform::Applications::helperProgram and named in the
// refusal when it is missing.
const QString readerName = QStringLiteral("quorvella-movie-reader");

} // namespace

QString MediaAsset::durationText() const
{
    // A duration of 600 at a time scale of 600 reads "600/600s"; without a duration it is "0/0s".
    return QStringLiteral("%1/%2s").arg(durationValue).arg(durationTimescale);
}

// The test !(rate > 0), rather than rate <= 0, also turns away a NaN rate.
std::optional<QString> MediaAsset::frameDurationText() const
{
    // A track without a frame rate has no frame duration, rather than a division by zero.
    if (!hasVideoTrack || !(nominalFrameRate > 0))
        return std::nullopt;
    // A time scale of 600 at 29.97 frames a second gives 600 / 29.97 ≈ 20.02, truncated to 20, so
    // "20/600s".
    const qint64 value = qint64(std::trunc(float(naturalTimeScale) / nominalFrameRate));
    return QStringLiteral("%1/%2s").arg(value).arg(naturalTimeScale);
}

namespace {

// The system's reason for `error`, as the program's own opens word it; "Not a regular file" for 0.
QString systemReason(int error)
{
    if (error == 0)
        return QStringLiteral("Not a regular file");
    // Any other errno takes the text of std::generic_category, converted from the local 8-bit
    // encoding.
    return QString::fromLocal8Bit(std::error_code(error, std::generic_category()).message().c_str());
}

// A job for a reader, or why none is given: the program ends, disks hold as many readers as they
// may, or there is no reader to be had.
MovieRead runReader(const QString &path, MovieReading::Job kind)
{
    // Checked first, so once readers are stopped none is counted, looked up or started.
    if (MovieReaders::stopped())
        return MovieRead::quitting();
    MovieRead read;
    // No reader is started; the reading ends as waited, which take() words as a disk that did not
    // answer.
    if (MovieReaders::held() >= ExportLimits::movieReadersHeld) {
        read.reading.ending = MovieReaders::Reading::waited;
        return read;
    }
    const QString program = Platform::Applications::helperProgram(readerName);
    // A missing helper is a refusal, which take() passes on before it looks at the reading.
    if (program.isEmpty()) {
        read.refusal = QStringLiteral("the program that reads movies, %1, is not installed.").arg(readerName);
        return read;
    }
    read.reading = MovieReaders::read(program, path, kind);
    return read;
}

} // namespace

MovieRead MediaAsset::read(const QString &path, bool onlyReachable)
{
    MovieRead read = runReader(path, MovieReading::Job::read);
    // Only an answered reading is examined here; every other ending is left for take().
    if (read.reading.ending != MovieReaders::Reading::answered)
        return read;
    using MovieReading::Report;
    const Report &report = read.reading.report;
    // A read job that answers with only a look found no regular file to open. With onlyReachable
    // that is an unreachable read with no refusal; otherwise the look's errno, like that of a
    // refused open, becomes the refusal through systemReason.
    if (report.kind == Report::looked && onlyReachable)
        read.reachable = false;
    else if (report.kind == Report::looked || report.kind == Report::refused)
        read.refusal = systemReason(report.error);
    return read;
}

MovieRead MediaAsset::look(const QString &path)
{
    return runReader(path, MovieReading::Job::look);
}

std::optional<MediaAsset::Looked> MediaAsset::looked(const MovieRead &look)
{
    const MovieReaders::Reading &reading = look.reading;
    // Any refusal, an ending other than answered, or a report of another kind gives none.
    if (!look.refusal.isEmpty() || reading.ending != MovieReaders::Reading::answered
        || reading.report.kind != MovieReading::Report::looked)
        return std::nullopt;
    return Looked{reading.report.error, reading.report.fileType};
}

std::optional<MediaAsset> MediaAsset::take(const MovieRead &read, QString &refusal)
{
    // Stores the reason and yields an empty optional, so each refusal is a single return.
    const auto refuse = [&refusal](const QString &why) {
        refusal = why;
        return std::nullopt;
    };
    // An unreachable read also returns here, with whatever refusal it carries, which may be empty.
    if (!read.refusal.isEmpty() || !read.reachable)
        return refuse(read.refusal);
    const MovieReaders::Reading &reading = read.reading;

    // Milliseconds shown as seconds in the messages: 2500 gives "2.5".
    const auto seconds = [](qint64 ms) { return QString::number(ms / 1000.0); };
    const QString overProcessorTime =
        QStringLiteral("reading it took more than %1 s of processor time.").arg(seconds(ExportLimits::movieProcessorMs));
    // Each ending other than answered has its own reason; running over the processor time is
    // worded the same whether the watch or the reader's own report found it.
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
        // The reading's own error text is used when there is one.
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
        // The report's field is numeric, and any nonzero value counts as a video track.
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
    // notAMovie and every kind not named above end here.
    default:
        return refuse(QStringLiteral("it is not a QuickTime or MPEG-4 movie."));
    }
}

} // namespace Scripting
