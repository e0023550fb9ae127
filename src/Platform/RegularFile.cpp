#include "Platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

std::unique_ptr<QFile> openRegularFile(const QString &path, QString *error)
{
    const auto fail = [error](const QString &reason) -> std::unique_ptr<QFile> {
        if (error)
            *error = reason;
        return nullptr;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No file name was given."));

    // Without O_NONBLOCK, opening a pipe with no writer would wait for one for ever.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return fail(qt_error_string(errno));
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int cause = errno;
        ::close(descriptor);
        return fail(S_ISDIR(status.st_mode) ? QStringLiteral("It is a folder, not a file.")
                    : status.st_mode != 0   ? QStringLiteral("It is not a regular file.")
                                            : qt_error_string(cause));
    }
    // Reads of a regular file never wait anyway; clear the flag so that they behave as usual.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);

    auto file = std::make_unique<QFile>(path);
    if (!file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return fail(file->errorString());
    }
    return file;
}

} // namespace Platform
