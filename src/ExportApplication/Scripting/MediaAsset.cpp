#include "ExportApplication/Scripting/MediaAsset.h"

#include "ExportApplication/ExportLimits.h"
#include "Platform/LocalFiles.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSize>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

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

// Processor time that the clock's process has spent, in milliseconds; the largest number when it
// cannot be told.
qint64 processorMs(clockid_t clock)
{
    timespec spent{};
    if (::clock_gettime(clock, &spent) != 0)
        return std::numeric_limits<qint64>::max();
    return qint64(spent.tv_sec) * 1000 + spent.tv_nsec / 1000000;
}

// The movie file, opened once without waiting on it: libavformat reads it through these callbacks
// only, in the reading process.
struct MovieFile
{
    int descriptor = -1;
    qint64 size = 0;
    qint64 position = 0;

    // The reading process's time is up: it counts the processor time spent, which a busy machine
    // does not stretch.
    static bool overTime() { return processorMs(CLOCK_PROCESS_CPUTIME_ID) >= ExportLimits::movieReadMs; }
};

// libavformat asks before each read whether to give up: once the time is up, every read fails, and
// a walk through the file ends at its next read.
int timeIsUp(void *)
{
    return MovieFile::overTime() ? 1 : 0;
}

int readMovie(void *opaque, uint8_t *buffer, int size)
{
    auto *movie = static_cast<MovieFile *>(opaque);
    if (MovieFile::overTime())
        return AVERROR_EXIT;
    ssize_t read;
    do
        read = ::pread(movie->descriptor, buffer, size_t(size), movie->position);
    while (read < 0 && errno == EINTR);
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
    if (MovieFile::overTime())
        return AVERROR_EXIT;
    qint64 target = offset;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        target = offset > 0 && movie->position > std::numeric_limits<qint64>::max() - offset ? -1 : movie->position + offset;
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

// What the reading process hands back, whole, in one write to its pipe.
struct Answer
{
    enum Outcome { facts, notAMovie, tookTooLong, outOfMemory } outcome = notAMovie;
    MediaAsset asset;
};
static_assert(std::is_trivially_copyable_v<Answer> && sizeof(Answer) <= PIPE_BUF);

// The length of the longest track at `timescale`, as the demuxer found it in the tracks' samples
// or fragments; none when no track tells its length.
std::optional<qint64> longestTrack(const AVFormatContext *format, qint32 timescale)
{
    std::optional<qint64> longest;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *stream = format->streams[i];
        if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0 || stream->time_base.num <= 0
            || stream->time_base.den <= 0)
            continue;
        const qint64 length = av_rescale_q(stream->duration, stream->time_base, AVRational{1, timescale});
        if (length >= 0 && length > longest.value_or(-1))
            longest = length;
    }
    return longest;
}

