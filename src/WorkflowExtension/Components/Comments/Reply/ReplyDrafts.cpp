#include "WorkflowExtension/Components/Comments/Reply/ReplyDrafts.h"

#include "WorkflowExtension/Models/SelectedProofModel.h"

ReplyDrafts::ReplyDrafts(SelectedProofModel *selection, QObject *parent)
    : QObject(parent), m_proofId(selection->proofId())
{
    // A reloaded copy of the same proof keeps the drafts.
    connect(selection, &SelectedProofModel::proofChanged, this, [this, selection] {
        if (selection->proofId() == m_proofId)
            return;
        m_proofId = selection->proofId();
        m_drafts.clear();
    });
}

std::optional<ReplyDrafts::Draft> ReplyDrafts::draft(const QString &commentId) const
{
    const auto found = m_drafts.constFind(commentId);
    if (found == m_drafts.cend())
        return std::nullopt;
    return *found;
}

void ReplyDrafts::keep(const QString &commentId, const Draft &draft)
{
    if (draft.replyText.isEmpty() && draft.attachmentsToUpload.isEmpty())
        m_drafts.remove(commentId);
    else
        m_drafts.insert(commentId, draft);
}
