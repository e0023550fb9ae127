#pragma once

#include "Platform/LocalFiles.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace Halvane {
class SDKClient;
class SessionStore;
struct Error;
struct Upload;
} // namespace Halvane

// What the export program needs of the service client: the movie upload. SDKClient does it; tests
// script it.
class MediaUploader
{
public:
    using ProgressHandler = std::function<void(double progress)>;
    using TextHandler = std::function<void(const QString &text)>;
    using Failure = std::function<void(const Halvane::Error &error)>;

    virtual ~MediaUploader() = default;

    // Whether the client can take calls; until then a call fails at once.
    virtual bool isReady() const = 0;
    // Runs `callback` once, when the client becomes ready, while `context` lives.
    virtual void onReady(QObject *context, std::function<void()> callback) = 0;

    // Starts the upload; exactly one of `completion` (the new file's id) and `failure` runs, on the
    // main thread. Every failure, also one that stops the upload before it starts (a movie that
    // cannot be read), goes to `failure`: the client's own errors as "SDKClient" errors whose
    // message is the cause (the client's "Error: Invalid file" is the message "Invalid file").
    // Returns the identity of the file the upload reads, as it was when it was opened; none when
    // the upload fails before it begins.
    virtual std::optional<Platform::FileIdentity> uploadMediaFile(const Halvane::Upload &upload,
                                                                  const QUrl &fileURL, ProgressHandler handleProgress,
                                                                  TextHandler completion, Failure failure) = 0;
};

// The client and the session store of the process, made together at start-up; the store reads the
// session through the client, so it goes first.
struct ExportClients
{
    std::unique_ptr<MediaUploader> sdk;
    std::unique_ptr<Halvane::SessionStore> sessionStore;

    ExportClients();
    ExportClients(ExportClients &&) noexcept;
    ExportClients &operator=(ExportClients &&) noexcept;
    ~ExportClients();
};

// The real ones: an SDKClient on the service's client script and the store on the suite's keychain item.
ExportClients makeServiceClients();
