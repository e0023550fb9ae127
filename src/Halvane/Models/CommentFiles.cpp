/*
 * Derives an attachment row's shown extension and base name from its file's name, and hashes the
 * file models by id alone. The row recomputes each part from `file` on every call, after
 * visibleFileName() has replaced the characters it hides.
 */
#include "Halvane/Models/CommentFiles.h"

#include "Halvane/FileNames.h"

#include <QHashFunctions>

namespace Halvane {

namespace {

// The name's last path component splits at its last "."; a component without one has no extension.
qsizetype extensionDot(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A point before the last "/" belongs to a folder: in "a.b/c" the point is at 1 and the slash
    // at 3, so there is no extension.
    return dot > name.lastIndexOf(u'/') ? dot : -1;
}

} // namespace

QString FileItem::id() const
{
    return file.id;
}

QString FileItem::fileExtention() const
{
    const QString name = visibleFileName(file.name.value_or(QString()));
    const qsizetype dot = extensionDot(name);
    // "clip.mov" gives "MOV", and "clip." gives an empty text because nothing follows its point.
    return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
}

QString FileItem::fileName() const
{
    const QString name = visibleFileName(file.name.value_or(QString()));
    const qsizetype dot = extensionDot(name);
    // "clip.mov" gives "clip"; a name without a point comes back whole.
    return dot < 0 ? name : name.left(dot);
}

size_t qHash(const QVFile &file, size_t seed) noexcept
{
    return ::qHash(file.id, seed);
}

size_t qHash(const AttachmentToUpload &attachment, size_t seed) noexcept
{
    return ::qHash(attachment.id, seed);
}

size_t qHash(const MentionedUser &user, size_t seed) noexcept
{
    return ::qHash(user.id, seed);
}

} // namespace Halvane
