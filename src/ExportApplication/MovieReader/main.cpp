// quorvella-movie-reader: reads the facts of one movie for the export program and ends. The program
// starts it ahead of need and hands it the movie's path: it looks at and opens the movie itself, so
// that a disk that does not answer holds this process (which the program kills and counts) and never
// a thread of the program, and reads what it opened, so that no path reaches libavformat. The
// program bounds the processor time and memory that the reading may spend: libavformat works for
// seconds and takes gigabytes on some small files, and this process takes that in the program's
// place. It opens no file but the movie and its own account of its memory.
#include "ExportApplication/MovieReader/Allocations.h"
#include "ExportApplication/MovieReader/MovieFacts.h"
#include "ExportApplication/MovieReader/MovieReading.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using MovieReading::Report;

bool parse(const char *text, int64_t &value)
{
    if (!text || !*text)
        return false;
    errno = 0;
    char *end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < 0)
        return false;
    value = int64_t(parsed);
    return true;
}

void answer(int answers, const Report &report)
{
    ssize_t written;
    do
        written = ::write(answers, &report, sizeof report);
    while (written < 0 && errno == EINTR);
}

// Waits for the program's one job on the socket: its kind, the movie's path (NUL-terminated here)
// and the pipe to answer on. False when the program ends the socket instead (it needs no reader any
// more) or sends anything else.
bool receiveJob(MovieReading::Job &job, char (&path)[MovieReading::jobBytes], int &answers)
{
    char bytes[MovieReading::jobBytes + 1] = {};
    iovec part{bytes, sizeof bytes};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * MovieReading::jobDescriptors)] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received;
    do
        received = ::recvmsg(MovieReading::jobDescriptor, &message, MSG_CMSG_CLOEXEC);
    while (received < 0 && errno == EINTR);
    const cmsghdr *passed = CMSG_FIRSTHDR(&message);
    if (received < 2 || received > MovieReading::jobBytes || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || !passed
        || passed->cmsg_level != SOL_SOCKET || passed->cmsg_type != SCM_RIGHTS
        || passed->cmsg_len != CMSG_LEN(sizeof(int) * MovieReading::jobDescriptors))
        return false;
    std::memcpy(&answers, CMSG_DATA(passed), sizeof answers);
    job = MovieReading::Job(bytes[0]);
    const size_t pathLength = size_t(received - 1);
    if ((job != MovieReading::Job::read && job != MovieReading::Job::look) || std::memchr(bytes + 1, '\0', pathLength)) {
        ::close(answers);
        return false;
    }
    std::memcpy(path, bytes + 1, pathLength);
    path[pathLength] = '\0';
    return true;
}

// Opens the regular file at `path` for reading, without waiting on a pipe or device put in its
// place, and checks what was opened: the path may have changed since it was looked at. -1 with
// `error` (0: what was opened is no regular file) otherwise.
int openRegular(const char *path, struct stat &status, int &error)
{
    const int movie = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (movie < 0) {
        error = errno;
        return -1;
    }
    const int flags = ::fcntl(movie, F_GETFL);
    if (::fstat(movie, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0
        || ::fcntl(movie, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(movie);
        error = 0;
        return -1;
    }
    return movie;
}

// The address space this process has now (its program and libraries, mapped but mostly never
// read), from the kernel's account of it; 0 when it cannot be told.
rlim_t addressSpaceBytes()
{
    const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (statm < 0)
        return 0;
    char text[64] = {};
    const ssize_t length = ::read(statm, text, sizeof text - 1);
    ::close(statm);
    rlim_t pages = 0;
    for (ssize_t i = 0; i < length && i < 15 && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + rlim_t(text[i] - '0');
    const long pageBytes = ::sysconf(_SC_PAGESIZE);
    return pageBytes > 0 ? pages * rlim_t(pageBytes) : 0;
}

// Holds the address space to what it has now and `bytes` more.
bool limitMemory(int64_t bytes)
{
    const rlim_t now = addressSpaceBytes();
    if (now == 0)
        return false;
    const rlimit bound{now + rlim_t(bytes), now + rlim_t(bytes)};
    return ::setrlimit(RLIMIT_AS, &bound) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Ends with the program that started it: a reading nobody waits for is stopped.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    int64_t program = 0;
    MovieReading::Bounds bounds;
    int64_t *const figures[] = {&bounds.processorMs, &bounds.memoryBytes};
    static_assert(std::size(figures) + 1 == MovieReading::argumentCount);
    if (argc != MovieReading::argumentCount + 1 || !parse(argv[1], program))
        return 2;
    for (int i = 0; i < int(std::size(figures)); ++i)
        if (!parse(argv[i + 2], *figures[i]))
            return 2;
    // libavutil's own largest allocation (2 GiB) is lifted below: the bound must refuse what it did.
    if (bounds.memoryBytes >= INT_MAX)
        return 2;
    // Started by another than the program, or the program ended before the death signal was set.
    if (::getppid() != pid_t(program))
        return 1;
    MovieReading::Job job;
    char path[MovieReading::jobBytes];
    int answers = -1;
    if (!receiveJob(job, path, answers))
        return 0;
    // What loading the libraries took, on a busy machine up to half a second, is not the movie's.
    const int64_t spentBeforeUs = MovieReader::processorUs();
    Report started;
    started.kind = Report::started;
    started.spentBeforeUs = spentBeforeUs;
    answer(answers, started);
    ::close(MovieReading::jobDescriptor);
    // Looked at first, following links: what is not a regular file is not opened at all, so that
    // opening a device has no effect on it.
    struct stat status;
    const bool found = ::stat(path, &status) == 0;
    const int lookError = found ? 0 : errno;
    if (!found || !S_ISREG(status.st_mode) || job == MovieReading::Job::look) {
        Report looked{Report::looked};
        looked.error = lookError;
        looked.fileType = found ? uint32_t(status.st_mode & S_IFMT) : 0;
        answer(answers, looked);
        return 0;
    }
    int error = 0;
    const int movie = openRegular(path, status, error);
    if (movie < 0) {
        Report refused{Report::refused};
        refused.error = error;
        answer(answers, refused);
        return 0;
    }

    if (!limitMemory(bounds.memoryBytes))
        return 1;
    MovieReader::noteEveryLibavutilAllocation();
    Report facts = MovieReader::readFacts(movie, status.st_size, spentBeforeUs / 1000 + bounds.processorMs);
    // Facts read after an allocation failed, whatever libavformat made of the failure, are not the
    // movie's.
    if (facts.kind != Report::overProcessorTime && facts.kind != Report::tooManyTracks && MovieReader::allocationFailed())
        facts = Report{Report::overMemory};
    // Closed before the answer: on a file system that does not answer, closing waits too, and the
    // program then knows it as a reading that waited.
    ::close(movie);
    answer(answers, facts);
    return 0;
}
