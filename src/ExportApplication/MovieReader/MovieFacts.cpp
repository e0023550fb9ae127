#include "ExportApplication/MovieReader/MovieFacts.h"

#include <cerrno>
#include <cstdarg>
#include <ctime>
#include <initializer_list>
#include <limits>
#include <memory>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace MovieReader {

namespace {

using MovieReading::Report;

// The names libavformat gives the QuickTime and MPEG-4 demuxer: the one kind of file read here.
// Playlists, concatenation lists and other demuxers may name further files, pipes or addresses.
constexpr const char *movieFormats = "mov,mp4,m4a,3gp,3g2,mj2";

constexpr uint32_t fourCC(const char (&type)[5])
{
    return uint32_t(uint8_t(type[0])) << 24 | uint32_t(uint8_t(type[1])) << 16 | uint32_t(uint8_t(type[2])) << 8
           | uint32_t(uint8_t(type[3]));
}

ssize_t readAt(int descriptor, void *buffer, size_t size, int64_t position)
{
    ssize_t read;
    do
        read = ::pread(descriptor, buffer, size, position);
    while (read < 0 && errno == EINTR);
    return read;
}

// The movie file, read by libavformat through these callbacks only.
struct MovieFile
{
    int descriptor = -1;
    int64_t size = 0;
    int64_t position = 0;
    int64_t processorLimitMs = 0;

    bool overTime() const { return processorUs() / 1000 >= processorLimitMs; }
};

// libavformat asks before each read whether to give up: once the time is up, every read fails, and
// a walk through the file ends at its next read.
int timeIsUp(void *opaque)
{
    return static_cast<const MovieFile *>(opaque)->overTime() ? 1 : 0;
}

int readMovie(void *opaque, uint8_t *buffer, int size)
{
    auto *movie = static_cast<MovieFile *>(opaque);
    if (movie->overTime())
        return AVERROR_EXIT;
    const ssize_t read = readAt(movie->descriptor, buffer, size_t(size), movie->position);
    if (read < 0)
        return AVERROR(EIO);
    movie->position += read;
    return read == 0 ? AVERROR_EOF : int(read);
}

int64_t seekMovie(void *opaque, int64_t offset, int whence)
{
    auto *movie = static_cast<MovieFile *>(opaque);
    if (whence & AVSEEK_SIZE)
        return movie->size;
    if (movie->overTime())
        return AVERROR_EXIT;
    int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        target = offset > 0 && movie->position > std::numeric_limits<int64_t>::max() - offset ? -1 : movie->position + offset;
        break;
    case SEEK_END:
        target = offset > 0 ? -1 : movie->size + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0)
        return AVERROR(EINVAL);
    movie->position = target;
    return target;
}

// The demuxer opens nothing beyond the movie: a reference to another file is not followed.
int refuseOtherFiles(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    return AVERROR(EPERM);
}

// The reading under way, for libavformat's log: it refuses a track past its cap (max_streams) with
// an error on the reading's context at the moment its count of tracks has reached the cap, and then
// fails the whole reading as out of memory.
const AVFormatContext *opening = nullptr;
bool tracksOverTheCap = false;

void noteLog(void *context, int level, const char *, va_list)
{
    if (context && context == opening && level <= AV_LOG_ERROR && opening->max_streams > 0
        && opening->nb_streams >= unsigned(opening->max_streams))
        tracksOverTheCap = true;
}

// An atom of the movie: its type, where its contents start and where it ends.
struct Atom
{
    uint32_t type = 0;
    int64_t contents = 0;
    int64_t end = 0;
};

