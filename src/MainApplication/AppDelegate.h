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

    // Observes the notifications, owns the program's bus name (which tells senders that it listens),
    // then imports the share destination silently as its first turn. When another copy owns the name
    // it ends the program without touching the editor.
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // Gives up the program's bus name, stops observing, ends the running turn and asks to quit at
    // once: an alert that is open closes unanswered, an answer of the editor that is awaited reaches
    // nothing, and the turn acts on nothing more.
    void handleExtensionWillClose(const Platform::DistributedNotification &notification);
    // Each takes its turn, after those before it.
    void handleOpenExportDialog(const Platform::DistributedNotification &notification);
    void handleInstallDestination(const Platform::DistributedNotification &notification);
    void handleDownloadUpdate(const Platform::DistributedNotification &notification);

    // Downloads into the Downloads folder, replacing the package there once the new one is complete,
    // then reveals it (`openInFinder`) or says it is done. A newer download supersedes one that runs.
    void downloadFile(const QUrl &from, bool openInFinder, const QString &upToDateVersion);

signals:
    // The program should end with `exitCode`; emitted once.
    void quitRequested(int exitCode);

private slots:
    // The session bus has gone (the editor's session ended): no notification can reach the program
    // any more, "extensionWillClose" included, so it ends as on that one.
    void handleBusDisconnected();

private:
    void stop(int exitCode);
    // Ends the program from wherever it is, also inside an alert or while the editor is awaited.
    void endNow();
    void releaseName();
    void offerUpdate(const QString &upToDateVersion);
    void requestQuit(int exitCode);
    void downloadFinished(const std::optional<QString> &failure, const QString &destination, bool openInFinder);

    const ContainerServices &m_services;
    TurnQueue m_turns;
    QPointer<UpdateDownload> m_download;
    bool m_quitRequested = false;
    bool m_ownsName = false;
};

// Address of the update package on the deployment's download host.
QUrl updatePackageUrl();
