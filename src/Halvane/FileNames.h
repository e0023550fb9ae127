#pragma once

// Names under which files from the service are written locally. A name or id from the service
// never becomes a path: it is reduced to one safe path component first.

#include <QString>

namespace Halvane {

// The longest file name, in UTF-8 bytes, that the file systems take.
inline constexpr qsizetype maxFileNameBytes = 255;

// `fileName` cut to at most `maxBytes` UTF-8 bytes, keeping its extension (when the extension is
// short enough to leave room for a name) and never cutting a character in two.
QString fitFileName(const QString &fileName, qsizetype maxBytes = maxFileNameBytes);

// A file name from the service as it may be shown or written: every character that breaks the
// line, is an invisible control or reorders the text around it (bidirectional embeddings, overrides
// and isolates, with which "name<U+202E>gnp.exe" would show as "nameexe.png") becomes "_", and so
// does a leading "." (a hidden file such as ".bash_profile" would not be seen to arrive).
QString visibleFileName(const QString &serviceName);

// The last path component of `serviceName` ("../x" and "a/b/x" give "x"), without NUL characters,
// made visible (visibleFileName()) and shortened to fit a file system; a name that leaves nothing
// usable ("", ".", "..", "/") gives "download".
QString safeFileName(const QString &serviceName);

// The n-th alternative to `fileName` in a folder where it is taken (n from 1): the name without its
// last extension, "(n)" and that extension with its point, so "clip.mov" gives "clip(1).mov",
// "archive.tar.gz" "archive.tar(1).gz" and "notes" "notes(1)" (no point where the name has none).
// The name is shortened before "(n)" where the result would not fit a file system.
QString alternativeFileName(const QString &fileName, int n);

// The thumbnail cache file of a file: its id with ".png", where an id that is not a plain name
// (one holding "/", "%", spaces, ...) is percent-encoded, so the name is always one path component
// and two ids never share it. It belongs in the user's caches folder.
QString thumbnailFileName(const QString &fileId);

} // namespace Halvane
