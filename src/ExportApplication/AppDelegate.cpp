#include "ExportApplication/AppDelegate.h"

#include "ExportApplication/Components/UploadProgress/ProgressWindow.h"
#include "ExportApplication/CreatePage.h"
#include "Platform/NotificationCenter.h"

#include "Halvane/Error.h"
#include "Halvane/Extensions/NSAlert.h"
#include "Halvane/Models/SessionStore.h"
#include "Halvane/Models/Upload.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/Log.h"
#include "Platform/SettingsStore.h"
#include "Platform/Workspace.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>
#include <QUuid>

#include <system_error>
#include <thread>

namespace NSAlert = Halvane::NSAlert;
using Platform::DistributedNotification;

namespace {

const QString previousProofIdKey = QStringLiteral("previousProofId");
const QString notSignedIn = QStringLiteral("You are not logged in.\n Please login first from the Final Cut Pro extension.");
const QString keychainUnreadable =
    QStringLiteral("The keychain could not be read, so it is not known whether you are logged in.\n Please try again.");

// The bridge's words for an offered file that ended early or could not be read while the page read
// it: the movie changed (it shrank, or was replaced) during its upload.
const QString unreadableOffer = QStringLiteral("The offered file could not be read");

// The notifications that end the program.
const QString quitNotifications[] = {QStringLiteral("extensionWillClose"), QStringLiteral("userLogout")};

// The one kind of file the program uploads: extension "mov", exactly.
bool isMovie(const QUrl &url)
{
    return QFileInfo(url.path()).suffix() == QLatin1String("mov");
}

void showError(const QString &informativeText)
{
    NSAlert::showAlert(QStringLiteral("Error"), informativeText, NSAlert::Style::warning, QStringLiteral("OK"),
                       std::nullopt, [] {}, false, std::nullopt);
}

// The failure as the client words it: its message ("Invalid file"), or the description of an error
// of another domain.
QString failureReason(const Halvane::Error &error)
{
    const QString message = error.userInfo.value(QStringLiteral("message")).toString();
    return error == Halvane::Error::sdkClient(message) ? message : error.description();
}

} // namespace

// One upload as its closures and the end of the program share it.
struct AppDelegate::Sending
{
    QString id;
    QString path;
    QString displayName;
    std::optional<Platform::FileIdentity> atStart; // of the file the client opened, as it was then
    bool settled = false;                          // its end has been taken: no report counts any more
};

AppDelegate::AppDelegate(const ExportServices &services, QObject *parent) : QObject(parent), m_services(services)
{
}

AppDelegate::~AppDelegate()
{
    endUploads();
}

void AppDelegate::applicationDidFinishLaunching()
{
    // Told to end before it started: nothing is started only to be stopped.
    if (m_terminating)
        return;
    Platform::printLine(QStringLiteral("Application did finish launching"));
    m_clients = m_services.makeClients();
    m_uploadManager = m_services.makeUploadManager();
    // No upload of an earlier process can still be running: its entries would ring on the dashboard for good.
    if (m_uploadManager)
        m_uploadManager->clearStaleEntries();
    if (m_services.startErrorReporting)
        m_services.startErrorReporting();
    observeQuitNotifications();
}

void AppDelegate::observeQuitNotifications()
{
    if (std::exchange(m_observing, true))
        return;
    for (const QString &name : quitNotifications)
        m_services.notifications.addObserver(this, name, [this](const DistributedNotification &notification) {
            handleExtensionWillClose(notification);
        });
}

void AppDelegate::applicationWillTerminate()
{
    m_services.notifications.removeObserver(this, quitNotifications[0]);
    endUploads();
}

