/*
 * Builds and keeps the card view-models of one comments list and computes its two banners from the
 * selected proof and the signed-in session. A list made with its panel wires at once. One made by
 * QML gets its panel through setPanel and wires in componentComplete. wire connects proof and
 * session changes to bannersChanged and follows the panel's groups model, so view-models of
 * removed groups are dropped. The view calls card and releaseCard as card delegates are built and
 * let go, and these move each view-model's QObject parent between the card and this list.
 */
#include "WorkflowExtension/Components/Comments/List/CommentsListViewModel.h"

#include "WorkflowExtension/Components/Comments/Card/CommentViewModel.h"
#include "WorkflowExtension/Components/Comments/List/CommentGroupsModel.h"
#include "WorkflowExtension/Components/Comments/List/CommentsListRules.h"
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Components/GivenOnce.h"

#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Halvane/Models/SessionStore.h"
#include "Platform/VisibleText.h"

#include <QQmlEngine>

using namespace Halvane;

CommentsListViewModel::CommentsListViewModel(QObject *parent) : QObject(parent) {}

// Marked complete right away, so any later setPanel is refused.
CommentsListViewModel::CommentsListViewModel(CommentsPanelViewModel &panel, QObject *parent)
    : CommentsListViewModel(parent)
{
    m_panel = &panel;
    m_complete = true;
    wire();
}

CommentsListViewModel::~CommentsListViewModel()
{
    // Deletes only the view-models parented here; those owned by a living card go with that card.
    // Clearing the parent and using deleteLater keeps them alive past this destructor for cards
    // that still read them.
    for (const QPointer<CommentViewModel> &card : std::as_const(m_cards)) {
        if (card && card->parent() == this) {
            card->setParent(nullptr);
            card->deleteLater();
        }
    }
}

void CommentsListViewModel::setPanel(CommentsPanelViewModel *panel)
{
    if (!writeGivenOnce(this, m_complete, m_panel, panel, "panel"))
        return;
    // The banners read through the panel's environment, so they are announced along with the
    // panel.
    emit panelChanged();
    emit bannersChanged();
}

void CommentsListViewModel::componentComplete()
{
    m_complete = true;
    // Without a panel nothing is wired. The list stays inert, and card returns null.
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

    // A group that is no longer listed takes its card's view-model along; one whose card is still
    // built goes when the view lets the card go.
    CommentGroupsModel *groups = m_panel->groups();
    // The ids must be read here, while the rows still exist; by rowsRemoved the indexes no longer
    // hold them. Only ids with a kept view-model are collected.
    connect(groups, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this, groups](const QModelIndex &, int first, int last) {
                for (int row = first; row <= last; ++row)
                    if (const QString &id = groups->groupAt(row).mainComment.id; m_cards.contains(id))
                        m_leaving.append(id);
            });
    connect(groups, &QAbstractItemModel::rowsRemoved, this, [this, groups] {
        // A card still built (in m_shown) is left for releaseCard to settle. An id that is listed
        // again by the time the rows are removed keeps its view-model.
        const QStringList leaving = std::exchange(m_leaving, {});
        for (const QString &id : leaving)
            if (!m_shown.contains(id) && !groups->contains(id))
                dropCard(id);
    });
}

CommentViewModel *CommentsListViewModel::card(const QString &groupId, QObject *holder)
{
    if (!m_complete || !m_panel || groupId.isEmpty())
        return nullptr;
    // Recorded as shown even when the view-model already exists, so the removal handler leaves it
    // to releaseCard.
    m_shown.insert(groupId);
    QPointer<CommentViewModel> &card = m_cards[groupId];
    if (!card) {
        // Parented to the holder, or to the list when there is none. CppOwnership stops the QML
        // engine from deleting it, even though it is handed to QML.
        card = new CommentViewModel(m_panel, this, groupId, holder ? holder : this);
        QQmlEngine::setObjectOwnership(card, QQmlEngine::CppOwnership);
    } else if (holder) {
        // A kept view-model moves to the new card, so from then on the card, not the list, deletes
        // it.
        card->setParent(holder);
    }
    return card;
}

void CommentsListViewModel::releaseCard(const QString &groupId)
{
    m_shown.remove(groupId);
    const auto found = m_cards.constFind(groupId);
    if (found == m_cards.cend())
        return;
    // The QPointer is null once a card's deletion took its view-model, and then only the entry
    // goes. Taking one back reparents it to the list so it outlives the card. Otherwise only the
    // hash entry goes, and the card, as its parent, deletes it.
    CommentViewModel *card = *found;
    // Kept: the card that goes may still read it until it is deleted, so it is never deleted at once.
    if (card && card->holdsUserState() && m_panel && m_panel->groups()->contains(groupId))
        card->setParent(this);
    else
        m_cards.remove(groupId);
}

// The entry is removed even when its QPointer is already null.
void CommentsListViewModel::dropCard(const QString &groupId)
{
    // A card let go a moment ago may still read it.
    if (CommentViewModel *card = m_cards.take(groupId))
        card->deleteLater();
}

void CommentsListViewModel::setSelectedComment(const std::optional<CommentEnvelope> &comment)
{
    // Compares whole envelopes, not just ids, so a changed version of the same comment is still
    // announced.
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
    // No session means nobody is signed in, which makes both role checks false.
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
    // The text is read whether or not the banner shows; a missing message gives empty text.
    return proof ? Platform::visibleText(proof->messageToOwners.value_or(QString())) : QString();
}

QString CommentsListViewModel::editorMessage() const
{
    const std::optional<Proof> proof = selectedProof();
    return proof ? Platform::visibleText(proof->messageToEditor.value_or(QString())) : QString();
}

void CommentsListViewModel::closeOwnerMessage()
{
    // A second close emits nothing. No code sets the flag back to true, so the banner never
    // reopens.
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
