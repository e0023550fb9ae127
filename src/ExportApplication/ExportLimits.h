#pragma once

#include <QtGlobal>

// The most the export program takes from outside: from callers of its scripting service on the
// session bus and from the files it is asked to open. Each limit lies far above what the editor
// sends or a user makes, so ordinary use never meets one; an input over a limit is refused before
// any work is done on it, with an error that names the limit.
namespace ExportLimits {

// Nodes of one descriptor that reaches the scripting service. A make with the editor's share
// metadata takes a few dozen; a record with ten thousand fields is no request of the editor.
inline constexpr qsizetype descriptorNodes = 10000;

// Bytes of all values of one descriptor together: 1 MiB, many times the largest request the
// editor makes (a handful of names, file addresses and metadata texts).
inline constexpr qsizetype descriptorBytes = 1024 * 1024;

// Bytes of one value of a descriptor (a text, a file address, raw data): 64 KiB, a text of 32,768
// UTF-16 characters. Names and metadata of a few thousand characters fit many times over; a file
// address holds at most a 4,096-byte path.
inline constexpr qsizetype valueBytes = 64 * 1024;

// Bytes of an "Asset Collection" file: one line per asset, one file address each. 1 MiB holds the
// most assets a document takes (collectionAssets) at a kilobyte an address, ten times the longest
// address the editor writes. Reading costs about a millisecond for each 6 KiB of addresses.
inline constexpr qint64 collectionFileBytes = 1024 * 1024;

// Assets of one document, read from a collection file or made by scripting. The editor makes one
// asset for each project it shares while the program runs; a thousand are no user's day. Each
// asset read costs its log lines and up to a third of a millisecond on a busy machine, so a
// collection at this limit is read well within a second.
inline constexpr qsizetype collectionAssets = 1000;

// Documents open at once. The editor works in one; each holds up to collectionAssets assets.
inline constexpr qsizetype openDocuments = 64;

// Bytes of a description file ("fcpxml", the description that goes with an exported movie). Its
// tree takes about half a second for each MiB to build, on the thread that answers the bus;
// 512 KiB describe a project of a thousand clips, many times what a share describes.
inline constexpr qint64 descriptionBytes = 512 * 1024;

// Nodes of a description's tree: elements, attributes, and texts other than white space. Each
// takes 4 to 12 microseconds to build; 512 KiB of the editor's elements hold fewer than 50,000,
// while a file of empty elements would fit 130,000 into them.
inline constexpr qsizetype descriptionNodes = 50000;

// Depth of a description's elements. The editor's descriptions nest a few dozen deep; building a
// tree takes time growing with the square of its depth.
inline constexpr int descriptionDepth = 256;

// Attributes of one element of a description. The editor's elements carry at most a few dozen;
// the XML reader compares each attribute with all others of its element (30,000 take 18 s).
inline constexpr qsizetype descriptionAttributes = 128;

// Reading a movie's facts (its duration, tracks and frame rate) from its headers, when the
// scripting service opens a movie. The movie reader (quorvella-movie-reader) reads in a process of
// its own; the reading ends at the first bound it meets, and the open fails naming it. The bounds
// are the same for every movie, whatever its file says of itself, so that what a file declares
// without being read buys nothing; they keep a reading from taking the machine. They count from
// the moment the reader has the movie: a reader made ready ahead of need has loaded its libraries
// before, 20 to 50 ms of processor time here and hundreds on a busy machine short of memory.
// Measured on 8 cores shared with other builds and tests (load 6 to 38), alone and beside 8
// spinning processes, 3 to 5 readings each (the most of all; the clock time beside the spinners),
// movies made with ffmpeg (16x16, audio at 48 kHz, looped by copying); each of them was read 20
// times of 20 beside the spinners:
//   movie                                          processor time  memory   clock time, busy
//   H.264 with B-frames, 24 h at 60 fps, AAC           1,115 ms      530 MiB     4.7 s
//   H.264, 1 h at 30 fps, 64 AAC tracks                1,113 ms      437 MiB     6.1 s
//   H.264, 24 h at 60 fps                                345 ms      294 MiB     1.5 s
//   H.264 with B-frames, 3 h at 60 fps, 8 AAC tracks     440 ms      187 MiB     1.9 s
//   H.264, 3 h at 60 fps, 6 AAC tracks                   375 ms      147 MiB     1.6 s
//   ProRes 422, 3 h at 60 fps, 8 PCM tracks              422 ms      173 MiB     1.9 s
//   H.264 and ProRes 422, 24 h at 30 fps                 189 ms      143 MiB     1.2 s
//   H.264 and ProRes 422, 10 h at 30 fps                  88 ms       63 MiB     0.4 s
//   uncompressed 4:2:2 (2vuy), 24 h at 24 fps            142 ms      111 MiB     0.7 s
//   uncompressed 4:2:2 (2vuy), 3 h at 60 fps              45 ms       45 MiB     0.2 s
//   fragmented MP4, H.264, 3 h at 60 fps, 2 AAC tracks   254 ms       55 MiB     1.7 s
// The small files that the bounds are for, unbounded: an edit list of 100,000 entries of 1,000
// samples (1.2 MB) takes 2 s and 1.9 GiB; a compressed header of 1.5 MB inflating to 1 GiB of
// empty atoms 50 s and 1 GiB; a table of 30 million samples in 647 bytes 0.6 s and 687 MiB (read
// within the bounds); one of 120 million asks libavutil for 2.7 GiB at once; 4 million empty atoms
// (32 MiB) 2.5 s. Holes of a sparse file declared as atoms change none of this.

// Processor time of a reading: seven times the most an ordinary movie took.
inline constexpr int movieProcessorMs = 8000;

// Memory of a reading beyond the reader's own program: nearly three times the most an ordinary movie
// took, and below 2 GiB, past which the reader could not note a refused allocation (MovieReader).
inline constexpr qint64 movieMemoryBytes = qint64(1536) * 1024 * 1024;

// Clock time that a reading may wait on end, not ready to run and spending no processor time: a
// reading inside a read of a disk (a network or FUSE file system) that does not answer. A busy
// machine keeps a reading waiting ready to run, which never counts; a reading on an ordinary disk
// waits milliseconds at a time. The same holds a look at a movie's path, which its reader makes.
inline constexpr int movieWaitMs = 2000;

// Clock time of a whole reading, from the moment the reader is handed the movie, however it spends
// it: a disk that answers every read, but each late, never waits movieWaitMs at once. Two and a
// half times the longest an ordinary movie took beside busy processors, and well within the 25 s
// that a caller on the session bus waits for its answer by default. The program never waits for
// the reader past it.
inline constexpr int movieClockMs = 15000;

// Movie readings that run at once; the others wait their turn, in the order asked, without a
// thread. The editor opens one movie a share. Each reading is one process on one core held to
// movieMemoryBytes: so all readers together take at most movieReadingsMemoryBytes (6 GiB) and half
// the cores of an 8-core machine.
inline constexpr int movieReadingsAtOnce = 4;
inline constexpr qint64 movieReadingsMemoryBytes = movieReadingsAtOnce * movieMemoryBytes;

// Readers, and looks at a file, held by a disk that does not answer (a network or FUSE file system
// gone quiet): a reader is a process killed and not yet ended, a look a thread, until the disk
// answers. Past this many, an open of a movie is refused at once ("its disk did not answer"),
// so that a dead disk can hold no more than these. An ordinary disk never holds one.
inline constexpr int movieReadersHeld = 4;

// Characters of one value in a log line; a longer value shows its start and its length.
inline constexpr qsizetype loggedValueCharacters = 200;

// Characters of one log line, as a last bound for lines that show many values at once (a record
// with thousands of fields).
inline constexpr qsizetype loggedLineCharacters = 16384;

} // namespace ExportLimits
