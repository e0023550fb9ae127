#include "Platform/Quick/LocalResourceGate.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QQmlEngine>

#include <algorithm>

namespace Platform {

namespace {

// A folder as a path prefix: its clean absolute form and, where links lead elsewhere, its target's.
void addFolder(QStringList &folders, const QString &folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return;
    for (const QString &form : {QDir::cleanPath(folder), QFileInfo(folder).canonicalFilePath()}) {
        if (form.isEmpty())
            continue;
        const QString prefix = form.endsWith(u'/') ? form : form + u'/';
        if (!folders.contains(prefix))
            folders.append(prefix);
    }
}

} // namespace

LocalResourceGate::LocalResourceGate(const QStringList &folders, QObject *parent) : QObject(parent)
{
    addFolder(m_folders, QLibraryInfo::path(QLibraryInfo::QmlImportsPath));
    for (const QString &folder : folders)
        addFolder(m_folders, folder);
}

LocalResourceGate *LocalResourceGate::install(QQmlEngine &engine, const QStringList &folders)
{
    QStringList allowed = folders;
    for (const QString &path : engine.importPathList())
        if (QDir::isAbsolutePath(path)) // not qrc: or ":/" entries
            allowed.append(path);
    auto *gate = new LocalResourceGate(allowed, &engine);
    engine.addUrlInterceptor(gate);
    return gate;
}

bool LocalResourceGate::allows(const QUrl &url) const
{
    if (!url.isLocalFile())
        return true;
    const QString path = url.toLocalFile();
    if (!QDir::isAbsolutePath(path) || !inside(QDir::cleanPath(path)))
        return false;
    // A stat, never an open: a named pipe or a device is judged without being touched. A link
    // counts as what it leads to, which must lie inside too.
    const QFileInfo file(path);
    if (!file.exists())
        return true; // its load fails on its own
    return file.isFile() && inside(file.canonicalFilePath());
}

bool LocalResourceGate::inside(const QString &path) const
{
    return std::any_of(m_folders.cbegin(), m_folders.cend(),
                       [&path](const QString &folder) { return path.startsWith(folder); });
}

QUrl LocalResourceGate::refusedUrl()
{
    return QUrl(QStringLiteral("refused:"));
}

QUrl LocalResourceGate::intercept(const QUrl &url, DataType)
{
    if (allows(url))
        return url;
    ++m_refusals;
    return refusedUrl();
}

} // namespace Platform
