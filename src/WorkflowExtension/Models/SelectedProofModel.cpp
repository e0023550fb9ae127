/*
 * Stores the selected proof and its workflow: the proof signals a change only when the new value
 * differs from the stored one, while the workflow signals on every store.
 */
#include "WorkflowExtension/Models/SelectedProofModel.h"

void SelectedProofModel::setProof(std::optional<Halvane::Proof> proof)
{
    if (proof != m_proof) {
        m_proof = std::move(proof);
        emit proofChanged();
    }
    // Emitted even when the value was equal, so listeners that act on each store still run.
    emit proofStored();
}

void SelectedProofModel::setProofWorkflow(std::optional<Halvane::Workflow> workflow)
{
    m_proofWorkflow = std::move(workflow);
    emit proofWorkflowChanged();
}
