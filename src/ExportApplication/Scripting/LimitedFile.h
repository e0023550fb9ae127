#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace Scripting {

// A file that the scripting model reads whole: only a regular file (never a pipe or a device), and
// never more than a limit.
struct LimitedFile
{
    QByteArray bytes;
    QString error;         // why it could not be read; empty when it was
    bool overLimit = false; // it holds more than the limit: nothing was kept

    bool read() const { return error.isEmpty() && !overLimit; }
};

LimitedFile readLimitedFile(const QUrl &file, qint64 limit);

} // namespace Scripting
