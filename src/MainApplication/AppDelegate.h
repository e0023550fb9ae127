#pragma once

#include "MainApplication/TurnQueue.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

struct ContainerServices;
class UpdateDownload;

namespace Platform {
struct DistributedNotification;
}

// The container program's life: the silent import at start, then the extension's notifications, one
// at a time, until "extensionWillClose".
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    explicit AppDelegate(const ContainerServices &services, QObject *parent = nullptr);

    // Imports the share destination silently, observes the notifications and then owns the program's
    // bus name, which tells senders that it listens. Ends the program when it cannot own the name,
    // without touching the editor when another copy already owns it.
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    void handleExtensionWillClose(const Platform::DistributedNotification &notification);
    void handleOpenExportDialog(const Platform::DistributedNotification &notification);
    void handleInstallDestination(const Platform::DistributedNotification &notification);
    void handleDownloadUpdate(const Platform::DistributedNotification &notification);

    // Downloads into the Downloads folder, replacing the package there once the new one is complete,
    // then reveals it (`openInFinder`) or says it is done. A newer download supersedes one that runs.
    void downloadFile(const QUrl &from, bool openInFinder, const QString &upToDateVersion);

private:
    void observe(const QString &name, void (AppDelegate::*handler)(const Platform::DistributedNotification &));
    void downloadFinished(const std::optional<QString> &failure, const QString &destination, bool openInFinder);

    const ContainerServices &m_services;
    TurnQueue m_turns;
    QPointer<UpdateDownload> m_download;
};

// Address of the update package on the deployment's download host.
QUrl updatePackageUrl();