// The atom at `position`, when it lies whole before `end`.
std::optional<Atom> atomAt(AVIOContext *io, int64_t position, int64_t end)
{
    if (end - position < 8 || avio_seek(io, position, SEEK_SET) < 0)
        return std::nullopt;
    int64_t size = avio_rb32(io);
    const uint32_t type = avio_rb32(io);
    int64_t headerSize = 8;
    if (size == 1) {
        size = int64_t(avio_rb64(io));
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
std::optional<Atom> findAtom(AVIOContext *io, int64_t begin, int64_t end, uint32_t type)
{
    for (int64_t position = begin;;) {
        const std::optional<Atom> atom = atomAt(io, position, end);
        if (!atom || atom->type == type)
            return atom;
        position = atom->end;
    }
}

std::optional<Atom> findPath(AVIOContext *io, Atom atom, std::initializer_list<uint32_t> types)
{
    for (const uint32_t type : types) {
        const std::optional<Atom> child = findAtom(io, atom.contents, atom.end, type);
        if (!child)
            return std::nullopt;
        atom = *child;
    }
    return atom;
}

struct MovieHeader
{
    int64_t duration = 0;
    int32_t timescale = 0;
};

// The movie header ('moov' > 'mvhd') of a QuickTime or MP4 file: libavformat reads the tracks but
// keeps the movie's own time scale to itself.
std::optional<MovieHeader> readMovieHeader(AVIOContext *io, const Atom &movie)
{
    const std::optional<Atom> mvhd = findAtom(io, movie.contents, movie.end, fourCC("mvhd"));
    if (!mvhd || mvhd->end - mvhd->contents < 24 || avio_seek(io, mvhd->contents, SEEK_SET) < 0)
        return std::nullopt;
    const int version = avio_r8(io);
    avio_skip(io, 3);                     // flags
    avio_skip(io, version == 1 ? 16 : 8); // creation and modification times
    MovieHeader found;
    found.timescale = int32_t(avio_rb32(io));
    found.duration = version == 1 ? int64_t(avio_rb64(io)) : int64_t(avio_rb32(io));
    if (avio_feof(io))
        return std::nullopt;
    return found;
}

struct FrameSize
{
    int width = 0;
    int height = 0;
};

// The frame size that the first video track's sample description states. libavformat leaves it
// for a decoder to find for some codecs (MPEG-4 Part 2, H.263), and no frame is decoded here.
FrameSize statedFrameSize(AVIOContext *io, const Atom &movie)
{
    for (int64_t position = movie.contents;;) {
        const std::optional<Atom> track = atomAt(io, position, movie.end);
        if (!track)
            return {};
        position = track->end;
        if (track->type != fourCC("trak"))
            continue;
        const auto media = findPath(io, *track, {fourCC("mdia")});
        const auto handler = media ? findAtom(io, media->contents, media->end, fourCC("hdlr")) : std::nullopt;
        // version and flags, a predefined field, then the handler type
        if (!handler || handler->end - handler->contents < 12 || avio_seek(io, handler->contents + 8, SEEK_SET) < 0)
            continue;
        if (avio_rb32(io) != fourCC("vide"))
            continue;
        const auto descriptions = findPath(io, *media, {fourCC("minf"), fourCC("stbl"), fourCC("stsd")});
        // version and flags and the number of entries, then the first entry
        const auto entry = descriptions ? atomAt(io, descriptions->contents + 8, descriptions->end) : std::nullopt;
        // reserved, data reference, version, revision, vendor and qualities, then width and height
        if (!entry || entry->end - entry->contents < 28 || avio_seek(io, entry->contents + 24, SEEK_SET) < 0)
            return {};
        const int width = avio_rb16(io);
        const int height = avio_rb16(io);
        return avio_feof(io) ? FrameSize() : FrameSize{width, height};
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

// The length of the longest track at `timescale`, as the demuxer found it in the tracks' samples
// or fragments; none when no track tells its length.
std::optional<int64_t> longestTrack(const AVFormatContext *format, int32_t timescale)
{
    std::optional<int64_t> longest;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *stream = format->streams[i];
        if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0 || stream->time_base.num <= 0
            || stream->time_base.den <= 0)
            continue;
        const int64_t length = av_rescale_q(stream->duration, stream->time_base, AVRational{1, timescale});
        if (length >= 0 && length > longest.value_or(-1))
            longest = length;
    }
    return longest;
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

Report outcome(Report::Kind kind)
{
    Report report;
    report.kind = kind;
    return report;
}

} // namespace

int64_t processorUs()
{
    timespec spent{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent) != 0)
        return std::numeric_limits<int64_t>::max();
    return int64_t(spent.tv_sec) * 1000000 + spent.tv_nsec / 1000;
}

Report readFacts(int descriptor, int64_t size, int64_t processorLimitMs)
{
    MovieFile movie{descriptor, size, 0, processorLimitMs};
    constexpr int bufferBytes = 64 * 1024;
    auto *buffer = static_cast<unsigned char *>(av_malloc(bufferBytes));
    if (!buffer)
        return outcome(Report::overMemory);
    std::unique_ptr<AVIOContext, IOClose> io(avio_alloc_context(buffer, bufferBytes, 0, &movie, readMovie, nullptr, seekMovie));
    if (!io) {
        av_free(buffer);
        return outcome(Report::overMemory);
    }
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return outcome(Report::overMemory);
    context->pb = io.get();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->interrupt_callback = AVIOInterruptCB{timeIsUp, &movie};
    context->io_open = refuseOtherFiles;

    // The same again as libavformat's own lists, for any reading that does not come through here:
    // the one demuxer, the file protocol, and a movie's references to other files left alone.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "format_whitelist", movieFormats, 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "enable_drefs", "0", 0);
    av_dict_set(&options, "use_absolute_path", "0", 0);
    const AVInputFormat *demuxer = av_find_input_format("mov");
    if (!demuxer)
        return outcome(Report::notAMovie);
    av_log_set_callback(noteLog);
    opening = context;
    // No name: the demuxer has the descriptor's reading alone, and nothing to find another file by.
    const int opened = avformat_open_input(&context, "", demuxer, &options); // frees `context` on failure
    opening = nullptr;
    const std::unique_ptr<AVDictionary, DictionaryFree> leftOver(options);
    if (opened < 0) {
        if (movie.overTime())
            return outcome(Report::overProcessorTime);
        if (opened == AVERROR(ENOMEM))
            return outcome(tracksOverTheCap ? Report::tooManyTracks : Report::overMemory);
        return outcome(Report::notAMovie);
    }
    const std::unique_ptr<AVFormatContext, FormatClose> format(context);

    // The facts are the demuxer's reading of the headers; no frame is decoded (a single frame may be
    // a picture of hundreds of megabytes).
    Report answer = outcome(Report::facts);
    const std::optional<Atom> movieAtom = findAtom(io.get(), 0, avio_size(io.get()), fourCC("moov"));
    const std::optional<MovieHeader> header = movieAtom ? readMovieHeader(io.get(), *movieAtom) : std::nullopt;
    // A time scale of 0 or past the largest 32-bit number, or a length past the largest 64-bit
    // one, cannot be true: the movie then has no duration.
    if (header && header->timescale > 0 && header->duration >= 0) {
        answer.durationValue = header->duration;
        answer.durationTimescale = header->timescale;
        // A fragmented movie's header says 0: its length is in its fragments.
        if (header->duration == 0)
            answer.durationValue = longestTrack(format.get(), header->timescale).value_or(0);
    } else if (!header && format->duration != AV_NOPTS_VALUE) {
        answer.durationValue = av_rescale(format->duration, 600, AV_TIME_BASE);
        answer.durationTimescale = 600;
    }
    if (const AVStream *stream = firstVideoTrack(format.get())) {
        const AVRational rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
        answer.hasVideoTrack = 1;
        answer.width = stream->codecpar->width;
        answer.height = stream->codecpar->height;
        if ((answer.width <= 0 || answer.height <= 0) && movieAtom) {
            const FrameSize stated = statedFrameSize(io.get(), *movieAtom);
            answer.width = stated.width;
            answer.height = stated.height;
        }
        answer.naturalTimeScale = stream->time_base.num == 1 ? stream->time_base.den : 0;
        answer.nominalFrameRate = rate.den ? float(av_q2d(rate)) : 0.0f;
    }
    // Facts read in part, or not at all, are not the movie's.
    if (movie.overTime())
        return outcome(Report::overProcessorTime);
    return answer;
}

} // namespace MovieReader
