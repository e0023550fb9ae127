#include "Platform/Log.h"

#include <QMutex>

#include <cstdio>

namespace Platform {

void printLine(const QString &line)
{
    static QMutex mutex; // lines from worker threads must not interleave
    const QByteArray bytes = line.toUtf8();
    QMutexLocker lock(&mutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace Platform
