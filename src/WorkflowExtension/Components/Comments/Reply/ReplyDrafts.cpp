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
    if (draft.replyText.isEmpty() && draft.attachmentsToUpload.isEmpty() && !draft.replyIsPrivate)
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
    connect(send, &ReplySend::finished, this, [=, this, proofId = m_proofId] { ended(commentId, send, proofId, false); });
    connect(send, &ReplySend::failed, this, [=, this, proofId = m_proofId] { ended(commentId, send, proofId, true); });
}

void ReplyDrafts::ended(const QString &commentId, ReplySend *send, const QString &proofId, bool failed)
{
    if (m_sends.value(commentId) == send)
        m_sends.remove(commentId);
    send->deleteLater();
    const Draft sent = send->draft();
    const std::optional<Halvane::CommentEnvelope> created = send->resume().created;
    if (failed && !created) {
        // Nothing reached the service: the text and files are the user's draft again.
        if (proofId == m_proofId)
            keep(commentId, sent);
        return;
    }
    // The service holds the reply and no composer that sent it can send it on: it is listed.
    if (failed && !send->starter())
        ReplySend::list(send->panel(), commentId, *created);
    // The reply is the service's; the privacy choice stays the user's (and the files' numbering goes on).
    if (proofId == m_proofId)
        keep(commentId, {{}, {}, sent.attachmentsIndex, sent.replyIsPrivate});
}
