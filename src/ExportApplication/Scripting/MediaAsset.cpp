#include "ExportApplication/Scripting/MediaAsset.h"

#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/MovieReader/MovieReading.h"
#include "Platform/Applications.h"
#include "Platform/LocalFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace Scripting {

namespace {

using MovieReading::Report;

const QString readerName = QStringLiteral("quorvella-movie-reader");

// How often the wait for the reader looks whether its processor time advanced: a reader that the
// scheduler keeps waiting on a busy machine runs many times within it.
constexpr int watchMs = 100;

MovieReading::Bounds readingBounds()
{
    using namespace ExportLimits;
    return {movieBaseProcessorMs,  movieProcessorMsPerHeaderMiB,  movieProcessorCeilingMs,
            movieBaseMemoryBytes, movieMemoryBytesPerHeaderByte, movieMemoryCeilingBytes};
}

// Processor time that the clock's process has spent, in microseconds; -1 when it cannot be told.
qint64 processorUs(clockid_t clock)
{
    timespec spent{};
    if (::clock_gettime(clock, &spent) != 0)
        return -1;
    return qint64(spent.tv_sec) * 1000000 + spent.tv_nsec / 1000;
}

// Waits for `reader` to end and then closes `movie`, on a thread of its own: a reader inside a read
// of a disk that does not answer cannot end until the read returns, and closing the movie may wait
// on the same disk. Nothing else waits on either.
void reapLater(pid_t reader, int movie)
{
    try {
        std::thread([reader, movie] {
            while (::waitpid(reader, nullptr, 0) < 0 && errno == EINTR) {
            }
            ::close(movie);
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: the ended reader stays a zombie and the movie open until the program ends.
    }
}

// Whether `reader`, which has answered and is ending, has ended within `waitMs`; then it is reaped.
bool endedWithin(pid_t reader, int waitMs)
{
    if (::waitpid(reader, nullptr, WNOHANG) == reader)
        return true;
    const int ends = int(::syscall(SYS_pidfd_open, reader, 0));
    if (ends >= 0) {
        pollfd ended{ends, POLLIN, 0};
        while (::poll(&ended, 1, waitMs) < 0 && errno == EINTR) {
        }
        ::close(ends);
    }
    return ::waitpid(reader, nullptr, WNOHANG) == reader;
}

// A descriptor's copy above the reader's fixed ones, so that handing one over cannot close another.
int copyAbove(int descriptor)
{
    return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 10);
}

// Starts `program` with `movie` and `answers` at the reader's descriptors and no other descriptor of
// this program but the standard three, signals at their defaults, an empty environment, and the
// program's process id and the bounds as arguments: a process that starts clean, with none of this
// program's threads, locks or memory. The reader's id, or -1 with `error` set.
pid_t startReader(const QString &program, int movie, int answers, const MovieReading::Bounds &bounds, int &error)
{
    const int movieCopy = copyAbove(movie);
    const int answersCopy = copyAbove(answers);
    const QByteArray path = QFile::encodeName(program);
    QList<QByteArray> arguments{QByteArray::number(::getpid())};
    for (const qint64 figure : {bounds.baseProcessorMs, bounds.processorMsPerHeaderMiB, bounds.processorCeilingMs,
                                bounds.baseMemoryBytes, bounds.memoryBytesPerHeaderByte, bounds.memoryCeilingBytes})
        arguments.append(QByteArray::number(figure));
    static_assert(MovieReading::argumentCount == 7);
    char *argv[MovieReading::argumentCount + 2] = {const_cast<char *>(path.constData())};
    for (int i = 0; i < MovieReading::argumentCount; ++i)
        argv[i + 1] = const_cast<char *>(arguments.at(i).constData());
    char *environment[] = {nullptr};

    pid_t reader = -1;
    error = 0;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    if (movieCopy < 0 || answersCopy < 0) {
        error = errno;
    } else if ((error = ::posix_spawn_file_actions_init(&actions)) == 0) {
        if ((error = ::posix_spawnattr_init(&attributes)) == 0) {
            if ((error = ::posix_spawn_file_actions_adddup2(&actions, movieCopy, MovieReading::movieDescriptor)) == 0
                && (error = ::posix_spawn_file_actions_adddup2(&actions, answersCopy, MovieReading::answerDescriptor)) == 0
                && (error = ::posix_spawn_file_actions_addclosefrom_np(&actions, MovieReading::answerDescriptor + 1)) == 0
                && (error = ::posix_spawnattr_setsigdefault(&attributes, &all)) == 0
                && (error = ::posix_spawnattr_setsigmask(&attributes, &none)) == 0
                && (error = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK)) == 0)
                error = ::posix_spawn(&reader, path.constData(), &actions, &attributes, argv, environment);
            ::posix_spawnattr_destroy(&attributes);
        }
        ::posix_spawn_file_actions_destroy(&actions);
    }
    for (const int copy : {movieCopy, answersCopy})
        if (copy >= 0)
            ::close(copy);
    return error == 0 ? reader : -1;
}

// How a reading ended, as the program saw it.
struct Watched
{
    enum Ending { answered, overProcessorTime, waited, failed } ending = failed;
    Report report;            // when answered
    qint64 headerBytes = 0;   // as the reader counted them, at most the file's size
    qint64 processorMs = 0;   // the most the reading might spend
};

bool isFinal(const Report &report)
{
    switch (report.kind) {
    case Report::facts:
    case Report::notAMovie:
    case Report::overProcessorTime:
    case Report::overMemory:
    case Report::tooManyTracks:
        return true;
    default:
        return false;
    }
}

// Whether the process whose /proc/<pid>/stat is open at `status` is known to be running or ready to
// run, rather than waiting (on a disk, or on anything else).
bool isRunnable(int status)
{
    char text[512];
    const ssize_t length = status >= 0 ? ::pread(status, text, sizeof text - 1, 0) : -1;
    if (length <= 0)
        return false;
    text[length] = '\0';
    // The state follows the program's name in parentheses, which may hold any character.
    const char *nameEnd = ::strrchr(text, ')');
    return nameEnd && nameEnd[1] == ' ' && nameEnd[2] == 'R';
}

// Waits for the reader's reports on `answers` until its last one, or until it has spent the
// processor time its headers allow, or has waited movieWaitMs on end without spending any (its disk
// does not answer). A reader that a busy machine keeps waiting for a processor is ready to run all
// that time, and that is no waiting on its disk. It spends its processor time no faster than the
// clock runs: until what it has left has passed, it cannot have spent it all.
Watched watch(pid_t reader, int answers, qint64 movieBytes)
{
    const MovieReading::Bounds bounds = readingBounds();
    Watched watched;
    watched.processorMs = bounds.processorMsFor(0);
    clockid_t clock;
    if (::clock_getcpuclockid(reader, &clock) != 0)
        return watched;
    const int status = ::open(QByteArray("/proc/" + QByteArray::number(reader) + "/stat").constData(), O_RDONLY | O_CLOEXEC);
    const auto closeStatus = qScopeGuard([status] {
        if (status >= 0)
            ::close(status);
    });
    QElapsedTimer clockTime;
    clockTime.start();
    qint64 checked = 0;
    qint64 lastSpent = -1;
    qint64 waitingMs = 0; // since it last spent processor time, not ready to run
    bool counted = false;
    for (;;) {
        qint64 spent = processorUs(clock);
        pollfd answered{answers, POLLIN, 0};
        const int ready = ::poll(&answered, 1, int(std::clamp<qint64>(watched.processorMs - spent / 1000, 1, watchMs)));
        if (ready < 0 && errno != EINTR)
            return watched;
        spent = processorUs(clock);
        const qint64 now = clockTime.elapsed();
        if (spent < 0)
            return watched;
        waitingMs = spent == lastSpent && !isRunnable(status) ? waitingMs + now - checked : 0;
        lastSpent = spent;
        checked = now;
        if (ready > 0) {
            Report report;
            ssize_t read;
            do
                read = ::read(answers, &report, sizeof report);
            while (read < 0 && errno == EINTR);
            if (read != ssize_t(sizeof report))
                return watched; // ended without its answer
            if (report.kind == Report::headers && !counted) {
                counted = true;
                watched.headerBytes = std::clamp<qint64>(report.headerBytes, 0, movieBytes);
                watched.processorMs = bounds.processorMsFor(watched.headerBytes);
                continue;
            }
            if (!isFinal(report))
                return watched;
            watched.ending = Watched::answered;
            watched.report = report;
            return watched;
        }
        if (spent / 1000 >= watched.processorMs) {
            watched.ending = Watched::overProcessorTime;
            return watched;
        }
        if (waitingMs >= ExportLimits::movieWaitMs) {
            watched.ending = Watched::waited;
            return watched;
        }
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
    int answerEnds[2];
    if (::pipe2(answerEnds, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(movie);
        return refuse(qt_error_string(error));
    }
    int startError = 0;
    const pid_t reader = startReader(program, movie, answerEnds[1], readingBounds(), startError);
    ::close(answerEnds[1]);
    if (reader < 0) {
        ::close(answerEnds[0]);
        ::close(movie);
        return refuse(qt_error_string(startError));
    }
    const Watched watched = watch(reader, answerEnds[0], movieBytes);
    ::close(answerEnds[0]);

    // An answered reader has closed the movie and only ends; one held in a read ends once the read
    // returns. Neither is waited for here past a look.
    if (watched.ending == Watched::answered && endedWithin(reader, watchMs)) {
        ::close(movie);
    } else {
        ::kill(reader, SIGKILL);
        reapLater(reader, movie);
    }

    const auto overProcessorTime = [&watched] {
        return QStringLiteral("reading it took more than %1 ms of processor time, the most that %2 bytes of headers allow.")
            .arg(watched.processorMs)
            .arg(watched.headerBytes);
    };
    switch (watched.ending) {
    case Watched::overProcessorTime:
        return refuse(overProcessorTime());
    case Watched::waited:
        return refuse(QStringLiteral("its disk did not answer within %1 s.").arg(ExportLimits::movieWaitMs / 1000.0));
    case Watched::failed:
        return refuse(QStringLiteral("reading it failed."));
    case Watched::answered:
        break;
    }
    const Report &report = watched.report;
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
        return refuse(overProcessorTime());
    case Report::overMemory:
        return refuse(QStringLiteral("reading it took more than %1 MiB of memory, the most that %2 bytes of headers allow.")
                          .arg(readingBounds().memoryBytesFor(watched.headerBytes) / (1024 * 1024))
                          .arg(watched.headerBytes));
    case Report::tooManyTracks:
        return refuse(QStringLiteral("it has more tracks than can be read."));
    default:
        return refuse(QStringLiteral("it is not a QuickTime or MPEG-4 movie."));
    }
}

} // namespace Scripting