void AppDelegate::endUploads()
{
    m_terminating = true;
    reportFilesLeft();
    // Sent, but not yet known to be the movie: never handed to the create page.
    for (const std::shared_ptr<Sending> &sending : std::exchange(m_sentAndChecked, {})) {
        sending->settled = true;
        removeUploadFromProgressWindow(sending->id);
        if (m_uploadManager)
            m_uploadManager->removeUpload(sending->id);
        reportNotUploaded(sending->path, QStringLiteral("Quorvella Export ended during its upload"));
    }
    // The client fails the uploads still running as it goes, and their callbacks reach the window
    // and the upload list: it goes first, while both are whole, and the list drops their entries.
    m_closingClients = true;
    ExportClients ending = std::exchange(m_clients, {});
}

void AppDelegate::handleExtensionWillClose(const DistributedNotification &)
{
    m_terminating = true;
    reportFilesLeft();
    m_services.terminate();
}

void AppDelegate::handleBusLost()
{
    Platform::printLine(QStringLiteral("Quorvella Export lost its session bus and ends."));
    handleExtensionWillClose({});
}

// The editor was told that the program took these files: none may go without a word.
void AppDelegate::reportFilesLeft()
{
    const QString reason = sessionReading() ? QStringLiteral("while it waited for the keychain to say who is signed in")
                           : clientLoading() ? QStringLiteral("while it waited for its connection to the service")
                                             : QStringLiteral("before it could start the upload");
    for (const QList<QUrl> &urls : std::exchange(m_waitingFiles, {}))
        for (const QUrl &url : urls)
            if (isMovie(url))
                reportNotUploaded(url.path(), QStringLiteral("Quorvella Export ended ") + reason);
}

void AppDelegate::reportNotUploaded(const QString &path, const QString &reason)
{
    Platform::printLine(QStringLiteral("Error: The movie %1 was not uploaded: %2").arg(path, reason)
                        + (reason.endsWith(u'.') ? QString() : QStringLiteral(".")));
}

void AppDelegate::application(const QList<QUrl> &urls)
{
    m_waitingFiles.append(urls);
    receiveWaitingFiles();
}

bool AppDelegate::clientLoading() const
{
    return !m_clientWaitOver && m_clients.sdk && !m_clients.sdk->isReady();
}

bool AppDelegate::sessionReading() const
{
    return !m_sessionWaitOver && m_clients.sessionStore && m_clients.sessionStore->isReading();
}

// The editor hands the files over as soon as the program runs; the client's page loads a moment
// later, and an upload started before it would fail at once. Whether anyone is signed in is known
// once the keychain has answered, which a locked keychain does when the user has typed its password.
bool AppDelegate::filesMustWait()
{
    const bool loading = clientLoading();
    const bool reading = sessionReading();
    if (loading && !m_waitingForClient) {
        m_waitingForClient = true;
        m_clients.sdk->onReady(this, [this] { receiveWaitingFiles(); });
        QTimer::singleShot(m_services.clientReadyLimitMs, this, [this] {
            m_clientWaitOver = true;
            receiveWaitingFiles();
        });
    }
    if (reading && !m_waitingForSession) {
        m_waitingForSession = true;
        connect(m_clients.sessionStore.get(), &Halvane::SessionStore::readingEnded, this,
                &AppDelegate::receiveWaitingFiles);
        QTimer::singleShot(m_services.sessionReadLimitMs, this, [this] {
            m_sessionWaitOver = true;
            if (!m_waitingFiles.isEmpty())
                Platform::printLine(QStringLiteral("Error: The keychain did not answer within %1 seconds")
                                        .arg(m_services.sessionReadLimitMs / 1000));
            receiveWaitingFiles();
        });
    }
    return loading || reading;
}

// Once the end has begun, files stay here to be named when the program goes.
void AppDelegate::receiveWaitingFiles()
{
    while (!m_waitingFiles.isEmpty() && !m_terminating && !filesMustWait())
        receive(m_waitingFiles.takeFirst());
}

