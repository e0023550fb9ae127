#include "ExportApplication/Scripting/MovieReaders.h"

#include "ExportApplication/ExportLimits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace Scripting::MovieReaders {

namespace {

using MovieReading::Report;

// How often the wait for a reader looks whether its processor time advanced: a reader that the
// scheduler keeps waiting on a busy machine runs many times within it.
constexpr int watchMs = 100;

// A reader waiting for its job on the socket `job`.
struct Reader
{
    pid_t pid = -1;
    int job = -1;
    QString program;
};

// The reader made ready for the next reading, if any. Never destroyed: a reading may still end
// while the program exits.
struct Spare
{
    std::mutex lock;
    Reader reader;
};

Spare &spare()
{
    static Spare *const shared = new Spare;
    return *shared;
}

// Works handed to schedule() that wait for a turn, and the threads that run them: never more than
// ExportLimits::movieReadingsAtOnce, each kept until the program ends, since a reader it starts ends
// with the thread that started it (its parent-death signal).
struct Turns
{
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> queued;
    int threads = 0;
    int idle = 0;
};

// Never destroyed: its threads still wait on it while the program exits.
Turns &turns()
{
    static Turns *const shared = new Turns;
    return *shared;
}

std::atomic<bool> ending{false};
std::atomic<int> heldCount{0};

// Readable from the program's end on, and never read: every watch looks at it beside its reader.
int endDescriptor()
{
    static const int descriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return descriptor;
}

// Processor time that the clock's process has spent, in microseconds; -1 when it cannot be told.
qint64 processorUs(clockid_t clock)
{
    timespec spent{};
    if (::clock_gettime(clock, &spent) != 0)
        return -1;
    return qint64(spent.tv_sec) * 1000000 + spent.tv_nsec / 1000;
}

// Waits for `reader` to end, on a thread of its own: a reader inside a look, open or read of a disk
// that does not answer cannot end until the disk answers. Nothing else waits on it. A killed reader
// counts as held until then.
void reapLater(pid_t reader, bool killed = false)
{
    if (killed)
        hold();
    try {
        std::thread([reader, killed] {
            while (::waitpid(reader, nullptr, 0) < 0 && errno == EINTR) {
            }
            if (killed)
                letGo();
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: the ended reader stays a zombie until the program ends, and it stays
        // counted.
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

// Starts a reader of `program` with the far end of a new socket at its job descriptor and no other
// descriptor of this program but the standard three, signals at their defaults, an empty
// environment, and the program's process id and the bounds as arguments: a process that starts
// clean, with none of this program's threads, locks or memory. On failure its pid is -1 and `error`
// the system's reason.
Reader start(const QString &program, int &error)
{
    Reader reader;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        error = errno;
        return reader;
    }
    // Above the job descriptor, so that handing it over cannot close another.
    const int farEnd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, MovieReading::jobDescriptor + 1);
    ::close(ends[1]);

    const QByteArray path = QFile::encodeName(program);
    const MovieReading::Bounds limits = bounds();
    QList<QByteArray> arguments{QByteArray::number(::getpid())};
    for (const qint64 figure : {limits.processorMs, limits.memoryBytes})
        arguments.append(QByteArray::number(figure));
    static_assert(MovieReading::argumentCount == 3);
    char *argv[MovieReading::argumentCount + 2] = {const_cast<char *>(path.constData())};
    for (int i = 0; i < MovieReading::argumentCount; ++i)
        argv[i + 1] = const_cast<char *>(arguments.at(i).constData());
    char *environment[] = {nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    error = farEnd < 0 ? errno : 0;
    if (error == 0 && (error = ::posix_spawn_file_actions_init(&actions)) == 0) {
        if ((error = ::posix_spawnattr_init(&attributes)) == 0) {
            if ((error = ::posix_spawn_file_actions_adddup2(&actions, farEnd, MovieReading::jobDescriptor)) == 0
                && (error = ::posix_spawn_file_actions_addclosefrom_np(&actions, MovieReading::jobDescriptor + 1)) == 0
                && (error = ::posix_spawnattr_setsigdefault(&attributes, &all)) == 0
                && (error = ::posix_spawnattr_setsigmask(&attributes, &none)) == 0
                && (error = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK)) == 0)
                error = ::posix_spawn(&reader.pid, path.constData(), &actions, &attributes, argv, environment);
            ::posix_spawnattr_destroy(&attributes);
        }
        ::posix_spawn_file_actions_destroy(&actions);
    }
    if (farEnd >= 0)
        ::close(farEnd);
    if (error != 0) {
        ::close(ends[0]);
        reader.pid = -1;
        return reader;
    }
    reader.job = ends[0];
    reader.program = program;
    return reader;
}

// Lets a reader that was never handed a job go: without its socket it ends by itself.
void release(Reader &reader)
{
    ::close(std::exchange(reader.job, -1));
    reapLater(std::exchange(reader.pid, -1));
}

// Hands `reader` the job (`kind` and the movie's path, fit to be sent) and the pipe to answer on;
// false when it has ended and cannot take them. Its socket is closed either way: a reader takes one
// job.
bool hand(Reader &reader, MovieReading::Job kind, const QByteArray &path, int answers)
{
    const QByteArray job = char(kind) + path;
    const ssize_t sent = MovieReading::sendJob(reader.job, job.constData(), size_t(job.size()), answers);
    ::close(std::exchange(reader.job, -1));
    return sent == ssize_t(job.size());
}

// The reader made ready before, when it is one of `program`; otherwise one started now.
Reader takeReader(const QString &program, int &error)
{
    Reader reader;
    {
        const std::lock_guard<std::mutex> locked(spare().lock);
        reader = std::exchange(spare().reader, Reader());
    }
    if (reader.pid > 0 && reader.program != program)
        release(reader);
    return reader.pid > 0 ? reader : start(program, error);
}

// Makes a reader of `program` ready for the next reading: its libraries load while this reading
// runs.
void makeSpare(const QString &program)
{
    if (ending)
        return;
    int error = 0;
    Reader reader = start(program, error);
    if (reader.pid < 0)
        return;
    {
        const std::lock_guard<std::mutex> locked(spare().lock);
        if (spare().reader.pid < 0)
            std::swap(spare().reader, reader);
    }
    if (reader.pid > 0)
        release(reader);
}

bool isFinal(const Report &report)
{
    switch (report.kind) {
    case Report::facts:
    case Report::notAMovie:
    case Report::overProcessorTime:
    case Report::overMemory:
    case Report::tooManyTracks:
    case Report::looked:
    case Report::refused:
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

// Waits for the reader's reports on `answers` until its last one, or until it has spent its processor
// time since its job arrived, or has waited movieWaitMs on end without spending any (its disk does
// not answer), or the reading has lasted movieClockMs in all (a disk that answers, but each read
// late). A reader that a busy machine keeps waiting for a processor is ready to run all that time,
// and that is no waiting on its disk. It spends its processor time no faster than the clock runs:
// until what it has left has passed, it cannot have spent it all.
Reading watch(pid_t reader, int answers)
{
    const MovieReading::Bounds limits = bounds();
    Reading reading;
    clockid_t clock;
    if (::clock_getcpuclockid(reader, &clock) != 0)
        return reading;
    const int status = ::open(QByteArray("/proc/" + QByteArray::number(reader) + "/stat").constData(), O_RDONLY | O_CLOEXEC);
    const auto closeStatus = qScopeGuard([status] {
        if (status >= 0)
            ::close(status);
    });
    QElapsedTimer clockTime;
    clockTime.start();
    qint64 checked = 0;
    qint64 lastSpent = -1;
    qint64 waitingMs = 0;    // since it last spent processor time, not ready to run
    qint64 allWaitingMs = 0; // the same, over the whole reading
    // Until its job has arrived, the reader spends nothing of the reading's processor time.
    std::optional<qint64> spentBefore;
    for (;;) {
        qint64 spent = processorUs(clock);
        const qint64 leftMs = std::min(spentBefore ? limits.processorMs - (spent - *spentBefore) / 1000 : watchMs,
                                       ExportLimits::movieClockMs - clockTime.elapsed());
        pollfd looked[2] = {{answers, POLLIN, 0}, {endDescriptor(), POLLIN, 0}};
        const pollfd &answered = looked[0];
        int ready = ::poll(looked, 2, int(std::clamp<qint64>(leftMs, 1, watchMs)));
        if ((ready < 0 && errno != EINTR) || looked[1].revents != 0)
            return reading;
        ready = ready > 0 ? answered.revents : 0;
        spent = processorUs(clock);
        const qint64 now = clockTime.elapsed();
        if (spent < 0)
            return reading;
        const bool waiting = spent == lastSpent && !isRunnable(status);
        waitingMs = waiting ? waitingMs + now - checked : 0;
        allWaitingMs += waiting ? now - checked : 0;
        lastSpent = spent;
        checked = now;
        if (ready > 0) {
            Report report;
            ssize_t read;
            do
                read = ::read(answers, &report, sizeof report);
            while (read < 0 && errno == EINTR);
            if (read != ssize_t(sizeof report))
                return reading; // ended without its answer
            if (report.kind == Report::started && !spentBefore) {
                // Told before the reader touched the movie; never more than it has spent by now.
                spentBefore = std::clamp<qint64>(report.spentBeforeUs, 0, spent);
                continue;
            }
            if (!spentBefore || !isFinal(report))
                return reading;
            reading.ending = Reading::answered;
            reading.report = report;
            return reading;
        }
        if (spentBefore && (spent - *spentBefore) / 1000 >= limits.processorMs) {
            reading.ending = Reading::overProcessorTime;
            return reading;
        }
        if (waitingMs >= ExportLimits::movieWaitMs) {
            reading.ending = Reading::waited;
            return reading;
        }
        if (now >= ExportLimits::movieClockMs) {
            // Mostly waiting on its disk, or mostly running (or ready to run on a busy machine).
            reading.ending = allWaitingMs * 2 >= now ? Reading::waitedTooLong : Reading::overClockTime;
            return reading;
        }
    }
}

} // namespace

MovieReading::Bounds bounds()
{
    return {ExportLimits::movieProcessorMs, ExportLimits::movieMemoryBytes};
}

Reading read(const QString &program, const QString &path, MovieReading::Job kind)
{
    Reading reading;
    if (ending)
        return reading;
    // A path the reader could not be handed is one where no file is, as the system would answer.
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.size() > MovieReading::pathBytes || name.contains('\0')) {
        reading.ending = Reading::answered;
        reading.report.kind = Report::looked;
        reading.report.error = name.size() > MovieReading::pathBytes ? ENAMETOOLONG : ENOENT;
        return reading;
    }
    int answerEnds[2];
    if (::pipe2(answerEnds, O_CLOEXEC) != 0) {
        reading.error = qt_error_string(errno);
        return reading;
    }
    int error = 0;
    Reader reader = takeReader(program, error);
    bool handed = reader.pid > 0 && hand(reader, kind, name, answerEnds[1]);
    if (!handed && reader.pid > 0) {
        // The reader made ready before has ended (with the thread that started it): another, now.
        reapLater(reader.pid);
        reader = start(program, error);
        handed = reader.pid > 0 && hand(reader, kind, name, answerEnds[1]);
    }
    ::close(answerEnds[1]);
    if (!handed) {
        if (reader.pid > 0)
            reapLater(reader.pid);
        reading.error = qt_error_string(error ? error : EPIPE);
        ::close(answerEnds[0]);
        return reading;
    }
    makeSpare(program);

    reading = watch(reader.pid, answerEnds[0]);
    ::close(answerEnds[0]);
    // An answered reader has closed the movie and only ends; one held by its disk ends once the disk
    // answers. Neither is waited for here past a look. A killed reader that has not ended after a
    // look is held by its disk: it counts as held until it ends.
    if (reading.ending == Reading::answered && endedWithin(reader.pid, watchMs))
        return reading;
    ::kill(reader.pid, SIGKILL);
    if (!endedWithin(reader.pid, watchMs))
        reapLater(reader.pid, true);
    return reading;
}

namespace {

// Runs the queued works, the oldest first, until the program ends.
void serve()
{
    Turns &shared = turns();
    std::unique_lock<std::mutex> locked(shared.lock);
    for (;;) {
        ++shared.idle;
        shared.changed.wait(locked, [&shared] { return ending || !shared.queued.empty(); });
        --shared.idle;
        if (ending)
            return;
        std::function<void()> work = std::move(shared.queued.front());
        shared.queued.pop_front();
        locked.unlock();
        work();
        work = nullptr; // what it holds goes before the next turn
        locked.lock();
    }
}

} // namespace

bool schedule(std::function<void()> work)
{
    Turns &shared = turns();
    const std::lock_guard<std::mutex> locked(shared.lock);
    if (ending)
        return false;
    shared.queued.push_back(std::move(work));
    // Each idle thread takes one work; a work no idle thread will take gets a thread of its own.
    if (shared.queued.size() > size_t(shared.idle) && shared.threads < ExportLimits::movieReadingsAtOnce) {
        try {
            std::thread(serve).detach();
            ++shared.threads;
        } catch (const std::system_error &) {
            if (shared.threads == 0) {
                shared.queued.pop_back();
                return false;
            }
        }
    }
    shared.changed.notify_one();
    return true;
}

int held()
{
    return heldCount;
}

void hold()
{
    ++heldCount;
}

void letGo()
{
    --heldCount;
}

void stop()
{
    if (ending.exchange(true))
        return;
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard<std::mutex> locked(turns().lock);
        dropped.swap(turns().queued);
    }
    turns().changed.notify_all();
    const quint64 one = 1;
    if (endDescriptor() >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(endDescriptor(), &one, sizeof one);
    }
    Reader reader;
    {
        const std::lock_guard<std::mutex> locked(spare().lock);
        reader = std::exchange(spare().reader, Reader());
    }
    if (reader.pid > 0)
        release(reader);
}

bool stopped()
{
    return ending;
}

} // namespace Scripting::MovieReaders
