#include "ExportApplication/Scripting/MediaAsset.h"

#include "ExportApplication/ExportLimits.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cmath>
#include <optional>

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
}

namespace Scripting {

namespace {

struct MovieHeader
{
    qint64 duration = 0;
    qint32 timescale = 0;
};

// libavformat asks before each read whether to give up: once the deadline has passed, every read
// fails, and a walk through the file ends at its next read.
int deadlinePassed(void *deadline)
{
    return static_cast<const QDeadlineTimer *>(deadline)->hasExpired() ? 1 : 0;
}

// The movie header ('moov' > 'mvhd') of a QuickTime or MP4 file: libavformat reads the tracks but
// keeps the movie's own time scale to itself.
std::optional<MovieHeader> readMovieHeader(const QString &path, const AVIOInterruptCB &interrupt)
{
    AVIOContext *io = nullptr;
    if (avio_open2(&io, QFile::encodeName(path).constData(), AVIO_FLAG_READ, &interrupt, nullptr) < 0)
        return std::nullopt;
    const qint64 fileSize = avio_size(io);
    std::optional<MovieHeader> header;
    qint64 position = 0;
    qint64 end = fileSize;
    while (!header && position + 8 <= end) {
        if (avio_seek(io, position, SEEK_SET) < 0)
            break;
        qint64 size = avio_rb32(io);
        const quint32 type = avio_rb32(io);
        qint64 headerSize = 8;
        if (size == 1) {
            size = qint64(avio_rb64(io));
            headerSize = 16;
        } else if (size == 0) {
            size = end - position;
        }
        if (size < headerSize || position + size > end || avio_feof(io))
            break;
        if (type == MKBETAG('m', 'o', 'o', 'v')) {
            // Walk the movie's children.
            end = position + size;
            position += headerSize;
            continue;
        }
        if (type == MKBETAG('m', 'v', 'h', 'd') && size >= headerSize + 24) {
            const int version = avio_r8(io);
            avio_skip(io, 3);                                   // flags
            avio_skip(io, version == 1 ? 16 : 8);               // creation and modification times
            MovieHeader found;
            found.timescale = qint32(avio_rb32(io));
            found.duration = version == 1 ? qint64(avio_rb64(io)) : qint64(avio_rb32(io));
            if (!avio_feof(io))
                header = found;
            break;
        }
        position += size;
    }
    avio_closep(&io);
    return header;
}

const AVStream *firstVideoTrack(const AVFormatContext *format)
{
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *stream = format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return stream;
    }
    return nullptr;
}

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

std::optional<MediaAsset> MediaAsset::load(const QString &path)
{
    MediaAsset asset;
    av_log_set_level(AV_LOG_QUIET);
    QDeadlineTimer deadline(ExportLimits::movieReadMs);
    const AVIOInterruptCB interrupt{deadlinePassed, &deadline};
    AVFormatContext *format = avformat_alloc_context();
    if (!format)
        return asset;
    format->interrupt_callback = interrupt;
    format->probesize = ExportLimits::movieProbeBytes;
    format->max_analyze_duration = ExportLimits::movieAnalyzeMicroseconds;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0) // frees `format`
        return deadline.hasExpired() ? std::nullopt : std::optional(asset);
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        if (const auto header = readMovieHeader(path, interrupt)) {
            asset.durationValue = header->duration;
            asset.durationTimescale = header->timescale;
        } else if (format->duration != AV_NOPTS_VALUE) {
            asset.durationValue = av_rescale(format->duration, 600, AV_TIME_BASE);
            asset.durationTimescale = 600;
        }
        const AVStream *stream = firstVideoTrack(format);
        if (stream) {
            const AVRational rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
            asset.hasVideoTrack = true;
            asset.naturalSize = QSizeF(stream->codecpar->width, stream->codecpar->height);
            asset.naturalTimeScale = stream->time_base.num == 1 ? stream->time_base.den : 0;
            asset.nominalFrameRate = rate.den ? float(av_q2d(rate)) : 0.0f;
        }
    }
    avformat_close_input(&format);
    // Facts read in part, or not at all, are not the movie's.
    if (deadline.hasExpired())
        return std::nullopt;
    return asset;
}

} // namespace Scripting
