#pragma once

#include "Halvane/Models/Proof.h"
#include "Halvane/Models/Workflow.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The proof selected in the proof grid and its workflow, shared by the dashboard, the comments
// panel and the comment cards while a user is signed in. Main thread only.
class SelectedProofModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the split view")
    Q_PROPERTY(bool hasProof READ hasProof NOTIFY proofChanged FINAL)
    Q_PROPERTY(QString proofId READ proofId NOTIFY proofChanged FINAL)
    Q_PROPERTY(bool hasProofWorkflow READ hasProofWorkflow NOTIFY proofWorkflowChanged FINAL)

public:
    using QObject::QObject;

    const std::optional<Halvane::Proof> &proof() const { return m_proof; }
    // Announces every store with proofStored(), the same proof again included (after proofChanged()
    // when the value changed).
    void setProof(std::optional<Halvane::Proof> proof);

    const std::optional<Halvane::Workflow> &proofWorkflow() const { return m_proofWorkflow; }
    // Announces every store.
    void setProofWorkflow(std::optional<Halvane::Workflow> workflow);

    bool hasProof() const { return m_proof.has_value(); }
    QString proofId() const { return m_proof ? m_proof->id : QString(); }
    bool hasProofWorkflow() const { return m_proofWorkflow.has_value(); }

signals:
    void proofStored();
    void proofChanged();
    void proofWorkflowChanged();

private:
    std::optional<Halvane::Proof> m_proof;
    std::optional<Halvane::Workflow> m_proofWorkflow;
};
