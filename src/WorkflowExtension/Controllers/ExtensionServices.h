#pragma once

// What the extension's view-models work with outside themselves. The principal controller builds
// one from the process's real services; tests build one from fakes (tests/Support/FakeServices.h).
// View-models take it by reference and keep it; it outlives them.

#include <QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace Halvane {
class ProofService;
class SessionStore;
} // namespace Halvane

namespace Platform {
class AlertPresenter;
class DistributedNotificationCenter;
class FilePanels;
class NotificationCenter;
class SettingsStore;
class Workspace;
} // namespace Platform

namespace ProExtension {
class FCPXHost;
}

namespace Platform::ErrorReporting {
struct Options;
}

// The container program's start, as the extension asks for it (Platform::Applications).
class ApplicationLauncher
{
public:
    using Completion = std::function<void(const std::optional<QString> &error)>;
    virtual ~ApplicationLauncher() = default;
    virtual bool isRunning(const QString &bundleIdentifier) const = 0;
    // The installed program, or an empty text.
    virtual QString urlForApplication(const QString &bundleIdentifier) const = 0;
    virtual void openApplication(const QString &program, const QString &bundleIdentifier, Completion completion) = 0;
    // Once no program that this process asked to end holds `bundleIdentifier` any more; with an error
    // when it keeps it too long.
    virtual void afterEndingOwner(const QString &bundleIdentifier, Completion completion) = 0;
};

// The launcher of the running desktop.
class SystemApplicationLauncher final : public ApplicationLauncher
{
public:
    bool isRunning(const QString &bundleIdentifier) const override;
    QString urlForApplication(const QString &bundleIdentifier) const override;
    void openApplication(const QString &program, const QString &bundleIdentifier, Completion completion) override;
    void afterEndingOwner(const QString &bundleIdentifier, Completion completion) override;
};

struct ExtensionServices
{
    Halvane::ProofService &proofService;
    Halvane::SessionStore &sessionStore;
    Platform::SettingsStore &standardDefaults;
    Platform::SettingsStore &appGroupDefaults;
    Platform::Workspace &workspace;
    Platform::FilePanels &filePanels;
    Platform::AlertPresenter &alerts;
    Platform::DistributedNotificationCenter &notifications; // between the suite's programs
    Platform::NotificationCenter &localNotifications;                 // within this process
    QNetworkAccessManager &network;
    ApplicationLauncher &launcher;
    // The extension's short version text ("1.0.0" when its metadata names none).
    QString shortVersion;
    // The user's caches folder (thumbnails).
    QString cachesFolder;
    // The host proxy as it is at the moment of reading; null outside a host.
    std::function<QObject *()> hostProxy;
    // Starts the process's error reporting (Platform::ErrorReporting::start).
    std::function<void(const Platform::ErrorReporting::Options &)> startErrorReporting;

    // The host proxy read as the editor's host type; null when there is none or it is of another type.
    ProExtension::FCPXHost *host() const;
};
