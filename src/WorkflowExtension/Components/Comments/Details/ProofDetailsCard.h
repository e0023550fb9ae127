#pragma once

#include "Halvane/Models/Proof.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

namespace Comments {

// The details card's row labels, in order.
QStringList proofDetailsLabels();

// The row values: status name, comment count, due date (long date and short time in `locale`,
// in `zone`) or "No due date", file extension in capitals.
QStringList proofDetailsValues(const Halvane::Proof &proof, const QLocale &locale = QLocale(),
                               const QTimeZone &zone = QTimeZone::systemTimeZone());

// The due date as the card writes it.
QString dueDateText(const QDateTime &dueDate, const QLocale &locale, const QTimeZone &zone);

// Which colour a row's value takes.
enum class DetailsValueColour { quorvellaGreen, red, secondary };

// Status in green while in proofing (10 or 30); else the due date in red while overdue, whatever
// its text; else secondary.
DetailsValueColour proofDetailsValueColour(const Halvane::Proof &proof, int row);

} // namespace Comments
