#pragma once

// What the export program and its movie reader (quorvella-movie-reader) say to each other. The
// program starts a reader before it needs one, with a socket at a fixed descriptor and its own
// process id and the bounds below as arguments; the reader loads its libraries and waits. To read a
// movie, the program opens it itself and hands the reader the movie and the write end of a pipe
// over the socket; the reader reads that one movie, answers with fixed-size reports on the pipe and
// ends. Plain C++: the reader links no Qt.

#include <climits>
#include <cstdint>
#include <type_traits>

namespace MovieReading {

// The descriptor of the socket the reader starts with (a sequenced-packet socket of the program's).
inline constexpr int jobDescriptor = 3;

// The one message of the socket: these bytes, with the movie (read only) and the pipe's write end
// as descriptors passed along, in this order.
inline constexpr char job[] = "read";
inline constexpr int jobDescriptors = 2;

// The bounds of one reading. Its processor time and memory grow with the bytes of the movie's
// headers: a base for every movie, and so much more for each byte of headers, up to a ceiling.
struct Bounds
{
    int64_t baseProcessorMs = 0;
    int64_t processorMsPerHeaderMiB = 0;
    int64_t processorCeilingMs = 0;
    int64_t baseMemoryBytes = 0;
    int64_t memoryBytesPerHeaderByte = 0;
    int64_t memoryCeilingBytes = 0;

    // What the movie's `headerBytes` (0 or more) allow; the ceiling is reached before any sum could
    // pass the largest number.
    int64_t processorMsFor(int64_t headerBytes) const
    {
        return grown(baseProcessorMs, processorMsPerHeaderMiB, headerBytes, 1024 * 1024, processorCeilingMs);
    }
    int64_t memoryBytesFor(int64_t headerBytes) const
    {
        return grown(baseMemoryBytes, memoryBytesPerHeaderByte, headerBytes, 1, memoryCeilingBytes);
    }

private:
    // base + perUnit * bytes / unit, at most `ceiling`.
    static int64_t grown(int64_t base, int64_t perUnit, int64_t bytes, int64_t unit, int64_t ceiling)
    {
        if (base >= ceiling)
            return ceiling;
        const int64_t units = bytes / unit;
        if (perUnit > 0 && units > (ceiling - base) / perUnit)
            return ceiling;
        const int64_t allowed = base + units * perUnit + bytes % unit * perUnit / unit;
        return allowed < ceiling ? allowed : ceiling;
    }
};

// The reader's arguments after its name: the program's process id, then the six bounds in the
// order of Bounds.
inline constexpr int argumentCount = 7;

// One report of the reader. The first tells the bytes of the movie's headers, once they are
// counted and before libavformat reads them; the second and last tells what came of the reading.
struct Report
{
    enum Kind : int32_t {
        headers = 1,
        facts,
        notAMovie,
        overProcessorTime, // the reader went past its processor time
        overMemory,        // an allocation went past the reader's memory
        tooManyTracks,     // more tracks than libavformat reads
    };

    int32_t kind = 0;
    int32_t durationTimescale = 0;
    int64_t headerBytes = 0;
    int64_t durationValue = 0;
    int32_t hasVideoTrack = 0;
    int32_t naturalTimeScale = 0;
    int32_t width = 0;
    int32_t height = 0;
    float nominalFrameRate = 0;
};
// Written and read whole in one call: a pipe passes up to PIPE_BUF bytes at once.
static_assert(std::is_trivially_copyable_v<Report> && sizeof(Report) <= PIPE_BUF);

} // namespace MovieReading
