/*
 * Carries out desktop requests through freedesktop services: opening addresses, showing files in a
 * file manager over the session bus, and building settings-pane addresses. Showing files answers
 * asynchronously and opens a folder if the bus call fails.
 */
#include "Platform/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

namespace Platform {

bool SystemWorkspace::open(const QUrl &url)
{
    // Without the desktop's services (a headless session) the freedesktop opener still knows the browser.
    return QDesktopServices::openUrl(url)
           || QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

void SystemWorkspace::activateFileViewerSelecting(const QList<QUrl> &fileUrls)
{
    // This check also keeps fileUrls.first() below from running on an empty list.
    if (fileUrls.isEmpty())
        return;
    QStringList uris;
    for (const QUrl &url : fileUrls)
        uris.append(url.toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes the URI list and a startup id, which is left empty here.
    call << uris << QString();
    // Without a file manager that can select files, open the first file's folder instead.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(fileUrls.first().toLocalFile()).absolutePath());
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    // The watcher has no parent and deletes itself once the reply comes. The folder is captured by
    // value, so the caller's list need not outlive the call.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        if (watcher->isError())
            QDesktopServices::openUrl(folder);
        watcher->deleteLater();
    });
}

QUrl systemSettingsUrl(const QString &pane, const QString &anchor)
{
    // The pane becomes the path and the anchor the query: pane P with anchor A gives "scheme:P?A".
    return QUrl(QStringLiteral("x-apple.systempreferences:%1?%2").arg(pane, anchor));
}

} // namespace Platform
