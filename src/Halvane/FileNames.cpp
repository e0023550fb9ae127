#include "Halvane/FileNames.h"

#include <QStringList>

namespace Halvane {

QString safeFileName(const QString &serviceName)
{
    const QStringList components = QString(serviceName).remove(QChar(u'\0')).split(u'/', Qt::SkipEmptyParts);
    const QString name = components.isEmpty() ? QString() : components.constLast();
    if (name.isEmpty() || name == u"." || name == u"..")
        return QStringLiteral("download");
    return name;
}

QString alternativeFileName(const QString &fileName, int n)
{
    // A leading point starts a hidden name, not an extension.
    const qsizetype point = fileName.lastIndexOf(u'.');
    const bool hasExtension = point > 0;
    const QString stem = hasExtension ? fileName.left(point) : fileName;
    const QString extension = hasExtension ? fileName.mid(point + 1) : QString();
    return stem + u'(' + QString::number(n) + QStringLiteral(").") + extension;
}

QString thumbnailFileName(const QString &fileId)
{
    return safeFileName(fileId + QStringLiteral(".png"));
}

} // namespace Halvane
