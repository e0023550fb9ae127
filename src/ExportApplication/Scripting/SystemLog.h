#pragma once

#include <QString>
#include <QVariant>

// The scripting model's system-log lines, written as plain lines through the suite's logger.
namespace Scripting::SystemLog {

// "[Quorvella] INFO - " followed by `text`. A line longer than ExportLimits::loggedLineCharacters
// keeps that many characters and ends with its length.
void info(const QString &text);
// "[Quorvella] ERROR in " followed by `text`, kept short in the same way.
void error(const QString &text);

// A value's description (its "%@" text): texts and URLs as they are, dictionaries as
// { key = value; }, lists as ( a, b ), none as (null). Whole: callers turn values into text with it.
QString describe(const QVariant &value);

// A value as log lines show it: its description, with every text, address and data in it longer than
// ExportLimits::loggedValueCharacters cut there and followed by its length, as in
// "abc… (70000 characters)".
QString logged(const QVariant &value);
QString logged(const QString &text);

} // namespace Scripting::SystemLog
