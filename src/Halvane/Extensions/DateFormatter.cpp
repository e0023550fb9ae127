#include "Halvane/Extensions/DateFormatter.h"

#include <QTimeZone>

#include <cmath>

namespace Halvane {

namespace {

// Reads `count` ASCII digits at `pos`; -1 when any is not a digit.
int digits(QStringView text, qsizetype pos, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

std::optional<QDateTime> DateFormatter::iso8601Full::date(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss.SSSZ
    // 0123456789012345678901234
    if (text.size() != 24 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':'
        || text[16] != u':' || text[19] != u'.' || text[23] != u'Z')
        return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    const int millis = digits(text, 20, 3);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || millis < 0)
        return std::nullopt;
    const QDate d(year, month, day);
    const QTime t(hour, minute, second, millis);
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    return QDateTime(d, t, Qt::UTC);
}

QString DateFormatter::iso8601Full::string(const QDateTime &date)
{
    const QDateTime utc = date.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second(), t.msec());
}

double ReferenceDate::secondsSinceReference(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(epochOffsetSeconds);
}

QDateTime ReferenceDate::fromSecondsSinceReference(double seconds)
{
    const double msecs = std::round((seconds + double(epochOffsetSeconds)) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(qint64(msecs), Qt::UTC);
}

} // namespace Halvane
