#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace Halvane {

// A position on the video as "HH:MM:SS.hh", or a range "HH:MM:SS.hh - HH:MM:SS.hh" when `duration`
// is present and not zero. Hundredths are cut off, not rounded; hours do not wrap at 24; every
// component keeps the sign of a negative time. Empty when a time is not finite or its whole seconds
// do not fit 64 bits.
QString formatTime(double time, std::optional<double> duration);

// Where timeAgo reads the current time; tests hand in a fixed one.
using Clock = std::function<QDateTime()>;

// The age of an ISO-8601 date-time with fractional seconds ("2024-03-05T14:07:09.042Z", or with an
// offset such as "+01:00"), in one unit: "5 minutes ago". Empty when the date is absent or does not
// parse.
QString timeAgo(const std::optional<QString> &date, const Clock &clock = &QDateTime::currentDateTimeUtc);

} // namespace Halvane
