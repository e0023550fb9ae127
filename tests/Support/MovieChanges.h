#pragma once

// What becomes of a movie while it is uploaded: an editor still writing it, a user or a program that
// rewrites, replaces or trims it. Each change keeps the file's size unless its name says otherwise.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MovieChanges {

// Whether the clock that stamps files has passed the file's last change: a change made from now on
// gets a later time, also on a file system whose times move a clock tick at a time. Wait for it
// (QTRY_VERIFY) before a change that only a time tells.
inline bool clockPassedLastChangeOf(const QString &path)
{
    struct stat status;
    timespec now{};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || ::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
        return false;
    return now.tv_sec > status.st_ctim.tv_sec
           || (now.tv_sec == status.st_ctim.tv_sec && now.tv_nsec > status.st_ctim.tv_nsec);
}

// Makes `change` to the movie at `path`; false when it could not be made.
//   grow, shrink, remove
//   rewrite               other bytes written in place, at the same size (its times move on)
//   rewrite, times back   the same, then its times of access and change put back to the nanosecond
//   rename over           a file of the same size renamed into its place
//   link                  a link to a file of the same size put in its place
//   grow and cut back     grown, then cut back to its size
inline bool change(const QString &path, const QString &change)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before;
    if (::stat(name.constData(), &before) != 0)
        return false;
    const auto writeOther = [](const QString &to, qint64 size) {
        QFile other(to);
        return other.open(QIODevice::WriteOnly | QIODevice::Truncate) && other.write(QByteArray(4096, 'o')) == 4096
               && other.resize(size);
    };
    QFile movie(path);
    if (change == u"grow")
        return movie.resize(before.st_size + 5000);
    if (change == u"shrink")
        return movie.resize(before.st_size / 2);
    if (change == u"remove")
        return movie.remove();
    if (change == u"grow and cut back")
        return movie.resize(before.st_size + 5000) && movie.resize(before.st_size);
    if (change == u"rewrite" || change == u"rewrite, times back") {
        if (!movie.open(QIODevice::ReadWrite) || movie.write(QByteArray(qMin<qint64>(4096, before.st_size), 'r')) <= 0)
            return false;
        movie.close();
        if (change == u"rewrite")
            return true;
        const timespec times[2] = {before.st_atim, before.st_mtim};
        return ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
    }
    if (change == u"rename over") {
        const QString other = path + QStringLiteral(".other");
        return writeOther(other, before.st_size)
               && std::rename(QFile::encodeName(other).constData(), name.constData()) == 0;
    }
    if (change == u"link") {
        const QString other = path + QStringLiteral(".other");
        const QByteArray link = name + ".link";
        return writeOther(other, before.st_size)
               && ::symlink(QFile::encodeName(other).constData(), link.constData()) == 0
               && std::rename(link.constData(), name.constData()) == 0;
    }
    return false;
}

} // namespace MovieChanges
