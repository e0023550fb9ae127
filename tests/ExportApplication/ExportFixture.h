#pragma once

// The export program's collaborators at their edges: a scripted upload client, a session store on a
// memory keychain, a recording desktop, the app group in a temporary file, a recording upload list
// domain and a scripted alert presenter.

#include "ExportApplication/AppDelegate.h"
#include "ExportApplication/ExportServices.h"
#include "Platform/NotificationCenter.h"
#include "Halvane/SessionStoreTestSupport.h"
#include "RecordingDomain.h"

#include "Halvane/Error.h"
#include "Halvane/Models/SessionStore.h"
#include "Halvane/Models/Upload.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/IniSettingsStore.h"
#include "Platform/MemoryKeychain.h"
#include "Platform/ScriptedAlertPresenter.h"
#include "Platform/Workspace.h"

#include <QPointer>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// Records each upload it is asked for; the test plays the client's reports.
class ScriptedUploader final : public MediaUploader
{
public:
    struct Call
    {
        Halvane::Upload upload;
        QUrl url;
        ProgressHandler progress;
        TextHandler completion;
        Failure cancellation;
        std::shared_ptr<bool> settled; // completion or cancellation has run
    };

    QList<Call> calls;
    std::optional<Halvane::Error> failingAtOnce; // the call fails with it before it returns
    bool ready = true;

    // As the real client, whose page closes as it goes: every upload still running fails.
    ~ScriptedUploader() override
    {
        for (const Call &call : std::exchange(calls, {}))
            if (!*call.settled)
                call.cancellation(Halvane::Error::sdkClient(QStringLiteral("the page was closed")));
    }

    bool isReady() const override { return ready; }
    void onReady(QObject *context, std::function<void()> callback) override
    {
        readyCallbacks.append({context, std::move(callback)});
    }
    // The client's page has loaded.
    void becomeReady()
    {
        ready = true;
        for (const auto &[context, callback] : std::exchange(readyCallbacks, {}))
            if (context)
                callback();
    }

    QList<std::pair<QPointer<QObject>, std::function<void()>>> readyCallbacks;

    // As the real client, it reads the file the path leads to when it is called.
    std::optional<Platform::FileIdentity> uploadMediaFile(const Halvane::Upload &upload, const QUrl &fileURL,
                                                          ProgressHandler handleProgress, TextHandler completion,
                                                          Failure cancellation) override
    {
        if (failingAtOnce) {
            cancellation(*failingAtOnce);
            return std::nullopt;
        }
        auto settled = std::make_shared<bool>(false);
        calls.append({upload, fileURL, std::move(handleProgress),
                      [settled, completion = std::move(completion)](const QString &fileId) {
                          *settled = true;
                          completion(fileId);
                      },
                      [settled, cancellation = std::move(cancellation)](const Halvane::Error &error) {
                          *settled = true;
                          cancellation(error);
                      },
                      settled});
        return Platform::LocalFiles::identityOf(fileURL.toLocalFile());
    }
};

class RecordingDesktop final : public Platform::Workspace
{
public:
    QStringList opened; // addresses, fully encoded

    bool open(const QUrl &url) override
    {
        opened.append(url.toString(QUrl::FullyEncoded));
        return true;
    }
    void activateFileViewerSelecting(const QList<QUrl> &) override {}
};

class ExportFixture
{
public:
    explicit ExportFixture(bool signedIn = true, bool clientReady = true)
        : m_signedIn(signedIn), m_clientReady(clientReady)
    {
        Platform::AlertPresenter::setProcessPresenter(&alerts);
    }
    ~ExportFixture()
    {
        delegate.reset();
        Platform::AlertPresenter::setProcessPresenter(nullptr);
    }

    // The delegate after its start-up.
    AppDelegate &launch()
    {
        delegate = std::make_unique<AppDelegate>(services);
        delegate->applicationDidFinishLaunching();
        return *delegate;
    }

    void waitForUploadList() { delegate->uploadManager()->waitForDone(); }

    QTemporaryDir folder;
    Platform::IniSettingsStore appGroup{folder.filePath(QStringLiteral("group.ini")),
                                        Platform::IniSettingsStore::ForeignWrites::ignored};
    RecordingDesktop desktop;
    Platform::NotificationCenter localNotifications;
    Platform::ScriptedAlertPresenter alerts;
    FakeSessionClient sessionClient{true};
    // The session store's keychain; its reads are answered at once unless it is told to hold them.
    std::shared_ptr<Platform::MemoryKeychain> keychain = std::make_shared<Platform::MemoryKeychain>();
    ScriptedUploader *uploader = nullptr; // the one made at start-up
    DomainLog uploadsDomain;
    QStringList systemLog;
    int terminations = 0;
    bool errorReportingStarted = false;

    ExportServices services{
        appGroup,
        desktop,
        Platform::DistributedNotificationCenter::defaultCenter(),
        localNotifications,
        [this](const QString &line) { systemLog.append(line); },
        [this] {
            ExportClients clients;
            auto scripted = std::make_unique<ScriptedUploader>();
            uploader = scripted.get();
            uploader->ready = m_clientReady;
            clients.sdk = std::move(scripted);
            clients.sessionStore = std::make_unique<Halvane::SessionStore>(sessionClient, keychain);
            if (m_signedIn)
                clients.sessionStore->setSession(sampleSession());
            return clients;
        },
        [this] { return std::make_unique<UploadManager>(recordingOpener(uploadsDomain)); },
        [this] { errorReportingStarted = true; },
        [this] { ++terminations; },
        200,
        200,
    };
    std::unique_ptr<AppDelegate> delegate;

private:
    bool m_signedIn;
    bool m_clientReady;
};
