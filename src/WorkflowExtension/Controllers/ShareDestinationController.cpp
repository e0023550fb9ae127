#include "WorkflowExtension/Controllers/ShareDestinationController.h"

#include "WorkflowExtension/Controllers/ContainerServices.h"

#include "Halvane/Extensions/NSAlert.h"
#include "Platform/HostAutomation.h"
#include "Platform/Log.h"

namespace NSAlert = Halvane::NSAlert;
using Style = NSAlert::Style;

void ShareDestinationController::openDestination(bool showAlert) const
{
    const QString file = destinationFile();
    if (file.isEmpty()) {
        Platform::printLine(QStringLiteral("Failed to locate Quorvella.fcpxdest in bundle."));
        return;
    }
    if (showAlert) {
        bool declined = false;
        const NSAlert::Closed closed = NSAlert::showAlert(
            QStringLiteral("Install share destination?"),
            QStringLiteral("Quorvella will install the share destination. This operation may take some time."),
            Style::informational, QStringLiteral("Install"), QStringLiteral("Cancel"), [&declined] { declined = true; });
        if (declined || closed == NSAlert::Closed::unanswered)
            return;
    }
    importDestination(file, showAlert);
}

QString ShareDestinationController::destinationFile() const
{
    return m_services.bundle.pathForResource(QStringLiteral("Quorvella"), QStringLiteral("fcpxdest"));
}

NSAlert::Closed ShareDestinationController::importDestination(const QString &filePath, bool showResultAlert) const
{
    const Platform::ScriptResult result = m_services.automation.importDestinationFile(filePath);
    if (!showResultAlert)
        return NSAlert::Closed::answered;
    if (result)
        return NSAlert::showAlert(QStringLiteral("Error installing Quorvella share destination"),
                                  QStringLiteral("Please try again. If the issue persists, contact Quorvella support."),
                                  Style::critical);
    return NSAlert::showAlert(QStringLiteral("Share destination is now installed"),
                              QStringLiteral("Quorvella was successfully added to your Final Cut Pro share destinations."),
                              Style::informational);
}
