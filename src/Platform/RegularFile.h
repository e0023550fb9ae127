#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace Platform {

// The file at `path`, open for reading, when it is a regular file (a link is followed). Opening never
// waits: a named pipe, a device or a socket is opened without blocking, seen for what it is and closed
// again before a byte is read. Whatever is read later is the very file checked here, even if the
// name is pointed elsewhere meanwhile. None when the path names no regular file or cannot be opened,
// with the reason in `error` (when given).
std::unique_ptr<QFile> openRegularFile(const QString &path, QString *error = nullptr);

} // namespace Platform
