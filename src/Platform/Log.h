#pragma once

#include <QString>

namespace Platform {

// The suite's diagnostics: one plain line on standard output, flushed at once so that a line is
// never lost when the process ends. Never pass a token, a key or session JSON. The line is printed
// as oneLine() makes it, so one call is always one line that cannot move the cursor or rewrite what
// a terminal already shows.
void printLine(const QString &line);

// `line` as it may be printed: a line break becomes its escape ("\n", "\r", "\v", "\f", "\u0085",
// "\u2028", "\u2029"), and so does every other control character but the tab: C0 controls and
// DEL as "\x1B", C1 controls as "\u009B", and every bidirectional control (isBidiControl(),
// VisibleText.h) as "\u202E". Everything else, backslashes included, stays.
QString oneLine(const QString &line);

} // namespace Platform
