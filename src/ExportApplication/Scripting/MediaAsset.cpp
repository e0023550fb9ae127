#include "ExportApplication/Scripting/MediaAsset.h"

#include "ExportApplication/ExportLimits.h"
#include "Platform/LocalFiles.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSize>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace Scripting {

namespace {

struct MovieHeader
{
    qint64 duration = 0;
    qint32 timescale = 0;
};

// The names libavformat gives the QuickTime and MPEG-4 demuxer: the one kind of file read here.
// Playlists, concatenation lists and other demuxers may name further files, pipes or addresses.
constexpr const char *movieFormats = "mov,mp4,m4a,3gp,3g2,mj2";

// The movie file, opened once without waiting on it, and the deadline of its reading: libavformat
// reads it through these callbacks only.
struct MovieFile
{
    QFile file;
    QDeadlineTimer deadline{ExportLimits::movieReadMs};
};

// libavformat asks before each read whether to give up: once the deadline has passed, every read
// fails, and a walk through the file ends at its next read.
int deadlinePassed(void *opaque)
{
    return static_cast<const MovieFile *>(opaque)->deadline.hasExpired() ? 1 : 0;
}

int readMovie(void *opaque, uint8_t *buffer, int size)
{
    auto *movie = static_cast<MovieFile *>(opaque);
    if (movie->deadline.hasExpired())
        return AVERROR_EXIT;
    const qint64 read = movie->file.read(reinterpret_cast<char *>(buffer), size);
    if (read < 0)
        return AVERROR(EIO);
    return read == 0 ? AVERROR_EOF : int(read);
}

int64_t seekMovie(void *opaque, int64_t offset, int whence)
{
    auto *movie = static_cast<MovieFile *>(opaque);
    QFile &file = movie->file;
    if (whence & AVSEEK_SIZE)
        return file.size();
    if (movie->deadline.hasExpired())
        return AVERROR_EXIT;
    qint64 target = offset;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        target = offset > 0 && file.pos() > std::numeric_limits<qint64>::max() - offset ? -1 : file.pos() + offset;
        break;
    case SEEK_END:
        target = offset > 0 ? -1 : file.size() + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0 || !file.seek(target))
        return AVERROR(EINVAL);
    return target;
}

// The demuxer opens nothing beyond the movie: a reference to another file is not followed.
int refuseOtherFiles(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    return AVERROR(EPERM);
}

// An atom of the movie: its type, where its contents start and where it ends.
struct Atom
{
    quint32 type = 0;
    qint64 contents = 0;
    qint64 end = 0;
};

// The atom at `position`, when it lies whole before `end`.
std::optional<Atom> atomAt(AVIOContext *io, qint64 position, qint64 end)
{
    if (end - position < 8 || avio_seek(io, position, SEEK_SET) < 0)
        return std::nullopt;
    qint64 size = avio_rb32(io);
    const quint32 type = avio_rb32(io);
    qint64 headerSize = 8;
    if (size == 1) {
        size = qint64(avio_rb64(io));
        headerSize = 16;
    } else if (size == 0) {
        size = end - position;
    }
    // A 64-bit size may lie near the largest number: compared with what is left, not summed.
    if (size < headerSize || size > end - position || avio_feof(io))
        return std::nullopt;
    return Atom{type, position + headerSize, position + size};
}

// The first atom of `type` among the atoms from `begin` to `end`; the walk ends at one that does
// not fit.
std::optional<Atom> findAtom(AVIOContext *io, qint64 begin, qint64 end, quint32 type)
{
    for (qint64 position = begin;;) {
        const std::optional<Atom> atom = atomAt(io, position, end);
        if (!atom || atom->type == type)
            return atom;
        position = atom->end;
    }
}

std::optional<Atom> findPath(AVIOContext *io, Atom atom, std::initializer_list<quint32> types)
{
    for (const quint32 type : types) {
        const std::optional<Atom> child = findAtom(io, atom.contents, atom.end, type);
        if (!child)
            return std::nullopt;
        atom = *child;
    }
    return atom;
}

// The movie header ('moov' > 'mvhd') of a QuickTime or MP4 file: libavformat reads the tracks but
// keeps the movie's own time scale to itself.
std::optional<MovieHeader> readMovieHeader(AVIOContext *io, const Atom &movie)
{
    const std::optional<Atom> mvhd = findAtom(io, movie.contents, movie.end, MKBETAG('m', 'v', 'h', 'd'));
    if (!mvhd || mvhd->end - mvhd->contents < 24 || avio_seek(io, mvhd->contents, SEEK_SET) < 0)
        return std::nullopt;
    const int version = avio_r8(io);
    avio_skip(io, 3);                     // flags
    avio_skip(io, version == 1 ? 16 : 8); // creation and modification times
    MovieHeader found;
    found.timescale = qint32(avio_rb32(io));
    found.duration = version == 1 ? qint64(avio_rb64(io)) : qint64(avio_rb32(io));
    if (avio_feof(io))
        return std::nullopt;
    return found;
}

