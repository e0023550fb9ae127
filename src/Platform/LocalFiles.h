#pragma once

// Local files that come from outside (picked by the user, named by a service) are opened and
// written without trusting what sits at their path: a named pipe or a device is never opened as a
// file, and a symbolic link is never written through.

#include <QString>

#include <QtGlobal>

#include <memory>
#include <optional>
#include <system_error>

class QFile;

namespace Platform {

// One state of one file: which file it is (device and inode), its size, and when its content and
// when anything of it last changed, to the nanosecond. A file rewritten in place, renamed over or
// put in the place of another, or grown and cut back, no longer has the same identity.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

} // namespace Platform

namespace Platform::LocalFiles {

// Opens `file` for reading on `path` only when the path leads to a regular file (a link to one
// counts): a folder, named pipe, device or socket is refused without waiting on it (a pipe with no
// writer would block an ordinary open for ever). On success `file` is open on the file's descriptor
// and reads and sizes as usual, but has no file name (keep `path` for that); on failure it stays
// closed and `why`, when given, gets the platform's reason. `opened`, when given, gets the identity
// of the file that was opened, as it was then.
bool openRegularFile(QFile &file, const QString &path, QString *why = nullptr, FileIdentity *opened = nullptr);
// The same, as a file of its own: none on failure.
std::unique_ptr<QFile> openRegularFile(const QString &path, QString *why = nullptr, FileIdentity *opened = nullptr);

// The identity of the file `path` leads to now (a link is followed, as opening follows it); none when
// it leads to no file that can be looked at. Waits on the file's disk: not for the main thread.
std::optional<FileIdentity> identityOf(const QString &path);

// Gives the file at `from` the name `to`, in the same file system, only while nothing has that
// name: an existing file, folder or link (also one that leads nowhere) is left alone and the
// result is std::errc::file_exists. The name itself is taken; a link there is never followed, and
// the file is never copied, so `to` holds the whole file or nothing of it.
std::error_code moveToFreeName(const QString &from, const QString &to);

// Puts the file at `from` in the place of the entry named `to`, in the same file system, at once:
// a file there is replaced; a link there is replaced itself, and what it leads to stays as it
// was; a folder is not replaced (an error). `to` never holds part of the file.
std::error_code replaceEntry(const QString &from, const QString &to);

} // namespace Platform::LocalFiles
