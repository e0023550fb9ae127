#include "MainApplication/AppDelegate.h"

#include "WorkflowExtension/Controllers/ContainerServices.h"
#include "MainApplication/UpdateDownload.h"
#include "WorkflowExtension/Controllers/ExportDialogController.h"
#include "WorkflowExtension/Controllers/ShareDestinationController.h"

#include "Halvane/Extensions/NSAlert.h"
#include "Platform/AlertPresenter.h"
#include "Platform/Deployment.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/Log.h"
#include "Platform/Workspace.h"

#include <QCoreApplication>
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
    // A second copy would answer every notification twice; it leaves the editor alone as well. The
    // name is claimed only after the observers are in place, so a copy started at the same moment
    // may pass the first test and is stopped by the second.
    QDBusConnection bus = m_services.notifications.connection();
    const QString name = Platform::Deployment::suiteIdentifier();
    const auto refuse = [&bus] {
        Platform::printLine(QStringLiteral("Error: Quorvella for Final Cut Pro cannot listen on the session bus: ")
                            + (bus.isConnected() ? QStringLiteral("it is already running.") : bus.lastError().message()));
        QCoreApplication::exit(1);
    };
    if (bus.isConnected() && bus.interface()->isServiceRegistered(name)) {
        refuse();
        return;
    }

    ShareDestinationController(m_services).openDestination(false);

    for (const auto &[notification, handler] : handledNotifications)
        observe(notification, handler);

    if (!bus.registerService(name))
        refuse();
}

void AppDelegate::applicationWillTerminate()
{
    for (const auto &handled : handledNotifications)
        m_services.notifications.removeObserver(this, handled.first);
}

void AppDelegate::observe(const QString &name, void (AppDelegate::*handler)(const DistributedNotification &))
{
    m_services.notifications.addObserver(this, name, [this, handler](const DistributedNotification &notification) {
        m_turns.run([this, handler, notification] { (this->*handler)(notification); });
    });
}

void AppDelegate::handleExtensionWillClose(const DistributedNotification &)
{
    m_turns.clear();
    QCoreApplication::quit();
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
    auto *download = new UpdateDownload(m_services.network, from, m_services.downloadsFolder, this);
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
            if (failure)
                NSAlert::showAlert(QStringLiteral("Error"), *failure, NSAlert::Style::warning, QStringLiteral("OK"));
            else if (openInFinder)
                m_services.workspace.activateFileViewerSelecting({QUrl::fromLocalFile(destination)});
            else
                NSAlert::showAlert(QStringLiteral("Download Complete"),
                                   QStringLiteral("Your file has been saved to the Downloads folder."),
                                   NSAlert::Style::informational, QStringLiteral("OK"));
        });
    });
}
