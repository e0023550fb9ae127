#pragma once

#include <QString>

// Writes one line to the system log under the program's name. The line is data: it is never read as
// a format.
void writeSystemLog(const QString &line);
