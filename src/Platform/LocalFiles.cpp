/*
 * Opens outside files only after checking, both before and after the open, that the path leads to
 * a regular file. The stat of the opened descriptor becomes a FileIdentity. Names are moved
 * without ever overwriting, or swapped in over an existing entry, through single rename calls.
 */
#include "Platform/LocalFiles.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::LocalFiles {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

QString notRegular() { return QStringLiteral("Not a regular file"); }

FileIdentity identityFrom(const struct stat &status)
{
    // The fields follow FileIdentity's declared order: st_mtim is when the content last changed
    // and st_ctim is when anything about the file last changed, so a rewrite or a chmod both give
    // a new identity.
    return {quint64(status.st_dev),          quint64(status.st_ino),          qint64(status.st_size),
            qint64(status.st_mtim.tv_sec),   qint64(status.st_mtim.tv_nsec), qint64(status.st_ctim.tv_sec),
            qint64(status.st_ctim.tv_nsec)};
}

// The descriptor (close-on-exec) of the regular file at `path`, as openRegularFile opens it: -1 on failure.
int openRegularDescriptor(const QString &path, QString *why, FileIdentity *identity)
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return -1;
    };
    const QByteArray name = QFile::encodeName(path);
    // Refused before opening, so that opening a device has no effect on it.
    struct stat before;
    // stat follows symbolic links, so a link to a regular file passes this check and the open
    // below.
    if (::stat(name.constData(), &before) != 0)
        return fail(QString::fromLocal8Bit(lastError().message().c_str()));
    if (!S_ISREG(before.st_mode))
        return fail(notRegular());
    // Without waiting, and checked again on what was opened: the path may have changed since.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return fail(QString::fromLocal8Bit(lastError().message().c_str()));
    struct stat opened;
    // O_NONBLOCK is only there so that open cannot wait on a FIFO. It is cleared again here so
    // that reads on the regular file behave as usual.
    const int flags = ::fcntl(descriptor, F_GETFL);
    // fstat checks the object that was actually opened, since the path may have been swapped for a
    // pipe or device between stat and open.
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) || flags < 0
        || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return fail(notRegular());
    }
    // The identity comes from the opened descriptor, not from `before`, so it describes the file
    // the caller will actually read.
    if (identity)
        *identity = identityFrom(opened);
    return descriptor;
}

} // namespace

bool openRegularFile(QFile &file, const QString &path, QString *why, FileIdentity *opened)
{
    const int descriptor = openRegularDescriptor(path, why, opened);
    if (descriptor < 0)
        return false;
    // With AutoCloseHandle the QFile owns the descriptor only once it opens, so a failed open must
    // close it here.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}

std::unique_ptr<QFile> openRegularFile(const QString &path, QString *why, FileIdentity *opened)
{
    auto file = std::make_unique<QFile>();
    // On failure the pointer is reset, so callers test it for null.
    if (!openRegularFile(*file, path, why, opened))
        file.reset();
    return file;
}

std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return identityFrom(status);
}

std::error_code moveToFreeName(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the kernel refuse with EEXIST when `to` exists, which reaches the
    // caller as std::errc::file_exists.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    const std::error_code error = lastError();
    // A file system without the flag: a hard link takes a name only when it is free, too.
    if (error != std::errc::invalid_argument && error != std::errc::function_not_supported)
        return error;
    // link also fails with EEXIST on a taken name and never follows a link at `to`. Once the new
    // name exists, the old one is dropped.
    if (::link(source.constData(), target.constData()) != 0)
        return lastError();
    ::unlink(source.constData());
    return {};
}

std::error_code replaceEntry(const QString &from, const QString &to)
{
    // POSIX rename swaps the entry in one step, so `to` is either the old entry or the whole new
    // file.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return {};
    return lastError();
}

} // namespace Platform::LocalFiles
