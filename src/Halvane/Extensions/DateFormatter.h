#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace Halvane {

// The service's date form: "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'", POSIX locale, always UTC. The "Z" is a
// literal letter, so texts without milliseconds or with an offset do not parse.
namespace DateFormatter::iso8601Full {

std::optional<QDateTime> date(QStringView text);
QString string(const QDateTime &date);

} // namespace DateFormatter::iso8601Full

namespace DateFormatter {

// An ISO-8601 internet date-time with fractional seconds: "yyyy-MM-ddTHH:mm:ss", "." and one or
// more digits (those after the milliseconds are cut off), then "Z" or an offset "+HH:MM" / "-HH:MM".
std::optional<QDateTime> internetDateTimeWithFractionalSeconds(QStringView text);

} // namespace DateFormatter

// The form a date takes in the suite's own stored JSON: seconds (with fraction) since
// 2001-01-01 00:00:00 UTC.
namespace ReferenceDate {

inline constexpr qint64 epochOffsetSeconds = 978307200;

double secondsSinceReference(const QDateTime &date);
// nullopt when the seconds are too many for a date to hold.
std::optional<QDateTime> fromSecondsSinceReference(double seconds);

} // namespace ReferenceDate

} // namespace Halvane
