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
    for (const auto &[notification, handler] : handledNotifications)
        observe(notification, handler);

    QDBusConnection bus = m_services.notifications.connection();
    if (!bus.registerService(Platform::Deployment::suiteIdentifier())) {
        Platform::printLine(QStringLiteral("Error: Quorvella for Final Cut Pro cannot listen on the session bus: ")
                            + (bus.isConnected() ? QStringLiteral("it is already running.") : bus.lastError().message()));
        stop(1);
        return;
    }
    connect(new Platform::BusLossWatch(bus, this), &Platform::BusLossWatch::lost, this,
            &AppDelegate::handleBusDisconnected);
    m_turns.run([this] { ShareDestinationController(m_services).openDestination(false); });
}

void AppDelegate::applicationWillTerminate()
{
    for (const auto &handled : handledNotifications)
        m_services.notifications.removeObserver(this, handled.first);
}

void AppDelegate::observe(const QString &name, void (AppDelegate::*handler)(const DistributedNotification &))
{
    m_services.notifications.addObserver(this, name, [this, handler](const DistributedNotification &notification) {
        // The end is heard at once, also inside another notification's alert.
        if (handler == &AppDelegate::handleExtensionWillClose)
            (this->*handler)(notification);
        else
            m_turns.run([this, handler, notification] { (this->*handler)(notification); });
    });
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
    stop(0);
    // An alert of the running turn must not keep the program: it would hold the name while nothing
    // listens, so the next panel's requests would find it and be lost. Quitting ends its modal loop
    // too; it comes back unanswered, and its turn stops there.
    requestQuit(0);
}

void AppDelegate::stop(int exitCode)
{
    applicationWillTerminate();
    m_turns.close([this, exitCode] { requestQuit(exitCode); });
}

void AppDelegate::requestQuit(int exitCode)
{
    if (!std::exchange(m_quitRequested, true))
        emit quitRequested(exitCode);
}

void AppDelegate::handleOpenExportDialog(const DistributedNotification &notification)
{
    ExportDialogController(m_services).openDialog(notification.object);
}

void AppDelegate::handleInstallDestination(const DistributedNotification &notification)
{
    ShareDestinationController(m_services).openDestination(notification.object == QStringLiteral("true"));
}

void AppDelegate::handleDownloadUpdate(const DistributedNotification &notification)
{
    const QString upToDateVersion = notification.object.value_or(QStringLiteral("1.0"));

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
        m_turns.run([this, failure, destination, openInFinder] {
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
        });
    });
}
