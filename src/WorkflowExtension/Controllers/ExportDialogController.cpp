// The container program's half of ExportDialogController.
#include "WorkflowExtension/Controllers/ExportDialogController.h"

#include "WorkflowExtension/Controllers/ContainerServices.h"
#include "WorkflowExtension/Controllers/ShareDestinationController.h"

#include "Halvane/Extensions/NSAlert.h"
#include "Platform/AccessibilityTrust.h"
#include "Platform/HostAutomation.h"
#include "Platform/Log.h"
#include "Platform/SettingsStore.h"
#include "Platform/Workspace.h"

namespace NSAlert = Halvane::NSAlert;
using Style = NSAlert::Style;
namespace ShareMenuErrors = Platform::ShareMenuErrors;

namespace {

// The exact share-menu title, ellipsis included, that both the check and the pick match.
const QString destinationItem = QStringLiteral("Quorvella") + QChar(0x2026); // "Quorvella…"
// Written by the notice's suppression checkbox into the standard defaults; true skips the notice.
const QString suppressionKey = QStringLiteral("UploadAlertSuppression");
// Stored in the app-group defaults, which the export program reads.
const QString previousProofIdKey = QStringLiteral("previousProofId");

// An error without text still reaches the alerts, shown with this fallback.
QString messageOf(const Platform::ScriptError &error)
{
    return error.message.value_or(QStringLiteral("Unknown error"));
}

// The editor's words, which may quote a file name, as an alert shows them: on one line, as printed.
QString shownMessage(const QString &message)
{
    return Platform::oneLine(message);
}

// Critical style with default buttons; the answer is ignored.
void showFailure(const QString &messageText, const QString &informativeText)
{
    NSAlert::showAlert(messageText, informativeText, Style::critical);
}

} // namespace

void ExportDialogController::openDialog(const std::optional<QString> &previousProofId, QObject *turn,
                                        std::function<void()> done) const
{
    // Without trust, the alert offers to open the accessibility settings. The flow then ends at
    // once with done(), and nothing else is checked.
    if (!m_services.trust.isProcessTrusted(true)) {
        NSAlert::showAlert(
            QStringLiteral("Accessibility Permissions Required"),
            QStringLiteral("Quorvella requires accessibility permission to open the export dialog. Please enable "
                           "this permission in System Settings > Privacy & Security > Accessibility.\n Click the + "
                           "icon to add an application, then locate and select Quorvella for Final Cut Pro."),
            Style::critical, QStringLiteral("Cancel"), QStringLiteral("Open System Preferences"), [this] {
                const QUrl settings = Platform::systemSettingsUrl(QStringLiteral("com.apple.preference.security"),
                                                                  QStringLiteral("Privacy_Accessibility"));
                // The settings are opened only when a valid URL could be built.
                if (settings.isValid())
                    m_services.workspace.open(settings);
            });
        return done();
    }
    // The guard turns null once `turn` is destroyed; each asynchronous step tests it.
    const QPointer<QObject> guard(turn);
    // The callback holds a copy of the controller, which is just a services reference, so it does
    // not depend on this object outliving the request.
    checkShareDestination(guard, [self = *this, guard, previousProofId, done = std::move(done)](bool goOn) {
        // Every step first makes sure that the program's end has not come meanwhile.
        if (!guard)
            return;
        // Short-circuit order: notice, guard, then record. The guard is tested again after the
        // modal notice because the program may end while it shows. In that case done() still
        // comes, but nothing is recorded or picked.
        if (!goOn || !self.showPreparationNotice() || !guard || !self.recordPreviousProofId(previousProofId))
            return done();
        // Only on this path is done() handed on: the pick calls it.
        self.pickShareDestination(guard, done);
    });
}

