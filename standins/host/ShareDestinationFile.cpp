/*
 * Reads a share-destination JSON file into its name and program. An unreadable file or a missing
 * field is reported through error.
 */
#include "ShareDestinationFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<ShareDestinationFile> ShareDestinationFile::read(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The file “%1” couldn’t be opened.").arg(path);
        return std::nullopt;
    }
    // Invalid JSON or a non-object top level gives an empty object, which then fails the name and
    // program check below.
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    ShareDestinationFile destination{json.value(QLatin1String("name")).toString(),
                                     json.value(QLatin1String("program")).toString()};
    if (destination.name.isEmpty() || destination.program.isEmpty()) {
        error = QStringLiteral("The file “%1” is not a share destination.").arg(path);
        return std::nullopt;
    }
    return destination;
}
