#include "Halvane/FileNames.h"

#include "Platform/VisibleText.h"

#include <QStringList>
#include <QUrl>

namespace Halvane {

namespace {

qsizetype utf8Size(QStringView text) { return text.toUtf8().size(); }

// The longest start of `text` that takes at most `maxBytes` UTF-8 bytes, whole characters only.
QString cut(const QString &text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        const qsizetype width = pair ? 2 : 1;
        const qsizetype size = utf8Size(QStringView(text).mid(end, width));
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        end += width;
    }
    return text.left(end);
}

// Controls (line breaks and tabs among them), the line and paragraph separators, and the
// explicit bidirectional formatting characters. None of these is in the surrogate range, so a
// pair is never split.
bool hidesOrReorders(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    return Platform::reordersText(c);
}

struct NameParts
{
    QString stem;
    QString extension; // with its point; empty when there is none
};

NameParts split(const QString &fileName)
{
    // A leading point starts a hidden name, not an extension.
    const qsizetype point = fileName.lastIndexOf(u'.');
    if (point <= 0)
        return {fileName, {}};
    return {fileName.left(point), fileName.mid(point)};
}

} // namespace

QString fitFileName(const QString &fileName, qsizetype maxBytes)
{
    if (utf8Size(fileName) <= maxBytes)
        return fileName;
    const NameParts parts = split(fileName);
    const qsizetype extensionBytes = utf8Size(parts.extension);
    // An extension that would leave little of the name is not one worth keeping.
    if (extensionBytes > maxBytes / 4)
        return cut(fileName, maxBytes);
    return cut(parts.stem, maxBytes - extensionBytes) + parts.extension;
}

QString visibleFileName(const QString &serviceName)
{
    QString name = serviceName;
    for (QChar &c : name)
        if (hidesOrReorders(c))
            c = u'_';
    if (name.startsWith(u'.'))
        name[0] = u'_';
    return name;
}

QString safeFileName(const QString &serviceName)
{
    const QStringList components = QString(serviceName).remove(QChar(u'\0')).split(u'/', Qt::SkipEmptyParts);
    const QString name = components.isEmpty() ? QString() : components.constLast();
    if (name.isEmpty() || name == u"." || name == u"..")
        return QStringLiteral("download");
    return fitFileName(visibleFileName(name));
}

QString alternativeFileName(const QString &fileName, int n)
{
    const NameParts parts = split(fileName);
    const QString &extension = parts.extension;
    const QString number = u'(' + QString::number(n) + u')';
    QString stem = parts.stem;
    const qsizetype room = maxFileNameBytes - utf8Size(number) - utf8Size(extension);
    if (utf8Size(stem) > room && room > 0)
        stem = cut(stem, room);
    return stem + number + extension;
}

QString thumbnailFileName(const QString &fileId)
{
    // Percent-encoding keeps ordinary ids as they are and gives every other id a name of its own,
    // so "a/x" and "b/x" never share a thumbnail. An id of "." or ".." becomes "..png" or "...png".
    return QString::fromLatin1(QUrl::toPercentEncoding(fileId)) + QStringLiteral(".png");
}

} // namespace Halvane
