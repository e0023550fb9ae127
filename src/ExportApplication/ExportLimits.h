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

// Bytes of an "Asset Collection" file: one line per asset, one file address each. 8 MiB hold tens
// of thousands of assets; a collection of a few megabytes stays well inside.
inline constexpr qint64 collectionFileBytes = 8 * 1024 * 1024;

// Characters of one value in a log line; a longer value shows its start and its length.
inline constexpr qsizetype loggedValueCharacters = 200;

// Characters of one log line, as a last bound for lines that show many values at once (a record
// with thousands of fields).
inline constexpr qsizetype loggedLineCharacters = 16384;

} // namespace ExportLimits
