#include "WorkflowExtension/Components/Comments/List/CommentsListViewModel.h"

#include "WorkflowExtension/Components/Comments/List/CommentsListRules.h"
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Components/GivenOnce.h"

#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Halvane/Models/SessionStore.h"

using namespace Halvane;

CommentsListViewModel::CommentsListViewModel(QObject *parent) : QObject(parent) {}

CommentsListViewModel::CommentsListViewModel(CommentsPanelViewModel &panel, QObject *parent)
    : QObject(parent), m_panel(&panel), m_complete(true)
{
    wire();
}

void CommentsListViewModel::setPanel(CommentsPanelViewModel *panel)
{
    if (!writeGivenOnce(this, m_complete, m_panel, panel, "panel"))
        return;
    emit panelChanged();
    emit bannersChanged();
}

void CommentsListViewModel::componentComplete()
{
    m_complete = true;
    if (!m_panel) {
        warnMissingDependency(this, "panel");
        return;
    }
    wire();
}

void CommentsListViewModel::wire()
{
    Environment *environment = m_panel->environment();
    connect(environment->selectedProofModel(), &SelectedProofModel::proofChanged, this,
            &CommentsListViewModel::bannersChanged);
    connect(&environment->services().sessionStore, &SessionStore::sessionChanged, this,
            &CommentsListViewModel::bannersChanged);
}

void CommentsListViewModel::setSelectedComment(const std::optional<CommentEnvelope> &comment)
{
    if (comment == m_selectedComment)
        return;
    m_selectedComment = comment;
    emit selectedCommentChanged();
}

// Both read nothing until the panel is written (the view may bind to the banners first).
std::optional<Proof> CommentsListViewModel::selectedProof() const
{
    return m_panel ? m_panel->environment()->selectedProofModel()->proof() : std::nullopt;
}

std::optional<QString> CommentsListViewModel::signedInUserId() const
{
    if (!m_panel)
        return std::nullopt;
    const std::optional<Session> &session = m_panel->environment()->services().sessionStore.session();
    return session ? std::optional(session->user.id) : std::nullopt;
}

bool CommentsListViewModel::showsOwnerMessage() const
{
    const std::optional<Proof> proof = selectedProof();
    return Comments::showsSpecialMessage(m_isShowingOwnerSpecialMessage, Comments::isOwner(proof, signedInUserId()),
                                         proof ? proof->messageToOwners : std::nullopt);
}

bool CommentsListViewModel::showsEditorMessage() const
{
    const std::optional<Proof> proof = selectedProof();
    return Comments::showsSpecialMessage(m_isShowingEditorSpecialMessage,
                                         Comments::isEditor(proof, signedInUserId()),
                                         proof ? proof->messageToEditor : std::nullopt);
}

QString CommentsListViewModel::ownerMessage() const
{
    const std::optional<Proof> proof = selectedProof();
    return proof ? proof->messageToOwners.value_or(QString()) : QString();
}

QString CommentsListViewModel::editorMessage() const
{
    const std::optional<Proof> proof = selectedProof();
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
