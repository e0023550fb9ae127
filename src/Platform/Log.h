#pragma once

#include <QString>

namespace Platform {

// The suite's diagnostics: one plain line on standard output, flushed at once so that a line is
// never lost when the process ends. A line break inside `line` (from a service text) is printed
// as its escape ("\n"), so one call is always one line. Never pass a token, a key or session JSON.
void printLine(const QString &line);

} // namespace Platform
