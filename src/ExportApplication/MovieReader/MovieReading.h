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
};
// Written and read whole in one call: a pipe passes up to PIPE_BUF bytes at once.
static_assert(std::is_trivially_copyable_v<Report> && sizeof(Report) <= PIPE_BUF);

} // namespace MovieReading
