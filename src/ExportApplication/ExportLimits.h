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
// its own; the reading ends at the first bound it meets, and the open fails naming it. libavformat's
// work and memory grow with what the headers hold, in proportion to their bytes (the movie atom,
// the fragments' headers and their indexes): so each bound is a base for every movie and so much
// more for each byte of its headers, and a small file that asks for far more than its bytes is
// refused. Measured on 8 cores shared with other work, alone and beside 8 spinning processes (the
// longer of the two), movies made with ffmpeg (16x16, the audio at 48 kHz):
//   movie                                   header bytes  processor time  memory
//   H.264, 2 h at 60 fps, 5 AAC tracks          18.9 MB        210 ms       108 MiB
//   H.264, 3 h at 60 fps, 6 AAC tracks          32.3 MB        295 ms       153 MiB
//   H.264, 10 h at 30 fps, stereo AAC           31.1 MB        304 ms       178 MiB
//   H.264 with B-frames, 1 h at 60 fps, 2 AAC    7.1 MB         90 ms        34 MiB
//   ProRes, 3 h at 60 fps, 6 PCM tracks         34.3 MB        364 ms       145 MiB
//   ProRes, 10 h at 30 fps, stereo PCM          24.3 MB        295 ms       172 MiB
//   the same with the PCM in chunks of half a second (ffmpeg writes one for each 1,024 samples):
//   ProRes, 3 h at 60 fps, 6 PCM tracks          3.2 MB        199 ms       133 MiB
//   ProRes, 10 h at 30 fps, stereo PCM           4.9 MB        200 ms       155 MiB
// Per MiB of headers the work is 10 to 13 ms of processor time, 65 ms at most (the chunked PCM,
// which libavformat splits into pieces of 1,024 samples); per byte of headers the memory is 4.4 to
// 7.4 bytes, 44 at most. Starting the reader takes 20 to 40 ms of processor time. The small files
// that the bounds are for: an edit list of 100,000 entries of 1,000 samples each (1.2 MB of headers)
// takes 2.1 s and 2 GiB unbounded, a compressed header of 147 KB inflating to 96 MiB of atoms 4.7 s,
// 4 million empty atoms (no header) 3.6 s, a table of 30 million samples in 555 bytes 0.6 s and 690 MiB.

// Processor time of every reading: the reader's start, counting the headers, and a movie of a few
// minutes many times over. Files of no header (millions of empty atoms) are refused here.
inline constexpr int movieBaseProcessorMs = 500;

// Processor time for each MiB of headers: five times the most an ordinary movie took (65 ms), so
// that an editor's 10-hour movie (30 MB of headers) may take 10 s where it needs 0.3 s.
inline constexpr int movieProcessorMsPerHeaderMiB = 320;

// The most processor time any reading may take, however large its headers: a hundred times what
// the largest movie above takes.
inline constexpr int movieProcessorCeilingMs = 30000;

// Clock time that a reading may wait on end, not ready to run and spending no processor time: a
// reading inside a read of a disk (a network or FUSE file system) that does not answer. A busy
// machine keeps a reading waiting ready to run, which never counts; a reading on an ordinary disk
// waits milliseconds at a time. The program never waits for the reader past it.
inline constexpr int movieWaitMs = 2000;

// Memory of every reading beyond the reader's own program: a movie of a few minutes takes 2 MiB,
// one of 1,000 tracks (libavformat's most) 17 MiB.
inline constexpr qint64 movieBaseMemoryBytes = 32 * 1024 * 1024;

// Memory for each byte of headers: four times the most an ordinary movie took (44), so that the
// chunked PCM movie of 3 hours (3.2 MB of headers) may take 617 MiB where it needs 133 MiB. The edit
// list above stops at 251 MiB, after a third of a second and long before its processor time; the
// compressed header and the table of 30 million samples at once.
inline constexpr qint64 movieMemoryBytesPerHeaderByte = 192;

// The most memory any reading may take, however large its headers: eleven times what the largest
// movie above takes.
inline constexpr qint64 movieMemoryCeilingBytes = qint64(2) * 1024 * 1024 * 1024;

// Characters of one value in a log line; a longer value shows its start and its length.
inline constexpr qsizetype loggedValueCharacters = 200;

// Characters of one log line, as a last bound for lines that show many values at once (a record
// with thousands of fields).
inline constexpr qsizetype loggedLineCharacters = 16384;

// Movie readings that run at once; the others wait their turn, in the order asked, without a
// thread. The editor opens one movie a share. Each reading is one process on one core held to the
// memory its headers allow, at most movieMemoryCeilingBytes: so all readers together take at most
// movieReadingsMemoryBytes (8 GiB at a ceiling of 2 GiB) and half the cores of an 8-core machine.
inline constexpr int movieReadingsAtOnce = 4;
inline constexpr qint64 movieReadingsMemoryBytes = movieReadingsAtOnce * movieMemoryCeilingBytes;

// Readers, and opens of a movie's file, held by a disk that does not answer (a network or FUSE
// file system gone quiet): each holds a thread and, for a reader, a process and its movie until the
// disk answers. Past this many, an open of a movie is refused at once ("its disk did not answer"),
// so that a dead disk can hold no more than these. An ordinary disk never holds one.
inline constexpr int movieReadersHeld = 4;

} // namespace ExportLimits
