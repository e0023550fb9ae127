#pragma once

namespace MovieReader {

// Whether an allocation of this process has failed since it started. libavformat goes on without a
// table it could not allocate (the sample index of a track whose tables ask for gigabytes), and
// what it then reads is not the movie's whole.
bool allocationFailed();

// Lets libavutil ask the functions of this program for every allocation, so that each failure is
// noted: by itself it refuses one above its largest size (2 GiB) without asking. Only where the
// address space is held to less than 2 GiB above what it has, so that such an allocation still fails.
void noteEveryLibavutilAllocation();

} // namespace MovieReader