// The frame size that the first video track's sample description states. libavformat leaves it
// for a decoder to find for some codecs (MPEG-4 Part 2, H.263), and no frame is decoded here.
QSize statedFrameSize(AVIOContext *io, const Atom &movie)
{
    for (qint64 position = movie.contents;;) {
        const std::optional<Atom> track = atomAt(io, position, movie.end);
        if (!track)
            return QSize();
        position = track->end;
        if (track->type != MKBETAG('t', 'r', 'a', 'k'))
            continue;
        const auto media = findPath(io, *track, {MKBETAG('m', 'd', 'i', 'a')});
        const auto handler = media ? findAtom(io, media->contents, media->end, MKBETAG('h', 'd', 'l', 'r')) : std::nullopt;
        // version and flags, a predefined field, then the handler type
        if (!handler || handler->end - handler->contents < 12 || avio_seek(io, handler->contents + 8, SEEK_SET) < 0)
            continue;
        if (avio_rb32(io) != MKBETAG('v', 'i', 'd', 'e'))
            continue;
        const auto descriptions = findPath(io, *media, {MKBETAG('m', 'i', 'n', 'f'), MKBETAG('s', 't', 'b', 'l'), MKBETAG('s', 't', 's', 'd')});
        // version and flags and the number of entries, then the first entry
        const auto entry = descriptions ? atomAt(io, descriptions->contents + 8, descriptions->end) : std::nullopt;
        // reserved, data reference, version, revision, vendor and qualities, then width and height
        if (!entry || entry->end - entry->contents < 28 || avio_seek(io, entry->contents + 24, SEEK_SET) < 0)
            return QSize();
        const int width = avio_rb16(io);
        const int height = avio_rb16(io);
        return avio_feof(io) ? QSize() : QSize(width, height);
    }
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

struct FormatClose
{
    void operator()(AVFormatContext *format) const { avformat_close_input(&format); }
};

struct IOClose
{
    void operator()(AVIOContext *io) const
    {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

struct DictionaryFree
{
    void operator()(AVDictionary *dictionary) const { av_dict_free(&dictionary); }
};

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
    av_log_set_level(AV_LOG_QUIET);
    const auto tookTooLong = [&refusal] {
        refusal = QStringLiteral("reading it took longer than %1 ms, the most reading a movie may take.")
                      .arg(ExportLimits::movieReadMs);
        return std::nullopt;
    };
    const auto notAMovie = [&refusal] {
        refusal = QStringLiteral("it is not a QuickTime or MPEG-4 movie.");
        return std::nullopt;
    };

    // Opened here, so that no path reaches libavformat's own opening: a pipe or device put in the
    // movie's place is refused without waiting on it.
    MovieFile movie;
    QString why;
    if (!Platform::LocalFiles::openRegularFile(movie.file, path, &why)) {
        refusal = why;
        return std::nullopt;
    }
    const AVInputFormat *demuxer = av_find_input_format("mov");
    if (!demuxer)
        return notAMovie();

    constexpr int bufferBytes = 64 * 1024;
    auto *buffer = static_cast<unsigned char *>(av_malloc(bufferBytes));
    if (!buffer)
        return notAMovie();
    std::unique_ptr<AVIOContext, IOClose> io(avio_alloc_context(buffer, bufferBytes, 0, &movie, readMovie, nullptr, seekMovie));
    if (!io) {
        av_free(buffer);
        return notAMovie();
    }
    AVFormatContext *opening = avformat_alloc_context();
    if (!opening)
        return notAMovie();
    opening->pb = io.get();
    opening->flags |= AVFMT_FLAG_CUSTOM_IO;
    opening->interrupt_callback = AVIOInterruptCB{deadlinePassed, &movie};
    opening->io_open = refuseOtherFiles;

    // The same again as libavformat's own lists, for any reading that does not come through here:
    // the one demuxer, the file protocol, and a movie's references to other files left alone.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "format_whitelist", movieFormats, 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "enable_drefs", "0", 0);
    av_dict_set(&options, "use_absolute_path", "0", 0);
    const QByteArray name = QFile::encodeName(path);
    const int opened = avformat_open_input(&opening, name.constData(), demuxer, &options); // frees `opening` on failure
    const std::unique_ptr<AVDictionary, DictionaryFree> leftOver(options);
    if (opened < 0)
        return movie.deadline.hasExpired() ? tookTooLong() : notAMovie();
    const std::unique_ptr<AVFormatContext, FormatClose> format(opening);

    // The facts are the demuxer's reading of the headers; no frame is decoded (a single frame may be
    // a picture of hundreds of megabytes).
    MediaAsset asset;
    const std::optional<Atom> movieAtom = findAtom(io.get(), 0, avio_size(io.get()), MKBETAG('m', 'o', 'o', 'v'));
    const std::optional<MovieHeader> header = movieAtom ? readMovieHeader(io.get(), *movieAtom) : std::nullopt;
    if (header) {
        asset.durationValue = header->duration;
        asset.durationTimescale = header->timescale;
    } else if (format->duration != AV_NOPTS_VALUE) {
        asset.durationValue = av_rescale(format->duration, 600, AV_TIME_BASE);
        asset.durationTimescale = 600;
    }
    if (const AVStream *stream = firstVideoTrack(format.get())) {
        const AVRational rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
        asset.hasVideoTrack = true;
        asset.naturalSize = QSizeF(stream->codecpar->width, stream->codecpar->height);
        if (asset.naturalSize.isEmpty() && movieAtom)
            asset.naturalSize = QSizeF(statedFrameSize(io.get(), *movieAtom));
        asset.naturalTimeScale = stream->time_base.num == 1 ? stream->time_base.den : 0;
        asset.nominalFrameRate = rate.den ? float(av_q2d(rate)) : 0.0f;
    }
    // Facts read in part, or not at all, are not the movie's.
    if (movie.deadline.hasExpired())
        return tookTooLong();
    return asset;
}

} // namespace Scripting
