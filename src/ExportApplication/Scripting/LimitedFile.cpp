#include "ExportApplication/Scripting/LimitedFile.h"

#include "Platform/LocalFiles.h"

#include <QFile>

namespace Scripting {

LimitedFile readLimitedFile(const QUrl &file, qint64 limit)
{
    LimitedFile result;
    const std::unique_ptr<QFile> opened = Platform::LocalFiles::openRegularFile(file.toLocalFile(), &result.error);
    if (!opened) {
        if (result.error.isEmpty())
            result.error = QStringLiteral("it cannot be opened");
        return result;
    }
    // One byte more than the limit tells a file over it, also one that grows while it is read.
    if (opened->size() <= limit)
        result.bytes = opened->read(limit + 1);
    result.overLimit = opened->size() > limit || result.bytes.size() > limit;
    if (result.overLimit)
        result.bytes.clear();
    else if (opened->error() != QFileDevice::NoError)
        result.error = opened->errorString();
    return result;
}

} // namespace Scripting
