#pragma once

#include "ExportApplication/MediaUploader.h"
#include "ExportApplication/UploadManager.h"

#include <QString>

#include <functional>
#include <memory>

namespace Platform {
class DistributedNotificationCenter;
class NotificationCenter;
class SettingsStore;
class Workspace;
} // namespace Platform

// What the export program works with outside itself: the program passes the real ones, tests their
// stand-ins. Alerts go through the process's alert presenter.
struct ExportServices
{
    Platform::SettingsStore &appGroupDefaults;
    Platform::Workspace &workspace;
    Platform::DistributedNotificationCenter &notifications;
    Platform::NotificationCenter &localNotifications;
    std::function<void(const QString &line)> systemLog;
    std::function<ExportClients()> makeClients;
    std::function<std::unique_ptr<UploadManager>()> makeUploadManager;
    std::function<void()> startErrorReporting;
    std::function<void()> terminate; // asks the program to end once control returns to its event loop
    // How long files handed over at start wait for the client to become ready.
    int clientReadyLimitMs = 30000;
    // How long files wait for the keychain to say who is signed in: a locked keychain answers once
    // the user has typed its password.
    int sessionReadLimitMs = 5 * 60 * 1000;
    // How long the end of an upload waits for the movie's disk to say whether the movie is still the
    // file that was read; a disk that has not answered by then counts as a movie that changed.
    int movieCheckLimitMs = 15000;
    // The identity of the file a path leads to now; asked off the main thread, since it waits on the disk.
    std::function<std::optional<Platform::FileIdentity>(const QString &path)> fileIdentity =
        Platform::LocalFiles::identityOf;
};
