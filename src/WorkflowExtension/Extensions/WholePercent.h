#pragma once

#include <QtGlobal>

#include <cmath>
#include <limits>

// A percentage as the panel writes it: the whole number toward zero; 0 for a value that is not a
// number or infinite, and the nearest end of qint64 for one it cannot hold (the conversion of such
// a value would be undefined).
inline qint64 wholePercent(double percent)
{
    if (!std::isfinite(percent))
        return 0;
    const double whole = std::trunc(percent);
    constexpr double limit = 9223372036854775808.0; // 2^63: the first value past qint64's range
    if (whole >= limit)
        return std::numeric_limits<qint64>::max();
    if (whole < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(whole);
}
