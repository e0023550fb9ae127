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

// The form a date takes in the suite's own stored JSON: seconds (with fraction) since
// 2001-01-01 00:00:00 UTC.
namespace ReferenceDate {

inline constexpr qint64 epochOffsetSeconds = 978307200;

double secondsSinceReference(const QDateTime &date);
QDateTime fromSecondsSinceReference(double seconds);

} // namespace ReferenceDate

} // namespace Halvane
