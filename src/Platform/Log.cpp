#include "Platform/Log.h"

#include "Platform/VisibleText.h"

#include <QMutex>

#include <cstdio>

namespace Platform {

namespace {

QString upperHex(uint value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QChar(u'0')).toUpper();
}

} // namespace

QString oneLine(const QString &line)
{
    // Texts from the service end up in lines; a break would forge or split a line, and an escape
    // sequence would clear the screen, retitle the terminal or overwrite earlier lines, and a
    // bidirectional control would make the line read in another order than it was written.
    QString kept;
    kept.reserve(line.size());
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\t': kept += c; break;
        case u'\n': kept += QStringLiteral("\\n"); break;
        case u'\r': kept += QStringLiteral("\\r"); break;
        case u'\v': kept += QStringLiteral("\\v"); break;
        case u'\f': kept += QStringLiteral("\\f"); break;
        case 0x2028: kept += QStringLiteral("\\u2028"); break;
        case 0x2029: kept += QStringLiteral("\\u2029"); break;
        default:
            if (u < 0x20 || u == 0x7F)
                kept += QStringLiteral("\\x") + upperHex(u, 2);
            else if ((u >= 0x80 && u <= 0x9F) || isBidiControl(c))
                kept += QStringLiteral("\\u") + upperHex(u, 4);
            else
                kept += c;
        }
    }
    return kept;
}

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
