// The extension's half of ExportDialogController; the extension builds this source alone.
#include "WorkflowExtension/Controllers/ExportDialogController.h"

#include "Platform/Applications.h"
#include "Platform/Deployment.h"
#include "Platform/DistributedNotificationCenter.h"
#include "Platform/Log.h"

void ExportDialogController::postExportDialogNotification(const std::optional<QString> &proofId)
{
    namespace Applications = Platform::Applications;
    // The container program is identified by the suite identifier.
    const QString container = Platform::Deployment::suiteIdentifier();
    // Copied into each callback that may post; no id tells the container the upload is a new
    // proof.
    const auto post = [proofId] {
        Platform::DistributedNotificationCenter::defaultCenter().post(QStringLiteral("openExportDialog"), proofId);
    };
    // A container that was asked to end drops the request: it goes to the next one.
    Applications::afterEndingOwner(container, [container, post](const std::optional<QString> &ended) {
        // An error here means the ending container held the identifier too long, so nothing is
        // posted.
        if (ended) {
            Platform::printLine(QStringLiteral("Error opening Quorvella for Final Cut Pro: ") + *ended);
            return;
        }
        // Already running: the request is posted directly.
        if (Applications::isRunning(container)) {
            post();
            return;
        }
        const QString program = Applications::urlForApplication(container);
        // Not installed: nothing is launched or posted.
        if (program.isEmpty())
            return;
        // Posts only after a launch without error.
        Applications::openApplication(program, container, [post](const std::optional<QString> &error) {
            if (error)
                Platform::printLine(QStringLiteral("Error opening Quorvella for Final Cut Pro: ") + *error);
            else
                post();
        });
    });
}
