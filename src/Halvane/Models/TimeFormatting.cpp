/*
 * Formats video positions as timecodes and date-times as a one-unit age. `formatTime` splits each
 * time into hours, minutes, seconds and hundredths with `split` and prints them with `timecode`.
 * `timeAgo` parses the date, reads the clock in UTC and passes the earlier and later point to
 * `oneUnit`. Any value that cannot be split or parsed gives the empty text.
 */
#include "Halvane/Models/TimeFormatting.h"

#include "Halvane/Extensions/DateFormatter.h"

#include <array>
#include <cmath>

namespace Halvane {

namespace {

// hours, minutes, seconds, hundredths; each division truncates toward zero.
std::optional<std::array<qint64, 4>> split(double seconds)
{
    // 2^63 is the first double that qint64 cannot hold, so it is excluded, while -2^63 itself
    // still converts.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(seconds) || seconds < -limit || seconds >= limit)
        return std::nullopt;
    const auto whole = qint64(seconds);
    // For example, 3725.678 gives whole 3725, and so {1, 2, 5, 67}. A negative time such as -61.5
    // gives {0, -1, -1, -50}.
    return std::array<qint64, 4>{whole / 3600, whole % 3600 / 60, whole % 60,
                                 qint64((seconds - double(whole)) * 100)};
}

QString timecode(const std::array<qint64, 4> &parts)
{
    // %02lld pads to two digits but counts a minus sign, so -1 prints as "-1", and hours above 99
    // print in full.
    return QString::asprintf("%02lld:%02lld:%02lld.%02lld", parts[0], parts[1], parts[2], parts[3]);
}

// The largest whole unit between two points (from <= to), counted on the UTC calendar.
QString oneUnit(const QDateTime &from, const QDateTime &to)
{
    const auto unit = [](qint64 count, QLatin1StringView name) {
        return QString::number(count) + u' ' + name + (count == 1 ? QLatin1StringView() : QLatin1StringView("s"));
    };
    // The calendar difference is one too many when the anniversary is not yet reached. From 12-31
    // to 01-01 of the next year, addYears(1) passes `to`, so years drops to 0.
    qint64 years = to.date().year() - from.date().year();
    if (years > 0 && from.addYears(int(years)) > to)
        --years;
    if (years > 0)
        return unit(years, QLatin1StringView("year"));
    // In that same case months is 12 - 11 = 1, but addMonths(1) lands on 01-31, so it drops to 0
    // and the 86400 seconds give "1 day".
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
    // A zero duration prints a single position rather than a range from a time to itself.
    if (!duration || *duration == 0)
        return timecode(*start);
    // The end is split on its own, so a sum beyond the 64-bit range empties the whole text, even
    // when the start fitted.
    const auto end = split(time + *duration);
    if (!end)
        return {};
    return timecode(*start) + QStringLiteral(" - ") + timecode(*end);
}

QString timeAgo(const std::optional<QString> &date, const Clock &clock)
{
    if (!date)
        return {};
    const auto then = DateFormatter::internetDateTimeWithFractionalSeconds(*date);
    if (!then)
        return {};
    const QDateTime now = clock().toUTC();
    // A date later than the clock reads as a negative age.
    const QString text = *then <= now ? oneUnit(*then, now) : u'-' + oneUnit(now, *then);
    return text + QStringLiteral(" ago");
}

} // namespace Halvane