// Reads the facts, in the reading process.
Answer readFacts(MovieFile &movie, const char *name, const AVInputFormat *demuxer)
{
    constexpr int bufferBytes = 64 * 1024;
    auto *buffer = static_cast<unsigned char *>(av_malloc(bufferBytes));
    if (!buffer)
        return {Answer::outOfMemory, {}};
    std::unique_ptr<AVIOContext, IOClose> io(avio_alloc_context(buffer, bufferBytes, 0, &movie, readMovie, nullptr, seekMovie));
    if (!io) {
        av_free(buffer);
        return {Answer::outOfMemory, {}};
    }
    AVFormatContext *opening = avformat_alloc_context();
    if (!opening)
        return {Answer::outOfMemory, {}};
    opening->pb = io.get();
    opening->flags |= AVFMT_FLAG_CUSTOM_IO;
    opening->interrupt_callback = AVIOInterruptCB{timeIsUp, nullptr};
    opening->io_open = refuseOtherFiles;

    // The same again as libavformat's own lists, for any reading that does not come through here:
    // the one demuxer, the file protocol, and a movie's references to other files left alone.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "format_whitelist", movieFormats, 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "enable_drefs", "0", 0);
    av_dict_set(&options, "use_absolute_path", "0", 0);
    const int opened = avformat_open_input(&opening, name, demuxer, &options); // frees `opening` on failure
    const std::unique_ptr<AVDictionary, DictionaryFree> leftOver(options);
    if (opened < 0) {
        if (MovieFile::overTime())
            return {Answer::tookTooLong, {}};
        return {opened == AVERROR(ENOMEM) ? Answer::outOfMemory : Answer::notAMovie, {}};
    }
    const std::unique_ptr<AVFormatContext, FormatClose> format(opening);

    // The facts are the demuxer's reading of the headers; no frame is decoded (a single frame may be
    // a picture of hundreds of megabytes).
    Answer answer{Answer::facts, {}};
    MediaAsset &asset = answer.asset;
    const std::optional<Atom> movieAtom = findAtom(io.get(), 0, avio_size(io.get()), MKBETAG('m', 'o', 'o', 'v'));
    const std::optional<MovieHeader> header = movieAtom ? readMovieHeader(io.get(), *movieAtom) : std::nullopt;
    // A time scale of 0 or past the largest 32-bit number, or a length past the largest 64-bit
    // one, cannot be true: the movie then has no duration.
    if (header && header->timescale > 0 && header->duration >= 0) {
        asset.durationValue = header->duration;
        asset.durationTimescale = header->timescale;
        // A fragmented movie's header says 0: its length is in its fragments.
        if (header->duration == 0)
            asset.durationValue = longestTrack(format.get(), header->timescale).value_or(0);
    } else if (!header && format->duration != AV_NOPTS_VALUE) {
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
    if (MovieFile::overTime())
        return {Answer::tookTooLong, {}};
    return answer;
}

// Bounds the address space of the reading process to what it has now, when it is a copy of the
// program, and the most reading a movie may add.
bool limitMemory()
{
    const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (statm < 0)
        return false;
    char text[64] = {};
    const ssize_t length = ::read(statm, text, sizeof text - 1);
    ::close(statm);
    rlim_t pages = 0;
    for (ssize_t i = 0; i < length && i < 15 && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + rlim_t(text[i] - '0');
    const long pageBytes = ::sysconf(_SC_PAGESIZE);
    if (pages == 0 || pageBytes <= 0)
        return false;
    const rlim_t limit = pages * rlim_t(pageBytes) + rlim_t(ExportLimits::movieReadBytes);
    const rlimit bound{limit, limit};
    return ::setrlimit(RLIMIT_AS, &bound) == 0;
}

// The reading process: a copy of the program that reads the movie within its memory and ends, so
// that no movie holds the program beyond its time or takes its memory. It goes with the program.
[[noreturn]] void readAndAnswer(MovieFile movie, const char *name, const AVInputFormat *demuxer, int answerEnd, pid_t program)
{
    // The program's handlers would tell the program of a signal meant for this process.
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
        ::signal(signalNumber, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != program || !limitMemory())
        ::_exit(1);
    const Answer answer = readFacts(movie, name, demuxer);
    [[maybe_unused]] const ssize_t written = ::write(answerEnd, &answer, sizeof answer);
    ::_exit(0);
}

// The reading process's answer, or why there is none: the process has spent its time, waited too
// long, or ended without one.
struct Received
{
    std::optional<Answer> answer;
    std::optional<int> limitMs; // the limit it went past
};

Received receive(int answerEnd, pid_t reader)
{
    clockid_t clock;
    const bool timed = ::clock_getcpuclockid(reader, &clock) == 0;
    const QDeadlineTimer waited(ExportLimits::movieWaitMs);
    // The process spends its processor time no faster than the clock runs: until what it has left
    // has passed, it cannot have spent it all.
    qint64 wait = ExportLimits::movieReadMs;
    for (;;) {
        pollfd answered{answerEnd, POLLIN, 0};
        const qint64 timeout = qBound(qint64(1), qMin(wait, waited.remainingTime()), qint64(ExportLimits::movieWaitMs));
        const int ready = ::poll(&answered, 1, int(timeout));
        if (ready > 0) {
            Answer answer;
            ssize_t read;
            do
                read = ::read(answerEnd, &answer, sizeof answer);
            while (read < 0 && errno == EINTR);
            return {read == ssize_t(sizeof answer) ? std::optional(answer) : std::nullopt, std::nullopt};
        }
        if (ready < 0 && errno != EINTR)
            return {};
        const qint64 spent = timed ? processorMs(clock) : 0;
        if (spent >= ExportLimits::movieReadMs)
            return {std::nullopt, ExportLimits::movieReadMs};
        if (waited.hasExpired())
            return {std::nullopt, ExportLimits::movieWaitMs};
        wait = ExportLimits::movieReadMs - spent;
    }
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

std::optional<MediaAsset> MediaAsset::load(const QString &path, QString &refusal)
{
    const auto refuse = [&refusal](const QString &why) {
        refusal = why;
        return std::nullopt;
    };
    const QString notAMovie = QStringLiteral("it is not a QuickTime or MPEG-4 movie.");
    const auto tookLongerThan = [](int limitMs) {
        return QStringLiteral("reading it took longer than %1 ms, the most reading a movie may take.").arg(limitMs);
    };

    // Opened here, so that no path reaches libavformat's own opening: a pipe or device put in the
    // movie's place is refused without waiting on it.
    QFile file;
    QString why;
    if (!Platform::LocalFiles::openRegularFile(file, path, &why))
        return refuse(why);
    av_log_set_level(AV_LOG_QUIET);
    const AVInputFormat *demuxer = av_find_input_format("mov");
    if (!demuxer)
        return refuse(notAMovie);

    // libavformat does much work between its reads (an edit list of millions of samples, a header
    // inflated to a gigabyte): it reads in a process of its own that ends when its time is up.
    const MovieFile movie{file.handle(), file.size(), 0};
    const QByteArray name = QFile::encodeName(path);
    int answerEnds[2];
    if (::pipe2(answerEnds, O_CLOEXEC) != 0)
        return refuse(qt_error_string(errno));
    const pid_t program = ::getpid();
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::close(answerEnds[0]);
        readAndAnswer(movie, name.constData(), demuxer, answerEnds[1], program);
    }
    const int forkError = errno;
    ::close(answerEnds[1]);
    const Received received = reader > 0 ? receive(answerEnds[0], reader) : Received();
    ::close(answerEnds[0]);
    if (reader < 0)
        return refuse(qt_error_string(forkError));
    const std::optional<Answer> &answer = received.answer;
    if (!answer)
        ::kill(reader, SIGKILL);
    while (::waitpid(reader, nullptr, 0) < 0 && errno == EINTR) {
    }

    if (!answer)
        return refuse(received.limitMs ? tookLongerThan(*received.limitMs) : QStringLiteral("reading it failed."));
    switch (answer->outcome) {
    case Answer::facts:
        return answer->asset;
    case Answer::notAMovie:
        return refuse(notAMovie);
    case Answer::tookTooLong:
        return refuse(tookLongerThan(ExportLimits::movieReadMs));
    case Answer::outOfMemory:
        break;
    }
    return refuse(QStringLiteral("reading it took more than %1 MiB of memory, the most reading a movie may take.")
                      .arg(ExportLimits::movieReadBytes / (1024 * 1024)));
}

} // namespace Scripting
