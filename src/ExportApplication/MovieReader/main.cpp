// quorvella-movie-reader: reads the facts of one movie for the export program and ends. The program
// starts it ahead of need and hands it the movie already open, so that no path reaches libavformat,
// and bounds the processor time and memory that the reading may spend: libavformat works for seconds
// and takes gigabytes on some small files, and this process takes that in the program's place. It
// opens no file but its own account of its memory.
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

// Waits for the program's one job on the socket: the movie and the pipe to answer on. False when
// the program ends the socket instead (it needs no reader any more) or sends anything else.
bool receiveJob(int &movie, int &answers)
{
    char bytes[sizeof MovieReading::job] = {};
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
    if (received != ssize_t(sizeof MovieReading::job) || std::memcmp(bytes, MovieReading::job, sizeof bytes) != 0
        || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || !passed || passed->cmsg_level != SOL_SOCKET
        || passed->cmsg_type != SCM_RIGHTS || passed->cmsg_len != CMSG_LEN(sizeof(int) * MovieReading::jobDescriptors))
        return false;
    int descriptors[MovieReading::jobDescriptors];
    std::memcpy(descriptors, CMSG_DATA(passed), sizeof descriptors);
    movie = descriptors[0];
    answers = descriptors[1];
    return true;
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
    int movie = -1;
    int answers = -1;
    if (!receiveJob(movie, answers))
        return 0;
    // What loading the libraries took, on a busy machine up to half a second, is not the movie's.
    const int64_t spentBeforeUs = MovieReader::processorUs();
    Report started;
    started.kind = Report::started;
    started.spentBeforeUs = spentBeforeUs;
    answer(answers, started);
    ::close(MovieReading::jobDescriptor);
    struct stat status;
    if (::fstat(movie, &status) != 0 || !S_ISREG(status.st_mode))
        return 1;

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
