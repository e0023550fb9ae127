/*
 * Carries out a proof tile's three actions through the shared extension services and reports
 * download progress into the ProgressSink, keyed by the proof's id. The download callbacks are the
 * only writers to the sink here: 0 when the transfer starts, each reported percentage, then none
 * at 100, on completion and on failure. The page address comes from the static proofPageUrl, and
 * nothing opens when it is invalid. A new-version request checks the same upload rule the button
 * uses before it calls the replaceable export request.
 */
#include "ProofTileActions.h"

#include "WorkflowExtension/Components/UploadNewVersion.h"
#include "WorkflowExtension/Controllers/ExportDialogController.h"
#include "WorkflowExtension/Controllers/ExtensionServices.h"
#include "WorkflowExtension/Models/MainAppState.h"

#include "Halvane/Extensions/NSAlert.h"
#include "Halvane/Models/SessionStore.h"
#include "Halvane/ProofService.h"
#include "Platform/Deployment.h"
#include "Platform/Log.h"
#include "Platform/Workspace.h"

using Halvane::Proof;

ProofTileActions::ProofTileActions(const ExtensionServices &services, const MainAppState &mainAppState,
                                   ProgressSink progress, QObject *parent)
    : QObject(parent), m_services(services), m_mainAppState(mainAppState), m_progress(std::move(progress)),
      m_exportRequest(&ExportDialogController::postExportDialogNotification)
{
}

void ProofTileActions::download(const Proof &proof)
{
    // Captured by value, so the callbacks can still name the proof later without referring to
    // `proof`, which is only a reference.
    const QString proofId = proof.id;
    m_services.proofService.downloadFile(
        this, proof, [this, proofId] { m_progress(proofId, 0.0); },
        [this, proofId](double percent) {
            m_progress(proofId, percent);
            // At exactly 100 the ring is cleared before the completion callback clears it again,
            // which repeats the same none. A last report of 99.5 leaves it shown until that
            // callback runs.
            if (percent == 100)
                m_progress(proofId, std::nullopt);
        },
        [this, proofId](const QUrl &file) {
            m_progress(proofId, std::nullopt);
            Platform::printLine(QStringLiteral("Downloaded file to: ") + file.toString());
            m_services.workspace.activateFileViewerSelecting({file});
        },
        [this, proofId](const Halvane::Error &error) {
            m_progress(proofId, std::nullopt);
            // The description is flattened to one line, so the alert and the log get the same
            // text.
            const QString line = QStringLiteral("Download failed: ") + Platform::oneLine(error.description());
            Halvane::NSAlert::showAlert(QStringLiteral("Error"), line, Halvane::NSAlert::Style::warning,
                                        QStringLiteral("OK"), std::nullopt, {}, false, std::nullopt,
                                        m_services.alerts, &m_services.standardDefaults);
            Platform::printLine(line);
        });
}

// Trailing slashes are removed before "/proof/video/" is appended, so a base ending in "//" gives
// a single slash. An id "a b" becomes "a%20b". A base that is empty, or empty once its slashes are
// removed, gives an invalid QUrl.
QUrl ProofTileActions::proofPageUrl(const QUrl &webApplication, const QString &proofId)
{
    QString base = webApplication.toString();
    while (base.endsWith(u'/'))
        base.chop(1);
    const QUrl page(base + QStringLiteral("/proof/video/") + QString::fromLatin1(QUrl::toPercentEncoding(proofId)),
                    QUrl::StrictMode);
    return base.isEmpty() || !page.isValid() ? QUrl() : page;
}

void ProofTileActions::openProofPage(const Proof &proof)
{
    // An invalid address opens nothing and reports nothing.
    const QUrl page = proofPageUrl(Platform::Deployment::webApplicationUrl(), proof.id);
    if (page.isValid())
        m_services.workspace.open(page);
}

void ProofTileActions::requestNewVersion(const Proof &proof)
{
    if (uploadNewVersionEnabled(proof))
        m_exportRequest(proof.id);
}

bool ProofTileActions::uploadNewVersionEnabled(const Proof &proof) const
{
    // A user id is passed only while a session exists, so a signed-out user never passes the
    // shared rule.
    const std::optional<Halvane::Session> &session = m_services.sessionStore.session();
    return ::uploadNewVersionEnabled(m_mainAppState.isReady(), proof,
                                     session ? std::optional(session->user.id) : std::nullopt);
}
