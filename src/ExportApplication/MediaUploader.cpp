#include "ExportApplication/MediaUploader.h"

#include "Halvane/Models/SessionStore.h"
#include "Halvane/Models/Upload.h"
#include "Halvane/SDKClient.h"

#include <QTimer>

namespace {

class SDKMediaUploader final : public MediaUploader
{
public:
    Halvane::SDKClient client;

    void uploadMediaFile(const Halvane::Upload &upload, const QUrl &fileURL, ProgressHandler handleProgress,
                         TextHandler completion, TextHandler cancellation) override
    {
        if (client.initialized())
            return client.uploadMediaFile(upload, fileURL, std::move(handleProgress), std::move(completion),
                                          std::move(cancellation));
        // The editor can hand a movie over while the client's page is still loading after start-up:
        // the upload waits for the page (which gets the session first), and not for ever.
        auto *waiting = new QObject(&client);
        const auto start = [this, waiting, upload, fileURL, handleProgress, completion, cancellation](bool ready) {
            waiting->deleteLater();
            if (!ready)
                return cancellation(QStringLiteral("Error: The service client did not start."));
            client.uploadMediaFile(upload, fileURL, handleProgress, completion, cancellation);
        };
        client.onInitializedChanged(waiting, [waiting, start](bool ready) {
            if (ready && !waiting->signalsBlocked()) {
                waiting->blockSignals(true);
                start(true);
            }
        });
        QTimer::singleShot(clientStartLimitMs, waiting, [waiting, start] {
            if (!waiting->signalsBlocked()) {
                waiting->blockSignals(true);
                start(false);
            }
        });
    }

    static constexpr int clientStartLimitMs = 60000;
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
    clients.sessionStore = std::make_unique<Halvane::SessionStore>(uploader->client);
    clients.sdk = std::move(uploader);
    return clients;
}