void AppDelegate::receive(const QList<QUrl> &urls)
{
    for (qsizetype index = 0; index < urls.size(); ++index) {
        const QUrl &url = urls.at(index);
        if (m_terminating)
            return;
        m_services.systemLog(QStringLiteral("File Received: ") + url.path());

        const QVariant previousProofId = m_services.appGroupDefaults.value(previousProofIdKey);
        Platform::printLine(QStringLiteral("Previous Proof ID: ")
                            + (previousProofId.typeId() == QMetaType::QString ? previousProofId.toString()
                                                                              : QStringLiteral("nil")));

        if (!isMovie(url))
            continue;

        if (!m_clients.sessionStore || !m_clients.sessionStore->session()) {
            // A keychain that could not be asked is not one that holds no session.
            const bool unknown = m_clients.sessionStore && m_clients.sessionStore->isSessionUnknown();
            const QString reason = unknown ? QStringLiteral("because the keychain could not say who is signed in")
                                           : QStringLiteral("because nobody is signed in");
            for (qsizetype left = index; left < urls.size(); ++left)
                if (isMovie(urls.at(left)))
                    reportNotUploaded(urls.at(left).path(), QStringLiteral("Quorvella Export ended ") + reason);
            // Files handed over while the alert is up wait, and are named when the program goes.
            m_terminating = true;
            showError(unknown ? keychainUnreadable : notSignedIn);
            m_services.terminate();
            return;
        }
        uploadMediaFile(url, m_progressWindow.get());
    }
}

void AppDelegate::uploadMediaFile(const QUrl &url, ProgressWindow *)
{
    const QString path = url.path();
    const QFileInfo file(path);
    const QString displayName = file.completeBaseName();
    Halvane::Upload upload;
    upload.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    upload.filename = file.fileName();
    upload.progress = 0;
    upload.timestamp = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;

    if (!m_progressWindow) {
        m_progressWindow = std::make_unique<ProgressWindow>(upload.id, upload.filename, m_services.localNotifications);
        m_progressWindow->show();
    }
    if (m_uploadManager)
        m_uploadManager->addUpload(upload);
    addUploadToProgressWindow(upload.id, upload.filename);

    const auto sending = std::make_shared<Sending>(Sending{upload.id, path, displayName, std::nullopt, false});
    const QPointer<AppDelegate> self(this);
    // The client sends the file it opened, as many bytes as it had then: a movie still being written
    // would go up cut short, one rewritten or replaced meanwhile as neither version. Only a path that
    // still leads to that very file, unchanged, was sent as the movie.
    sending->atStart = m_clients.sdk->uploadMediaFile(
        upload, url,
        [self, sending](double progress) {
            if (!self || sending->settled)
                return;
            if (progress != 100)
                return self->progressed(sending->id, sending->displayName, progress);
            // All sent, but not done unless it is still the movie; otherwise the completion says so.
            self->whenCompared(sending, [self, sending](bool unchanged) {
                if (unchanged && !sending->settled)
                    self->progressed(sending->id, sending->displayName, 100);
            });
        },
        [self, sending](const QString &fileId) {
            if (!self)
                return;
            self->m_sentAndChecked.insert(sending->id, sending);
            self->whenCompared(sending, [self, sending, fileId](bool unchanged) {
                if (std::exchange(sending->settled, true))
                    return;
                self->m_sentAndChecked.remove(sending->id);
                if (unchanged)
                    self->uploadCompleted(sending->id, sending->displayName, fileId);
                else
                    self->uploadRefused(sending->id, sending->path, std::nullopt);
            });
        },
        [self, sending](const Halvane::Error &error) {
            sending->settled = true;
            if (self)
                self->uploadFailed(sending->id, sending->path, error);
        });
}

