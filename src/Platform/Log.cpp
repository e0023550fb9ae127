#include "Platform/Log.h"

#include <QMutex>

#include <cstdio>

namespace Platform {

namespace {

// Texts from the service end up in lines; a break inside one would forge or split a line.
QString oneLine(const QString &line)
{
    QString kept;
    kept.reserve(line.size());
    for (const QChar c : line) {
        switch (c.unicode()) {
        case u'\n': kept += QStringLiteral("\\n"); break;
        case u'\r': kept += QStringLiteral("\\r"); break;
        case u'\v': kept += QStringLiteral("\\v"); break;
        case u'\f': kept += QStringLiteral("\\f"); break;
        case 0x85: kept += QStringLiteral("\\u0085"); break;
        case 0x2028: kept += QStringLiteral("\\u2028"); break;
        case 0x2029: kept += QStringLiteral("\\u2029"); break;
        default: kept += c;
        }
    }
    return kept;
}

} // namespace

void printLine(const QString &line)
{
    static QMutex mutex; // lines from worker threads must not interleave
    const QByteArray bytes = oneLine(line).toUtf8();
    QMutexLocker lock(&mutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace Platform
