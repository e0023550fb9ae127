#pragma once

#include "ExportApplication/MovieReader/MovieReading.h"

#include <cstdint>
#include <optional>

namespace MovieReader {

// The processor time this process has spent, in milliseconds; the largest number when it cannot be
// told.
int64_t processorMs();

// The bytes of the movie's headers in the open file `descriptor` of `size` bytes: its movie atom,
// its fragments' headers and their indexes, as the atoms at the file's top level say, each counted
// up to the file's end. What libavformat does with a movie grows with them. None when the count
// takes past `processorLimitMs` of the process's time (a file of millions of empty atoms).
std::optional<int64_t> headerBytes(int descriptor, int64_t size, int64_t processorLimitMs);

// Reads the facts of the movie in `descriptor` from its headers with libavformat, without decoding
// a frame, as a QuickTime or MPEG-4 movie and nothing else: no other file or address that the movie
// names is opened. The reading fails once the process has spent `processorLimitMs`.
MovieReading::Report readFacts(int descriptor, int64_t size, int64_t processorLimitMs);

} // namespace MovieReader
