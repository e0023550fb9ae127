#pragma once

namespace MovieReader {

// Whether an allocation of this process has failed since it started. libavformat goes on without a
// table it could not allocate (the sample index of a track whose tables ask for gigabytes), and
// what it then reads is not the movie's whole.
bool allocationFailed();

} // namespace MovieReader
