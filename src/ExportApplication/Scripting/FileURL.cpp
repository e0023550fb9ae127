/*
 * Path arithmetic on a URL's path alone: each function reads url.path() and, through withPath,
 * returns a copy of the URL with a new path, keeping its scheme, host and the rest.
 */
#include "ExportApplication/Scripting/FileURL.h"

namespace Scripting::FileURL {

namespace {

QUrl withPath(const QUrl &url, const QString &path)
{
    QUrl result = url;
    result.setPath(path);
    return result;
}

} // namespace

QString lastPathComponent(const QUrl &url)
{
    const QString path = url.path();
    // With no slash, lastIndexOf gives -1 and mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString pathExtension(const QUrl &url)
{
    const QString name = lastPathComponent(url);
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot > 0 keeps a leading dot from counting, so ".profile" has no extension, while "b.tar.gz"
    // gives "gz".
    return dot > 0 ? name.mid(dot + 1) : QString();
}

QUrl deletingPathExtension(const QUrl &url)
{
    const QString extension = pathExtension(url);
    if (extension.isEmpty())
        return url;
    const QString path = url.path();
    // Drops the extension and its dot: "/x/movie.mov" (12 characters, extension "mov") keeps
    // left(8), "/x/movie".
    return withPath(url, path.left(path.size() - extension.size() - 1));
}

QUrl deletingLastPathComponent(const QUrl &url)
{
    QString path = url.path();
    path.truncate(path.lastIndexOf(u'/'));
    // The root takes the place of an empty path, so "/movie" gives "/".
    return withPath(url, path.isEmpty() ? QStringLiteral("/") : path);
}

QUrl appendingPathComponent(const QUrl &url, const QString &component)
{
    QString path = url.path();
    // A slash is added only when missing, so "/x/" and "/x" both give "/x/name".
    if (!path.endsWith(u'/'))
        path += u'/';
    return withPath(url, path + component);
}

QUrl appendingPathExtension(const QUrl &url, const QString &extension)
{
    return withPath(url, url.path() + u'.' + extension);
}

} // namespace Scripting::FileURL
