#pragma once

#include <QString>
#include <QVariant>

// The scripting model's system-log lines, written as plain lines through the suite's logger.
namespace Scripting::SystemLog {

// "[Quorvella] INFO - " followed by `text`.
void info(const QString &text);
// "[Quorvella] ERROR in " followed by `text`.
void error(const QString &text);

// A value as the log lines show it: texts and URLs as they are, dictionaries as { key = value; },
// lists as ( a, b ), none as (null).
QString describe(const QVariant &value);

} // namespace Scripting::SystemLog
