#pragma once

// What the benchmarks read of their own and their helper processes: the wall clock, and the
// kernel's files of a process (Linux).

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>

namespace Bench {

// Milliseconds since the epoch, the clock a web page's marks use too.
inline double wallMs()
{
    using namespace std::chrono;
    return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000;
}

// /proc/<pid>/<name>, empty when it cannot be read.
inline QByteArray procFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1StringView(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A field of /proc/<pid>/status in kB ("VmRSS:", "VmHWM:"), 0 when it cannot be read.
inline qint64 statusKb(qint64 pid, const char *field)
{
    for (const QByteArray &line : procFile(pid, "status").split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace Bench
