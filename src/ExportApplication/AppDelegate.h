#pragma once

#include "ExportApplication/ExportServices.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class ProgressWindow;

namespace Halvane {
struct Error;
class SessionStore;
} // namespace Halvane

namespace Platform {
struct DistributedNotification;
}

// The export program's life: start-up, the files the editor hands over, one upload per movie with its
// progress window, and the end on "extensionWillClose" or "userLogout". It stays running without a
// window between uploads. Main thread only.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    explicit AppDelegate(const ExportServices &services, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Makes the client, the session store and the upload list, starts error reporting and observes
    // the two notifications that end the program. Once the end has begun it does nothing.
    void applicationDidFinishLaunching();
    // Observes "extensionWillClose" and "userLogout", once: the program does so before it owns its
    // name, since a notification sent before that reaches no one.
    void observeQuitNotifications();
    // Stops the uploads still running, without an alert, and drops them from the upload list.
    void applicationWillTerminate();
    void handleExtensionWillClose(const Platform::DistributedNotification &notification);
    // The session bus has gone: no notification can end the program any more, so it ends now.
    void handleBusLost();

    // The files handed over, in order: each is logged, and each movie (extension "mov", exactly) is
    // uploaded. Without a session the first movie brings the not-signed-in alert (or, when the
    // keychain could not say who is signed in, an alert that says so) and the program ends; the files
    // after it are not logged. Files that arrive before the client is ready wait for it, at most
    // ExportServices::clientReadyLimitMs, and while the keychain has not said who is signed in, for
    // it, at most ExportServices::sessionReadLimitMs; they are handled in the order they came.
    // Every movie that is not uploaded (its upload failed, it changed while it was being uploaded, or
    // the program ended before or during it) is named in one "Error: The movie <path> was not
    // uploaded: <reason>." line.
    void application(const QList<QUrl> &urls);

    // Starts the upload of one movie; `progressWindow` is not consulted. A movie whose path no longer
    // leads to the file the upload read, as it was when it was opened (its size, its times of change,
    // its device and inode), changed meanwhile: it is refused as one that could not be read, and its
    // report of 100 is not taken for done. Its disk is asked off the main thread, at most
    // ExportServices::movieCheckLimitMs; one that does not answer by then counts as a change.
    void uploadMediaFile(const QUrl &url, ProgressWindow *progressWindow);
    // The progress window's upload ids: an id is added once and announced with a "new" message;
    // removing the last one closes the window. Removing announces nothing.
    void addUploadToProgressWindow(const QString &id, const QString &fileName);
    void removeUploadFromProgressWindow(const QString &id);

    MediaUploader *sdk() const { return m_clients.sdk.get(); }
    Halvane::SessionStore *sessionStore() const { return m_clients.sessionStore.get(); }
    UploadManager *uploadManager() const { return m_uploadManager.get(); }
    ProgressWindow *progressWindow() const { return m_progressWindow.get(); }
    const QStringList &filesUploading() const { return m_filesUploading; }

private:
    struct Sending;

    void endUploads();
    void reportFilesLeft();
    static void reportNotUploaded(const QString &path, const QString &reason);
    void receive(const QList<QUrl> &urls);
    // What files still wait for: the client's page, the keychain's answer (each until its limit).
    bool clientLoading() const;
    bool sessionReading() const;
    bool filesMustWait();
    void receiveWaitingFiles();
    void postProgress(bool isNew, const QString &id, const QString &fileName, const QVariant &progress);
    void progressed(const QString &id, const QString &displayName, double progress);
    // Whether the movie is still the file that `sending`'s upload read, answered once on the main thread.
    void whenCompared(const std::shared_ptr<Sending> &sending, std::function<void(bool unchanged)> answer);
    void uploadCompleted(const QString &id, const QString &displayName, const QString &fileId);
    void uploadFailed(const QString &id, const QString &path, const Halvane::Error &error);
    // The movie was not uploaded: `reason`, or none when it changed while it was being uploaded.
    void uploadRefused(const QString &id, const QString &path, const std::optional<QString> &reason);

    const ExportServices &m_services;
    ExportClients m_clients;
    std::unique_ptr<UploadManager> m_uploadManager;
    std::unique_ptr<ProgressWindow> m_progressWindow;
    QStringList m_filesUploading;
    bool m_terminating = false;
    bool m_observing = false;
    bool m_closingClients = false; // the uploads that fail now fail because the program ends
    bool m_waitingForClient = false;
    bool m_clientWaitOver = false; // files no longer wait for the client
    bool m_waitingForSession = false;
    bool m_sessionWaitOver = false; // files no longer wait for the keychain
    QList<QList<QUrl>> m_waitingFiles;
    QHash<QString, std::shared_ptr<Sending>> m_sentAndChecked; // by upload id: all sent, the movie being compared
};
