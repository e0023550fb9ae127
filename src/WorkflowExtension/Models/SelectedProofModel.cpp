#include "WorkflowExtension/Models/SelectedProofModel.h"

void SelectedProofModel::setProof(std::optional<Halvane::Proof> proof)
{
    // The dashboard stores the clicked proof and then its reloaded record, often equal to it.
    if (proof == m_proof)
        return;
    m_proof = std::move(proof);
    emit proofChanged();
    emit proofStored();
}

void SelectedProofModel::chooseAgain()
{
    if (m_proof)
        emit proofChosenAgain();
}

void SelectedProofModel::setProofWorkflow(std::optional<Halvane::Workflow> workflow)
{
    m_proofWorkflow = std::move(workflow);
    emit proofWorkflowChanged();
}
