/*
 * Keeps one comment group's card in step with the panel's groups and the list's selection. Any
 * change of panel, list or group id goes through rebind(), which drops every earlier connection,
 * connects afresh to the groups' row changes, the selected proof and the list's selection, and
 * then re-announces every derived property. The group is a copy that refreshGroup() replaces only
 * when the listed value differs. writeBack() sends edits to the panel, whose model change comes
 * back to the card through the same row connection.
 */
#include "WorkflowExtension/Components/Comments/Card/CommentCardViewModel.h"

#include "WorkflowExtension/Components/Comments/List/CommentGroupsModel.h"
#include "WorkflowExtension/Components/Comments/Card/CommentRules.h"
#include "WorkflowExtension/Components/Comments/List/CommentsListViewModel.h"
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Components/Comments/Card/Playhead.h"

#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

using namespace Halvane;

CommentCardViewModel::CommentCardViewModel(QObject *parent) : QObject(parent) {}

void CommentCardViewModel::setPanel(CommentsPanelViewModel *panel)
{
    // The same pointer again causes no rebind, so the signals are not repeated.
    if (m_panel == panel)
        return;
    m_panel = panel;
    rebind();
}

void CommentCardViewModel::setList(CommentsListViewModel *list)
{
    if (m_list == list)
        return;
    m_list = list;
    rebind();
}

void CommentCardViewModel::setGroupId(const QString &groupId)
{
    if (m_groupId == groupId)
        return;
    m_groupId = groupId;
    rebind();
}

Environment *CommentCardViewModel::environment() const
{
    return m_panel ? m_panel->environment() : nullptr;
}

void CommentCardViewModel::rebind()
{
    // Dropping the old connections first keeps a former panel or list from still driving this
    // card.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();

    if (m_panel) {
        // Only this card's row matters; other rows' changes pass it by.
        const auto groups = m_panel->groups();
        m_connections.append(connect(groups, &QAbstractItemModel::dataChanged, this,
                                     [this, groups](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                                         // Scans the changed range for this card's group; the
                                         // first match refreshes and stops, so one change
                                         // refreshes at most once.
                                         for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                                             if (groups->groupAt(row).mainComment.id == m_groupId) {
                                                 refreshGroup();
                                                 return;
                                             }
                                         }
                                     }));
        // The proof connection needs the panel's environment; without one nothing is connected.
        if (const auto env = environment()) {
            m_connections.append(connect(env->selectedProofModel(), &SelectedProofModel::proofChanged, this,
                                         &CommentCardViewModel::canReplyChanged));
        }
    }
    if (m_list) {
        m_connections.append(connect(m_list, &CommentsListViewModel::selectedCommentChanged, this,
                                     &CommentCardViewModel::selectedChanged));
    }
    // Announces after the new connections are in place, since any binding change may alter what
    // each property reads.
    emit bindingsChanged();
    refreshGroup();
    emit canReplyChanged();
    emit selectedChanged();
}

void CommentCardViewModel::refreshGroup()
{
    // With no panel, or a group id the panel does not list, the last group stays in place rather
    // than being cleared.
    const auto listed = m_panel ? m_panel->groups()->group(m_groupId) : std::nullopt;
    if (!listed || *listed == m_group)
        return;
    m_group = *listed;
    emit groupChanged();
    // selected compares the list's selection with this group's main comment, so a new group may
    // change it.
    emit selectedChanged();
}

void CommentCardViewModel::writeBack(const CommentGroup &group)
{
    if (m_panel)
        m_panel->writeBackGroup(group);
}

QStringList CommentCardViewModel::replies() const
{
    QStringList texts;
    for (const auto &reply : m_group.replies)
        texts.append(reply.text);
    return texts;
}

bool CommentCardViewModel::selected() const
{
    // Compares the whole comment, not just its id, so any field that differs between the list's
    // copy and this card's leaves the card unselected.
    return m_list && m_list->selectedComment() && *m_list->selectedComment() == m_group.mainComment;
}

bool CommentCardViewModel::canReply() const
{
    const auto env = environment();
    return env && CommentRules::canReply(env->selectedProofModel()->proof());
}

void CommentCardViewModel::tap()
{
    if (!m_list || selected())
        return;
    m_list->setSelectedComment(m_group.mainComment);
    // The selection is read back from the list; only a comment with a media time moves the
    // playhead.
    const auto &selectedComment = m_list->selectedComment();
    if (!selectedComment || !selectedComment->mediaTime)
        return;
    if (const auto env = environment())
        Playhead::moveTo(env->services(), *selectedComment->mediaTime);
}

void CommentCardViewModel::select()
{
    // Unlike tap(), this sets the selection even when the card is already selected, and never
    // moves the playhead.
    if (m_list)
        m_list->setSelectedComment(m_group.mainComment);
}
