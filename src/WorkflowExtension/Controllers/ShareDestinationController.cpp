/*
 * Installs the share destination in two stages. openDestination finds the bundled file and, with
 * alerts on, asks for consent. importDestination then has the editor's automation import the file
 * and, with alerts on, reports the outcome. Every early exit in openDestination calls done at
 * once; after the import, done is called from the automation's callback.
 */
#include "WorkflowExtension/Controllers/ShareDestinationController.h"

#include "WorkflowExtension/Controllers/ContainerServices.h"

#include "Halvane/Extensions/NSAlert.h"
#include "Platform/HostAutomation.h"
#include "Platform/Log.h"

#include <QPointer>

namespace NSAlert = Halvane::NSAlert;
using Style = NSAlert::Style;

void ShareDestinationController::openDestination(bool showAlert, QObject *turn, std::function<void()> done) const
{
    // showAlert returns only once its alert has closed, so turn may be destroyed by then; the
    // guard shows whether it still exists.
    const QPointer<QObject> guard(turn);
    const QString file = destinationFile();
    // A missing file is logged and finishes at once, without any alert.
    if (file.isEmpty()) {
        Platform::printLine(QStringLiteral("Failed to locate Quorvella.fcpxdest in bundle."));
        return done();
    }
    if (showAlert) {
        // Set by the callback given after the second button.
        bool declined = false;
        const NSAlert::Closed closed = NSAlert::showAlert(
            QStringLiteral("Install share destination?"),
            QStringLiteral("Quorvella will install the share destination. This operation may take some time."),
            Style::informational, QStringLiteral("Install"), QStringLiteral("Cancel"), [&declined] { declined = true; });
        // Stops before importing if the user declined, if the alert closed without an answer, or
        // if turn is gone.
        if (declined || closed == NSAlert::Closed::unanswered || !guard)
            return done();
    }
    // The guard is passed on as turn, and the Closed value of the result alert is dropped here
    // because openDestination's done takes none.
    importDestination(file, showAlert, guard, [done = std::move(done)](NSAlert::Closed) { done(); });
}

QString ShareDestinationController::destinationFile() const
{
    return m_services.bundle.pathForResource(QStringLiteral("Quorvella"), QStringLiteral("fcpxdest"));
}

void ShareDestinationController::importDestination(const QString &filePath, bool showResultAlert, QObject *turn,
                                                   std::function<void(NSAlert::Closed closed)> done) const
{
    m_services.automation.importDestinationFile(
        filePath, turn, [showResultAlert, done = std::move(done)](const Platform::ScriptResult &result) {
            // Without alerts, the callback reports answered whatever the script result.
            if (!showResultAlert)
                return done(NSAlert::Closed::answered);
            // A result that tests true takes the error branch; the Closed value of the alert goes
            // on to done.
            if (result)
                return done(NSAlert::showAlert(
                    QStringLiteral("Error installing Quorvella share destination"),
                    QStringLiteral("Please try again. If the issue persists, contact Quorvella support."),
                    Style::critical));
            done(NSAlert::showAlert(
                QStringLiteral("Share destination is now installed"),
                QStringLiteral("Quorvella was successfully added to your Final Cut Pro share destinations."),
                Style::informational));
        });
}
