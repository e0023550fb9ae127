#pragma once

// What the export program and its movie reader (quorvella-movie-reader) say to each other. The
// program starts a reader before it needs one, with a socket at a fixed descriptor and its own
// process id and the bounds below as arguments; the reader loads its libraries and waits. To read a
// movie, or only to look at its path, the program hands the reader the movie's path and the write end
// of a pipe over the socket; the reader looks at and opens that one path itself (so that a disk that
// does not answer holds the reader, which can be killed, and never a thread of the program), answers
// with fixed-size reports on the pipe and ends. Plain C++: the reader links no Qt.

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <type_traits>

namespace MovieReading {

// The descriptor of the socket the reader starts with (a sequenced-packet socket of the program's).
inline constexpr int jobDescriptor = 3;

// The one message of the socket: the job's kind in one byte, then the movie's path (from 1 to
// pathBytes bytes, none of them NUL, no terminator), with the pipe's write end as the one descriptor
// passed along.
enum class Job : char {
    read = 'r', // look, open and read the movie
    look = 'l', // only look at the path (following links) and answer what is there
};
inline constexpr int pathBytes = PATH_MAX - 1;
inline constexpr int jobBytes = 1 + pathBytes;
inline constexpr int jobDescriptors = 1;

// Sends one message of `length` bytes on the job socket `socket`, with `descriptor` passed along;
// what sendmsg returned (the bytes sent, or -1).
inline ssize_t sendJob(int socket, const void *bytes, size_t length, int descriptor)
{
    iovec part{const_cast<void *>(bytes), length};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * jobDescriptors)] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *passed = CMSG_FIRSTHDR(&message);
    passed->cmsg_level = SOL_SOCKET;
    passed->cmsg_type = SCM_RIGHTS;
    passed->cmsg_len = CMSG_LEN(sizeof(int) * jobDescriptors);
    static_assert(jobDescriptors == 1);
    std::memcpy(CMSG_DATA(passed), &descriptor, sizeof descriptor);
    ssize_t sent;
    do
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent;
}

// The bounds of one reading, the same for every movie, counted from the job's arrival: a reader
// made ready ahead of need has spent processor time and memory of its own on its libraries before.
struct Bounds
{
    int64_t processorMs = 0;
    int64_t memoryBytes = 0;
};

// The reader's arguments after its name: the program's process id, then the bounds in the order of
// Bounds.
inline constexpr int argumentCount = 3;

// One report of the reader. The first tells that the job has arrived, before the movie is touched;
// the second and last tells what came of the reading.
struct Report
{
    enum Kind : int32_t {
        started = 1, // with the processor time the reader had spent before, in spentBeforeUs
        facts,
        notAMovie,
        overProcessorTime, // the reader went past its processor time
        overMemory,        // an allocation went past the reader's memory
        tooManyTracks,     // more tracks than libavformat reads
        looked,  // the answer of a look; of a reading, when no regular file is at the path
        refused, // the path led to a regular file, but opening it failed
    };

    int32_t kind = 0;
    int32_t durationTimescale = 0;
    int64_t spentBeforeUs = 0;
    int64_t durationValue = 0;
    int32_t hasVideoTrack = 0;
    int32_t naturalTimeScale = 0;
    int32_t width = 0;
    int32_t height = 0;
    float nominalFrameRate = 0;
    int32_t error = 0;     // looked: the look's errno, 0 when something was found; refused: the open's
                           // errno, 0 when what was opened is no regular file
    uint32_t fileType = 0; // looked, when found: the S_IFMT bits of what is there
};
// Written and read whole in one call: a pipe passes up to PIPE_BUF bytes at once.
static_assert(std::is_trivially_copyable_v<Report> && sizeof(Report) <= PIPE_BUF);

} // namespace MovieReading