// Goes on when exactly one destination is in the share menu, or when a missing one was installed
// (whether or not the editor took it: the pick will tell) and its alerts were answered.
void ExportDialogController::checkShareDestination(const QPointer<QObject> &turn,
                                                   std::function<void(bool goOn)> then) const
{
    // The check answers asynchronously; an empty result means no error, so exactly one destination
    // exists.
    m_services.automation.checkShareMenuItem(
        destinationItem, turn, [self = *this, turn, then = std::move(then)](const Platform::ScriptResult &check) {
            if (!check)
                return then(true);
            const QString message = messageOf(*check);
            // A missing destination is installed from the bundle's file after the user agrees.
            if (message == ShareMenuErrors::noShareDestination) {
                const ShareDestinationController installer(self.m_services);
                const QString file = installer.destinationFile();
                // An empty path means the bundle holds no destination file; this is logged and the
                // flow stops.
                if (file.isEmpty()) {
                    Platform::printLine(QStringLiteral(
                        "Failed to locate Quorvella.fcpxdest in bundle to install Quorvella destination."));
                    return then(false);
                }
                // Closing the modal install alert without the button stops the flow, and so does
                // the program ending while it shows.
                if (NSAlert::showAlert(
                        QStringLiteral("Quorvella share destination not found"),
                        QStringLiteral("Quorvella will install the share destination prior to exporting your proof."),
                        Style::informational, QStringLiteral("Install"))
                        == NSAlert::Closed::unanswered
                    || !turn)
                    return then(false);
                // Goes on only when the import's own alert was answered.
                return installer.importDestination(file, true, turn, [then](NSAlert::Closed closed) {
                    then(closed == NSAlert::Closed::answered);
                });
            }
            // Several destinations get removal instructions; any other error shows the editor's
            // text on one line.
            if (message == ShareMenuErrors::multiple)
                showFailure(QStringLiteral("Multiple Quorvella share destinations were found"),
                            QStringLiteral("Please, open the Destinations window of Final Cut Pro, and delete all "
                                           "Quorvella destinations. Then, open the User Profile menu on the Quorvella "
                                           "extention and select 'Install Quorvella Share Destination'."));
            else
                showFailure(QStringLiteral("Error"), shownMessage(message));
            // Every error path ends here with then(false).
            then(false);
        });
}

bool ExportDialogController::showPreparationNotice() const
{
    // Ticked once, the notice is skipped and the flow goes on.
    if (m_services.standardDefaults.value(suppressionKey).toBool())
        return true;
    // Passes the suppression key and the same standard defaults read above, so ticking the box
    // takes effect next time.
    const NSAlert::Closed closed = NSAlert::showAlert(
        QStringLiteral("Preparing for upload"),
        QStringLiteral("The video file will shortly be prepared for proofing. We will let you know when the file is "
                       "being uploaded to Quorvella. Please don't close the project."),
        Style::informational, std::nullopt, std::nullopt, {}, true, suppressionKey,
        Platform::AlertPresenter::processPresenter(), &m_services.standardDefaults);
    // Only an answered notice lets the flow continue.
    return closed == NSAlert::Closed::answered;
}

// The export program files the upload under what is stored here: with a stale value the dialog must
// not open.
bool ExportDialogController::recordPreviousProofId(const std::optional<QString> &previousProofId) const
{
    // No id removes the key rather than writing one, so a new proof is not filed under the last
    // upload's id. Either write reporting failure ends the flow.
    const bool saved = previousProofId ? m_services.appGroupDefaults.setValue(previousProofIdKey, *previousProofId)
                                       : m_services.appGroupDefaults.remove(previousProofIdKey);
    if (!saved)
        NSAlert::showAlert(QStringLiteral("Error"),
                           QStringLiteral("The export dialog was not opened: Quorvella could not save which proof "
                                          "the upload belongs to. Please try again. If the issue persists, contact "
                                          "Quorvella support."),
                           Style::warning, QStringLiteral("OK"));
    return saved;
}

void ExportDialogController::pickShareDestination(const QPointer<QObject> &turn, std::function<void()> done) const
{
    // `done` moves into the asynchronous pick callback and runs after any failure alert.
    m_services.automation.pickShareMenuItem(destinationItem, turn, [done = std::move(done)](
                                                                       const Platform::ScriptResult &pick) {
        if (pick) {
            const QString message = messageOf(*pick);
            const QString failedToOpen = QStringLiteral("An error occurred while trying to open the export dialog");
            // Known error texts get specific guidance; unknown ones get a generic prefix plus the
            // editor's text.
            if (message == ShareMenuErrors::notExportable)
                showFailure(failedToOpen, QStringLiteral("Selected item is not exportable to Quorvella.\nPlease try "
                                                         "selecting an exportable item in Final Cut Pro."));
            else if (message == ShareMenuErrors::noShareDestinationToPick)
                showFailure(failedToOpen, QStringLiteral("Share destination not found. Please go to user profile "
                                                         "menu and select the option 'Install Quorvella share "
                                                         "destination'."));
            else
                showFailure(QStringLiteral("Error"), failedToOpen + QStringLiteral(".\n ") + shownMessage(message));
        }
        // Reached on success and failure alike.
        done();
    });
}
