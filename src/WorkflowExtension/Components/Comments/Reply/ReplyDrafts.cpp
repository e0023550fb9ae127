#include "WorkflowExtension/Components/Comments/Reply/ReplyDrafts.h"

#include "WorkflowExtension/Components/Comments/Reply/ReplySend.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

ReplyDrafts::ReplyDrafts(SelectedProofModel *selection, QObject *parent)
    : QObject(parent), m_proofId(selection->proofId())
{
    // A reloaded copy of the same proof keeps the drafts. Sends under way go on to their end.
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
    if (sending(commentId))
        return;
    if (draft.replyText.isEmpty() && draft.attachmentsToUpload.isEmpty())
        m_drafts.remove(commentId);
    else
        m_drafts.insert(commentId, draft);
}

ReplySend *ReplyDrafts::sending(const QString &commentId) const
{
    return m_sends.value(commentId);
}

void ReplyDrafts::adopt(const QString &commentId, ReplySend *send)
{
    Q_ASSERT(!sending(commentId));
    send->setParent(this);
    m_drafts.remove(commentId);
    m_sends.insert(commentId, send);
    // Connected before any composer: the store is settled when the composers hear of the end.
    connect(send, &ReplySend::finished, this, [=, this] { ended(commentId, send, {}); });
    connect(send, &ReplySend::failed, this, [=, this, proofId = m_proofId] { ended(commentId, send, proofId); });
}

void ReplyDrafts::ended(const QString &commentId, ReplySend *send, const std::optional<QString> &failedOnProof)
{
    if (m_sends.value(commentId) == send)
        m_sends.remove(commentId);
    send->deleteLater();
    if (!failedOnProof)
        return;
    const std::optional<Halvane::CommentEnvelope> created = send->resume().created;
    if (!created) {
        // Nothing reached the service: the text and files are the user's draft again.
        if (*failedOnProof == m_proofId)
            keep(commentId, send->draft());
    } else if (!send->starter()) {
        // The service holds the reply and no composer that sent it can send it on: it is listed.
        ReplySend::list(send->panel(), commentId, *created);
    }
}
