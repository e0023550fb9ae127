#pragma once

#include "ExportApplication/MovieReader/MovieReading.h"

#include <cstdint>
#include <optional>

namespace MovieReader {

// The processor time this process has spent, in microseconds; the largest number when it cannot be
// told.
int64_t processorUs();

// Reads the facts of the movie in `descriptor` from its headers with libavformat, without decoding
// a frame, as a QuickTime or MPEG-4 movie and nothing else: no other file or address that the movie
// names is opened. The reading fails once the process has spent `processorLimitMs` in all.
MovieReading::Report readFacts(int descriptor, int64_t size, int64_t processorLimitMs);

} // namespace MovieReader
