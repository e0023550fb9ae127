#include "ExportApplication/MediaUploader.h"

#include "Halvane/Error.h"
#include "Halvane/Models/SessionStore.h"
#include "Halvane/Models/Upload.h"
#include "Halvane/SDKClient.h"
#include "Platform/SettingsStore.h"

namespace {

class SDKMediaUploader final : public MediaUploader
{
public:
    Halvane::SDKClient client;

    bool isReady() const override { return client.initialized(); }

    void onReady(QObject *context, std::function<void()> callback) override
    {
        auto pending = std::make_shared<std::function<void()>>(std::move(callback));
        client.onInitializedChanged(context, [pending](bool initialized) {
            if (initialized && *pending)
                std::exchange(*pending, {})();
        });
    }

    std::optional<Platform::FileIdentity> uploadMediaFile(const Halvane::Upload &upload, const QUrl &fileURL,
                                                          ProgressHandler handleProgress, TextHandler completion,
                                                          Failure failure) override
    {
        // The client hands a failure on as "Error: " and its cause.
        return client.uploadMediaFile(upload, fileURL, std::move(handleProgress), std::move(completion),
                               [failure = std::move(failure)](const QString &reason) {
                                   const QString prefix = QStringLiteral("Error: ");
                                   if (failure)
                                       failure(Halvane::Error::sdkClient(
                                           reason.startsWith(prefix) ? reason.mid(prefix.size()) : reason));
                               });
    }
};

} // namespace

ExportClients::ExportClients() = default;
ExportClients::ExportClients(ExportClients &&) noexcept = default;
ExportClients &ExportClients::operator=(ExportClients &&) noexcept = default;

ExportClients::~ExportClients()
{
    // The store talks to the client until it goes.
    sessionStore.reset();
    sdk.reset();
}

ExportClients makeServiceClients()
{
    auto uploader = std::make_unique<SDKMediaUploader>();
    ExportClients clients;
    // The program's thread goes on while the keychain is asked: it keeps answering on the bus
    // while a locked keychain waits for its password.
    clients.sessionStore = std::make_unique<Halvane::SessionStore>(
        uploader->client, Halvane::SessionStore::suiteKeychain(), std::chrono::milliseconds(0),
        &Platform::appGroupSettings());
    clients.sdk = std::move(uploader);
    return clients;
}
