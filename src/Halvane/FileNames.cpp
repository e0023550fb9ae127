#include "Halvane/FileNames.h"

#include <QStringList>
#include <QUrl>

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
    // Percent-encoding keeps ordinary ids as they are and gives every other id a name of its own,
    // so "a/x" and "b/x" never share a thumbnail. An id of "." or ".." becomes "..png" or "...png".
    return QString::fromLatin1(QUrl::toPercentEncoding(fileId)) + QStringLiteral(".png");
}

} // namespace Halvane
