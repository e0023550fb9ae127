/*
 * Parses and prints the service's date texts, and converts dates to and from seconds since the
 * 2001 reference. The parser checks fixed positions for separators, reads the digit fields by
 * hand, and keeps at most three fraction digits as milliseconds. It then applies the zone offset
 * and builds a UTC date. iso8601Full narrows this parser to exactly 24 characters ending in "Z"
 * and prints that same form.
 */
#include "Halvane/Extensions/DateFormatter.h"

#include <QTimeZone>

#include <cmath>

namespace Halvane {

namespace {

// Reads `count` ASCII digits at `pos`; -1 when the text ends or a character is not a digit.
int digits(QStringView text, qsizetype pos, int count)
{
    // A field running past the end of the text counts as bad, so truncated texts fail.
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = pos; i < pos + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

std::optional<QDateTime> DateFormatter::internetDateTimeWithFractionalSeconds(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss.f+ then the zone
    // 01234567890123456789
    if (text.size() < 22 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':'
        || text[16] != u':' || text[19] != u'.')
        return std::nullopt;
    // Each field holds only digits, so no sign can appear, and -1 marks a bad field.
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;

    qsizetype pos = 20;
    int millis = 0, fractionDigits = 0;
    // Fraction digits are taken as milliseconds: "5" gives 500 ms, and "1234" gives 123 ms because
    // the fourth digit is dropped, not rounded.
    while (pos < text.size() && digits(text, pos, 1) >= 0) {
        if (fractionDigits < 3)
            millis = millis * 10 + digits(text, pos, 1);
        ++fractionDigits;
        ++pos;
    }
    if (fractionDigits == 0)
        return std::nullopt;
    for (int i = fractionDigits; i < 3; ++i)
        millis *= 10;

    int offsetSeconds = 0;
    const QStringView zone = text.sliced(pos);
    // Whatever follows the fraction must be exactly "Z" or a six-character offset. Anything else,
    // including trailing text, fails.
    if (zone != u"Z") {
        if (zone.size() != 6 || (zone[0] != u'+' && zone[0] != u'-') || zone[3] != u':')
            return std::nullopt;
        const int hours = digits(zone, 1, 2), minutes = digits(zone, 4, 2);
        if (hours < 0 || minutes < 0 || hours > 23 || minutes > 59)
            return std::nullopt;
        // The sign applies to the whole offset; for example, "-05:30" gives -19800 seconds.
        offsetSeconds = (hours * 60 + minutes) * 60 * (zone[0] == u'-' ? -1 : 1);
    }

    // QDate and QTime reject values the digit checks let through, such as February 30, hour 24 or
    // second 60.
    const QDate d(year, month, day);
    const QTime t(hour, minute, second, millis);
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    // Subtracting the offset gives UTC: 10:00 at +02:00 becomes 08:00Z.
    return QDateTime(d, t, Qt::UTC).addSecs(-offsetSeconds);
}

// The service's form is the internet form with exactly three digits of fraction and a "Z".
std::optional<QDateTime> DateFormatter::iso8601Full::date(QStringView text)
{
    // The service form is exactly 24 characters with three fraction digits and "Z", so other digit
    // counts and offsets fail here.
    if (text.size() != 24 || text[23] != u'Z')
        return std::nullopt;
    return internetDateTimeWithFractionalSeconds(text);
}

QString DateFormatter::iso8601Full::string(const QDateTime &date)
{
    // The date is converted to UTC first, so the literal "Z" is correct for any input zone.
    const QDateTime utc = date.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second(), t.msec());
}

double ReferenceDate::secondsSinceReference(const QDateTime &date)
{
    // This is Unix seconds minus the 2001 offset: 2001-01-01T00:00:00Z gives 0, and one second
    // earlier gives -1.
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(epochOffsetSeconds);
}

std::optional<QDateTime> ReferenceDate::fromSecondsSinceReference(double seconds)
{
    // A date counts milliseconds in 64 bits; converting a number beyond them would be undefined.
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The value is rounded to whole milliseconds, so 0.0004 seconds becomes 0 ms.
    const double msecs = std::round((seconds + double(epochOffsetSeconds)) * 1000.0);
    // The negated test also rejects NaN, for which every comparison is false.
    if (!(msecs > -limit && msecs < limit))
        return std::nullopt;
    QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(msecs), Qt::UTC);
    return date.isValid() ? std::optional(std::move(date)) : std::nullopt;
}

} // namespace Halvane
