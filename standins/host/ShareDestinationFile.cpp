#include "ShareDestinationFile.h"

#include "Halvane/Extensions/JSON.h"

#include <QFile>

std::optional<ShareDestinationFile> ShareDestinationFile::read(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The file “%1” couldn’t be opened.").arg(path);
        return std::nullopt;
    }
    auto decoded = Halvane::JSON::decoder().decode<ShareDestinationFile>(file.readAll());
    if (!decoded || decoded.value->name.isEmpty() || decoded.value->program.isEmpty()) {
        error = QStringLiteral("The file “%1” is not a share destination.").arg(path);
        return std::nullopt;
    }
    return decoded.value;
}
