#include "WorkflowExtension/Components/Comments/List/CommentsListViewModel.h"

#include "WorkflowExtension/Components/Comments/List/CommentsListRules.h"
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"

#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Halvane/Models/SessionStore.h"

using namespace Halvane;

namespace {

std::optional<Proof> selectedProof(const CommentsPanelViewModel *panel)
{
    if (!panel || !panel->environment())
        return std::nullopt;
    return panel->environment()->selectedProofModel()->proof();
}

} // namespace

CommentsListViewModel::CommentsListViewModel(QObject *parent) : QObject(parent) {}

void CommentsListViewModel::setPanel(CommentsPanelViewModel *panel)
{
    if (m_panel || !panel || !panel->environment())
        return;
    m_panel = panel;
    Environment *environment = panel->environment();
    connect(environment->selectedProofModel(), &SelectedProofModel::proofChanged, this,
            &CommentsListViewModel::bannersChanged);
    connect(&environment->services().sessionStore, &SessionStore::sessionChanged, this,
            &CommentsListViewModel::bannersChanged);
    emit panelChanged();
    emit bannersChanged();
}

void CommentsListViewModel::setSelectedComment(const std::optional<CommentEnvelope> &comment)
{
    if (comment == m_selectedComment)
        return;
    m_selectedComment = comment;
    emit selectedCommentChanged();
}

std::optional<QString> CommentsListViewModel::signedInUserId() const
{
    if (!m_panel || !m_panel->environment())
        return std::nullopt;
    const std::optional<Session> &session = m_panel->environment()->services().sessionStore.session();
    return session ? std::optional(session->user.id) : std::nullopt;
}

bool CommentsListViewModel::showsOwnerMessage() const
{
    const std::optional<Proof> proof = selectedProof(m_panel);
    return Comments::showsSpecialMessage(m_isShowingOwnerSpecialMessage, Comments::isOwner(proof, signedInUserId()),
                                         proof ? proof->messageToOwners : std::nullopt);
}

bool CommentsListViewModel::showsEditorMessage() const
{
    const std::optional<Proof> proof = selectedProof(m_panel);
    return Comments::showsSpecialMessage(m_isShowingEditorSpecialMessage,
                                         Comments::isEditor(proof, signedInUserId()),
                                         proof ? proof->messageToEditor : std::nullopt);
}

QString CommentsListViewModel::ownerMessage() const
{
    const std::optional<Proof> proof = selectedProof(m_panel);
    return proof ? proof->messageToOwners.value_or(QString()) : QString();
}

QString CommentsListViewModel::editorMessage() const
{
    const std::optional<Proof> proof = selectedProof(m_panel);
    return proof ? proof->messageToEditor.value_or(QString()) : QString();
}

void CommentsListViewModel::closeOwnerMessage()
{
    if (!m_isShowingOwnerSpecialMessage)
        return;
    m_isShowingOwnerSpecialMessage = false;
    emit bannersChanged();
}

void CommentsListViewModel::closeEditorMessage()
{
    if (!m_isShowingEditorSpecialMessage)
        return;
    m_isShowingEditorSpecialMessage = false;
    emit bannersChanged();
}
