/*
 * Takes the selected proof from the environment and turns it into the rows, colours and upload
 * state that the QML card binds to. The object goes live in one of two ways: the environment
 * constructor wires it at once, or QML writes the environment before completion and
 * componentComplete wires it. Wiring follows the selection's proof through takeProof and
 * re-announces uploadEnabled when readiness or the session changes. Row texts and colours come
 * from the card's free functions, and an upload goes through m_exportRequest, which the default
 * constructor points at the export-dialog notification.
 */
#include "WorkflowExtension/Components/Comments/Details/ProofDetailsCardViewModel.h"

#include "WorkflowExtension/Components/Comments/Details/ProofDetailsCard.h"
#include "WorkflowExtension/Components/GivenOnce.h"
#include "WorkflowExtension/Components/UploadNewVersion.h"

#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Controllers/ExportDialogController.h"
#include "WorkflowExtension/Models/MainAppState.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Halvane/Models/SessionStore.h"

using namespace Halvane;

ProofDetailsCardViewModel::ProofDetailsCardViewModel(QObject *parent)
    : QObject(parent), m_exportRequest(&ExportDialogController::postExportDialogNotification)
{
}

ProofDetailsCardViewModel::ProofDetailsCardViewModel(Environment &environment, QObject *parent)
    : ProofDetailsCardViewModel(parent)
{
    // Marked complete so that, by setEnvironment's rule, a later write of the environment is
    // refused.
    m_environment = &environment;
    m_complete = true;
    wire();
}

void ProofDetailsCardViewModel::setEnvironment(Environment *environment)
{
    // environmentChanged is emitted only for a write that writeGivenOnce accepts.
    if (!writeGivenOnce(this, m_complete, m_environment, environment, "environment"))
        return;
    emit environmentChanged();
}

void ProofDetailsCardViewModel::componentComplete()
{
    m_complete = true;
    // Without an environment nothing is wired and m_proof stays empty, so values and valueColours
    // are empty lists and uploadEnabled is false.
    if (!m_environment) {
        warnMissingDependency(this, "environment");
        return;
    }
    wire();
}

void ProofDetailsCardViewModel::wire()
{
    // A proof change replaces the shown proof, while readiness and session changes only affect the
    // upload button, so those two go straight to uploadEnabledChanged.
    connect(m_environment->selectedProofModel(), &SelectedProofModel::proofChanged, this,
            &ProofDetailsCardViewModel::takeProof);
    connect(m_environment->mainAppState(), &MainAppState::isReadyChanged, this,
            &ProofDetailsCardViewModel::uploadEnabledChanged);
    connect(&m_environment->services().sessionStore, &SessionStore::sessionChanged, this,
            &ProofDetailsCardViewModel::uploadEnabledChanged);
    // Takes the proof that is already selected, so the card fills without waiting for the next
    // selection change.
    takeProof();
}

void ProofDetailsCardViewModel::takeProof()
{
    // The card is only shown with a proof; without one it keeps the last.
    const std::optional<Proof> &proof = m_environment->selectedProofModel()->proof();
    if (!proof)
        return;
    // uploadEnabledChanged is emitted as well, because the button's state depends on the proof's
    // status and owner.
    m_proof = proof;
    emit proofChanged();
    emit uploadEnabledChanged();
}

QStringList ProofDetailsCardViewModel::labels()
{
    return Comments::proofDetailsLabels();
}

QStringList ProofDetailsCardViewModel::values() const
{
    return m_proof ? Comments::proofDetailsValues(*m_proof) : QStringList();
}

QStringList ProofDetailsCardViewModel::valueColours() const
{
    QStringList colours;
    if (!m_proof)
        return colours;
    // One colour per label, in label order, so index 0 is the status row and index 2 is the
    // due-date row, matching values().
    for (int row = 0; row < labels().size(); ++row) {
        switch (Comments::proofDetailsValueColour(*m_proof, row)) {
        case Comments::DetailsValueColour::quorvellaGreen: colours.append(QStringLiteral("quorvellaGreen")); break;
        case Comments::DetailsValueColour::red: colours.append(QStringLiteral("red")); break;
        case Comments::DetailsValueColour::secondary: colours.append(QStringLiteral("secondary")); break;
        }
    }
    return colours;
}

bool ProofDetailsCardViewModel::uploadEnabled() const
{
    // False before wiring, or once the QPointer has cleared because the environment is gone.
    if (!m_environment || !m_proof)
        return false;
    const std::optional<Session> &session = m_environment->services().sessionStore.session();
    // The user's id is passed only while a session exists; when signed out it is nullopt.
    return uploadNewVersionEnabled(m_environment->mainAppState()->isReady(), *m_proof,
                                   session ? std::optional(session->user.id) : std::nullopt);
}

QString ProofDetailsCardViewModel::collapseToolTip() const
{
    return m_showProofDetails ? QStringLiteral("Hide proof details") : QStringLiteral("Show proof details");
}

void ProofDetailsCardViewModel::uploadNewVersion()
{
    // Re-checks the enabled state because QML may call this even while the button shows as
    // disabled. An empty request function does nothing.
    if (uploadEnabled() && m_exportRequest)
        m_exportRequest(m_proof->id);
}

void ProofDetailsCardViewModel::toggleProofDetails()
{
    // collapseToolTip changes with this flag, through the same showProofDetailsChanged signal.
    m_showProofDetails = !m_showProofDetails;
    emit showProofDetailsChanged();
}
