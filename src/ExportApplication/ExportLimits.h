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

// Processor time to read a movie's facts (its duration, tracks and frame rate) from its headers
// when the scripting service opens a movie: libavformat reads an editor's movie in a few
// milliseconds, but works for seconds on some small files (an edit list of 100,000 entries of 1,000
// samples each: 14 s; a compressed header inflating to a gigabyte of atoms: 70 s; 50 million empty
// atoms: 18 s). It reads in a process of its own, ended once it has spent this much: a movie not read
// by then is not loaded and the open fails, so that a call behind it is answered within a second.
// Processor time, not the clock's: a busy machine stretches the clock time of every reading.
inline constexpr int movieReadMs = 500;

// Clock time that the reading of a movie may take all the same: a reading that waits rather than
// works (on a stalled disk) spends no processor time. A reading of a few milliseconds' work on a
// machine with every core busy has taken over 500 ms.
inline constexpr int movieWaitMs = 2000;

// Memory that reading a movie's facts may take, beyond the program's own: 56 MiB, so that the
// program with its reading stays within 64 MB of what it takes for an ordinary movie. Each sample
// of a movie costs the reading about 30 bytes, so this holds about 1.8 million samples: five hours
// of 60 frames a second with its sound. The same small files would take gigabytes (the edit list
// above: 2.3 GB). Reading that needs more stops there and the open fails.
inline constexpr qint64 movieReadBytes = 56 * 1024 * 1024;

// Characters of one value in a log line; a longer value shows its start and its length.
inline constexpr qsizetype loggedValueCharacters = 200;

// Characters of one log line, as a last bound for lines that show many values at once (a record
// with thousands of fields).
inline constexpr qsizetype loggedLineCharacters = 16384;

} // namespace ExportLimits
