#include "Halvane/Models/TimeFormatting.h"

#include <array>
#include <cmath>

namespace Halvane {

namespace {

// hours, minutes, seconds, hundredths; each division truncates toward zero.
std::optional<std::array<qint64, 4>> split(double seconds)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(seconds) || seconds < -limit || seconds >= limit)
        return std::nullopt;
    const auto whole = qint64(seconds);
    return std::array<qint64, 4>{whole / 3600, whole % 3600 / 60, whole % 60,
                                 qint64((seconds - double(whole)) * 100)};
}

QString timecode(const std::array<qint64, 4> &parts)
{
    return QString::asprintf("%02lld:%02lld:%02lld.%02lld", parts[0], parts[1], parts[2], parts[3]);
}

// Reads `count` ASCII digits at `pos`; -1 when the text ends or a character is not a digit.
int digits(QStringView text, qsizetype pos, int count)
{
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

// yyyy-MM-ddTHH:mm:ss.f+ followed by "Z" or an offset "+HH:MM" / "-HH:MM".
std::optional<QDateTime> parseInternetDateTime(QStringView text)
{
    if (text.size() < 22 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':'
        || text[16] != u':' || text[19] != u'.')
        return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;

    qsizetype pos = 20;
    int millis = 0, fractionDigits = 0;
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
    if (zone != u"Z") {
        if (zone.size() != 6 || (zone[0] != u'+' && zone[0] != u'-') || zone[3] != u':')
            return std::nullopt;
        const int hours = digits(zone, 1, 2), minutes = digits(zone, 4, 2);
        if (hours < 0 || minutes < 0 || hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 60 + minutes) * 60 * (zone[0] == u'-' ? -1 : 1);
    }

    const QDate d(year, month, day);
    const QTime t(hour, minute, second, millis);
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    return QDateTime(d, t, Qt::UTC).addSecs(-offsetSeconds);
}

// The largest whole unit between two points (from <= to), counted on the UTC calendar.
QString oneUnit(const QDateTime &from, const QDateTime &to)
{
    const auto unit = [](qint64 count, QLatin1StringView name) {
        return QString::number(count) + u' ' + name + (count == 1 ? QLatin1StringView() : QLatin1StringView("s"));
    };
    qint64 years = to.date().year() - from.date().year();
    if (years > 0 && from.addYears(int(years)) > to)
        --years;
    if (years > 0)
        return unit(years, QLatin1StringView("year"));
    qint64 months = (to.date().year() - from.date().year()) * 12 + to.date().month() - from.date().month();
    if (months > 0 && from.addMonths(int(months)) > to)
        --months;
    if (months > 0)
        return unit(months, QLatin1StringView("month"));
    const qint64 seconds = from.secsTo(to);
    if (seconds >= 86400)
        return unit(seconds / 86400, QLatin1StringView("day"));
    if (seconds >= 3600)
        return unit(seconds / 3600, QLatin1StringView("hour"));
    if (seconds >= 60)
        return unit(seconds / 60, QLatin1StringView("minute"));
    return unit(seconds, QLatin1StringView("second"));
}

} // namespace

QString formatTime(double time, std::optional<double> duration)
{
    const auto start = split(time);
    if (!start)
        return {};
    if (!duration || *duration == 0)
        return timecode(*start);
    const auto end = split(time + *duration);
    if (!end)
        return {};
    return timecode(*start) + QStringLiteral(" - ") + timecode(*end);
}

QString timeAgo(const std::optional<QString> &date, const Clock &clock)
{
    if (!date)
        return {};
    const auto then = parseInternetDateTime(*date);
    if (!then)
        return {};
    const QDateTime now = clock().toUTC();
    // A date later than the clock reads as a negative age.
    const QString text = *then <= now ? oneUnit(*then, now) : u'-' + oneUnit(now, *then);
    return text + QStringLiteral(" ago");
}

} // namespace Halvane