void AppDelegate::whenCompared(const std::shared_ptr<Sending> &sending, std::function<void(bool unchanged)> answer)
{
    using Found = std::optional<Platform::FileIdentity>;
    auto *watcher = new QFutureWatcher<Found>(this);
    const auto answered = std::make_shared<bool>(false);
    const auto settle = [watcher, answered, answer = std::move(answer)](bool unchanged) {
        if (std::exchange(*answered, true))
            return;
        watcher->deleteLater();
        answer(unchanged);
    };
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, sending, settle] {
        settle(watcher->future().resultCount() > 0 && watcher->result() == sending->atStart);
    });
    QTimer::singleShot(m_services.movieCheckLimitMs, watcher, [settle] { settle(false); });
    QPromise<Found> promise;
    watcher->setFuture(promise.future());
    // On a thread of its own, which a disk that does not answer holds alone.
    try {
        std::thread(
            [promise = std::move(promise), path = sending->path, identityOf = m_services.fileIdentity]() mutable {
                promise.start();
                promise.addResult(identityOf(path));
                promise.finish();
            })
            .detach();
    } catch (const std::system_error &) {
        // No thread to be had: the promise, dropped unkept, says that the movie could not be looked at.
    }
}

void AppDelegate::progressed(const QString &id, const QString &displayName, double progress)
{
    postProgress(false, id, displayName, progress);
    if (m_uploadManager) {
        if (progress == 100)
            m_uploadManager->removeUpload(id);
        else
            m_uploadManager->updateProgress(id, progress);
    }
}

void AppDelegate::addUploadToProgressWindow(const QString &id, const QString &fileName)
{
    if (m_filesUploading.contains(id))
        return;
    m_filesUploading.append(id);
    postProgress(true, id, fileName, 0);
}

void AppDelegate::removeUploadFromProgressWindow(const QString &id)
{
    m_filesUploading.removeAll(id);
    if (m_filesUploading.isEmpty() && m_progressWindow) {
        m_progressWindow->close();
        m_progressWindow.reset();
    }
}

void AppDelegate::postProgress(bool isNew, const QString &id, const QString &fileName, const QVariant &progress)
{
    m_services.localNotifications.post(QStringLiteral("progress"), {
                                                                       {QStringLiteral("new"), isNew},
                                                                       {QStringLiteral("id"), id},
                                                                       {QStringLiteral("fileName"), fileName},
                                                                       {QStringLiteral("progress"), progress},
                                                                   });
}

void AppDelegate::uploadCompleted(const QString &id, const QString &displayName, const QString &fileId)
{
    postProgress(false, id, displayName, 100.0);
    const QVariant previous = m_services.appGroupDefaults.value(previousProofIdKey);
    const std::optional<QString> previousProofId =
        previous.typeId() == QMetaType::QString ? std::optional(previous.toString()) : std::nullopt;
    const QUrl address = createPageAddress(fileId, previousProofId);
    m_services.appGroupDefaults.remove(previousProofIdKey);
    if (address.isValid())
        m_services.workspace.open(address);
    else
        Platform::printLine(QStringLiteral("Error: Invalid address for the uploaded file ") + fileId);
    removeUploadFromProgressWindow(id);
    if (m_uploadManager)
        m_uploadManager->removeUpload(id);
}

void AppDelegate::uploadFailed(const QString &id, const QString &path, const Halvane::Error &error)
{
    // The client's failure then only says that its page was closed.
    if (m_closingClients) {
        removeUploadFromProgressWindow(id);
        if (m_uploadManager)
            m_uploadManager->removeUpload(id);
        return reportNotUploaded(path, QStringLiteral("Quorvella Export ended during its upload"));
    }
    const QString reason = failureReason(error);
    uploadRefused(id, path, reason.contains(unreadableOffer) ? std::nullopt : std::optional(reason));
}

void AppDelegate::uploadRefused(const QString &id, const QString &path, const std::optional<QString> &reason)
{
    removeUploadFromProgressWindow(id);
    if (m_uploadManager)
        m_uploadManager->removeUpload(id);
    reportNotUploaded(path, reason.value_or(QStringLiteral("it changed or could not be read while it was being uploaded")));
    // An upload the ending program stops is no failure to tell the user about.
    if (m_terminating)
        return;
    // The name and the client's words come from outside: shown on one line, as they are printed.
    showError(reason ? QStringLiteral("Error: ") + Platform::oneLine(*reason)
                     : QStringLiteral("Error: The movie %1 changed or could not be read while it was being uploaded.")
                           .arg(Platform::oneLine(QFileInfo(path).fileName())));
}
