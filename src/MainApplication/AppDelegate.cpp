#include "MainApplication/AppDelegate.h"

#include "WorkflowExtension/Controllers/ContainerServices.h"
#include "MainApplication/UpdateDownload.h"
#include "WorkflowExtension/Controllers/ExportDialogController.h"
#include "WorkflowExtension/Controllers/ShareDestinationController.h"

#include "Halvane/Extensions/NSAlert.h"
#include "Platform/AlertPresenter.h"
#include "Platform/BusLossWatch.h"
#include "Platform/Deployment.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/Log.h"
#include "Platform/Workspace.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QTimer>

namespace NSAlert = Halvane::NSAlert;
using Platform::DistributedNotification;

namespace {

using Handler = void (AppDelegate::*)(const DistributedNotification &);

// The extension's notifications, in the order they are observed.
const std::pair<QString, Handler> handledNotifications[] = {
    {QStringLiteral("openExportDialog"), &AppDelegate::handleOpenExportDialog},
    {QStringLiteral("extensionWillClose"), &AppDelegate::handleExtensionWillClose},
    {QStringLiteral("installShareDestination"), &AppDelegate::handleInstallDestination},
    {QStringLiteral("downloadUpdate"), &AppDelegate::handleDownloadUpdate},
};

} // namespace

QUrl updatePackageUrl()
{
    QUrl url = Platform::Deployment::updateHostUrl();
    url.setPath(QStringLiteral("/apple/fcp/Quorvella_for_Final_Cut_Pro.dmg"));
    return url;
}

AppDelegate::AppDelegate(const ContainerServices &services, QObject *parent) : QObject(parent), m_services(services)
{
}

void AppDelegate::applicationDidFinishLaunching()
{
    // Observers first, then the name: senders wait for the name before they post. The name comes
    // before the editor is touched, so that a request is not held up by a slow editor (it waits its
    // turn here instead), and of two copies started together only the owner imports.
    // Each handler takes its turn itself; the end is heard at once, also inside another's alert.
    for (const auto &[notification, handler] : handledNotifications)
        m_services.notifications.addObserver(
            this, notification, [this, handler](const DistributedNotification &posted) { (this->*handler)(posted); });

    QDBusConnection bus = m_services.notifications.connection();
    m_ownsName = bus.registerService(Platform::Deployment::suiteIdentifier());
    if (!m_ownsName) {
        Platform::printLine(QStringLiteral("Error: Quorvella for Final Cut Pro cannot listen on the session bus: ")
                            + (bus.isConnected() ? QStringLiteral("it is already running.") : bus.lastError().message()));
        stop(1);
        return;
    }
    connect(new Platform::BusLossWatch(bus, this), &Platform::BusLossWatch::lost, this,
            &AppDelegate::handleBusDisconnected);
    m_turns.run([this](QObject *turn, std::function<void()> done) {
        ShareDestinationController(m_services).openDestination(false, turn, std::move(done));
    });
}

void AppDelegate::applicationWillTerminate()
{
    for (const auto &handled : handledNotifications)
        m_services.notifications.removeObserver(this, handled.first);
}

void AppDelegate::handleExtensionWillClose(const DistributedNotification &)
{
    endNow();
}

void AppDelegate::handleBusDisconnected()
{
    Platform::printLine(QStringLiteral("Quorvella for Final Cut Pro lost its session bus and ends."));
    endNow();
}

void AppDelegate::endNow()
{
    // The name goes first: from now on a request must start the next container, which serves it,
    // rather than find this one, which would drop it.
    releaseName();
    stop(0);
}

void AppDelegate::releaseName()
{
    QDBusConnection bus = m_services.notifications.connection();
    if (!m_ownsName || !bus.isConnected())
        return;
    m_ownsName = false;
    // Not waited for: the bus takes it in order, before anything this program sends after it.
    bus.interface()->asyncCall(QStringLiteral("ReleaseName"), Platform::Deployment::suiteIdentifier());
}

void AppDelegate::stop(int exitCode)
{
    applicationWillTerminate();
    // The running turn goes with the queue: an alert it shows closes unanswered once the program is
    // asked to quit, and an answer it waits for reaches nothing.
    m_turns.close();
    requestQuit(exitCode);
}

void AppDelegate::requestQuit(int exitCode)
{
    if (!std::exchange(m_quitRequested, true))
        emit quitRequested(exitCode);
}

void AppDelegate::handleOpenExportDialog(const DistributedNotification &notification)
{
    m_turns.run([this, proofId = notification.object](QObject *turn, std::function<void()> done) {
        ExportDialogController(m_services).openDialog(proofId, turn, std::move(done));
    });
}

void AppDelegate::handleInstallDestination(const DistributedNotification &notification)
{
    const bool showAlert = notification.object == QStringLiteral("true");
    m_turns.run([this, showAlert](QObject *turn, std::function<void()> done) {
        ShareDestinationController(m_services).openDestination(showAlert, turn, std::move(done));
    });
}

void AppDelegate::handleDownloadUpdate(const DistributedNotification &notification)
{
    m_turns.run([this, upToDateVersion = notification.object.value_or(QStringLiteral("1.0"))](
                    QObject *, std::function<void()> done) {
        offerUpdate(upToDateVersion);
        done();
    });
}

void AppDelegate::offerUpdate(const QString &upToDateVersion)
{
    Platform::Alert offer;
    offer.messageText = QStringLiteral("Do you want to update the Quorvella plugin?");
    offer.informativeText = QStringLiteral("A new version of the Quorvella plugin is available to be downloaded.");
    offer.style = Platform::AlertStyle::informational;
    offer.buttons = {QStringLiteral("Download"), QStringLiteral("Cancel")};
    offer.defaultButton = 0;
    offer.showsSuppressionButton = true;
    offer.suppressionButtonTitle = QStringLiteral("Reveal update package in Finder");
    offer.suppressionButtonChecked = true;
    const Platform::AlertAnswer answer = Platform::AlertPresenter::processPresenter().present(offer);
    if (answer.button != 0)
        return;
    downloadFile(updatePackageUrl(), answer.suppressionChecked, upToDateVersion);
}

void AppDelegate::downloadFile(const QUrl &from, bool openInFinder, const QString & /*upToDateVersion*/)
{
    delete m_download;
    auto *download = new UpdateDownload(m_services.network, from, m_services.downloadsFolder,
                                        Platform::Deployment::updateStallLimitMs(), this);
    m_download = download;
    connect(download, &UpdateDownload::finished, this,
            [this, download, openInFinder](const std::optional<QString> &failure) {
                download->deleteLater();
                m_download = nullptr;
                downloadFinished(failure, download->destination(), openInFinder);
            });
}

void AppDelegate::downloadFinished(const std::optional<QString> &failure, const QString &destination,
                                   bool openInFinder)
{
    if (failure)
        Platform::printLine(*failure);
    QTimer::singleShot(0, this, [this, failure, destination, openInFinder] {
        m_turns.run([this, failure, destination, openInFinder](QObject *, std::function<void()> done) {
            // The line quotes the network's and the file system's words: shown as it was printed.
            if (failure)
                NSAlert::showAlert(QStringLiteral("Error"), Platform::oneLine(*failure), NSAlert::Style::warning,
                                   QStringLiteral("OK"));
            else if (openInFinder)
                m_services.workspace.activateFileViewerSelecting({QUrl::fromLocalFile(destination)});
            else
                NSAlert::showAlert(QStringLiteral("Download Complete"),
                                   QStringLiteral("Your file has been saved to the Downloads folder."),
                                   NSAlert::Style::informational, QStringLiteral("OK"));
            done();
        });
    });
}
