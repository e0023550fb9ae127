/*
 * Drives one comment's card. It keeps a copy of the comment's group from the panel's groups and
 * tracks the selection, the Done mark and the selected pin and range end. It owns the reply rows
 * and, while replies are allowed, a reply composer. Dependencies arrive whole from the constructor
 * or one by one from QML; wire() connects once panel, list and a non-empty group id are all set,
 * and until then most getters return neutral values. The Done mark is shown at once and reconciled
 * through a pending-mark counter with the proof service's answer, which also goes back to the
 * panel.
 */
#include "WorkflowExtension/Components/Comments/Card/CommentViewModel.h"

#include "WorkflowExtension/Components/Comments/Card/CommentRules.h"
#include "WorkflowExtension/Components/Comments/Card/Playhead.h"
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Components/GivenOnce.h"
#include "WorkflowExtension/Components/Comments/List/CommentGroupsModel.h"
#include "WorkflowExtension/Components/Comments/List/CommentsListViewModel.h"
#include "WorkflowExtension/Components/Comments/Reply/ReplyCommentViewModel.h"
#include "WorkflowExtension/Components/Comments/Reply/ReplyViewModel.h"

#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Halvane/Models/SessionStore.h"
#include "Halvane/Models/TimeFormatting.h"
#include "Halvane/ProofService.h"
#include "Platform/Log.h"

#include <QQmlEngine>

using namespace Halvane;

// The reply rows model is made in both constructors, so it exists before any wiring.
CommentViewModel::CommentViewModel(QObject *parent)
    : AttachmentsHost(parent), m_replyRows(new ReplyRowsModel(*this, this))
{
}

CommentViewModel::CommentViewModel(CommentsPanelViewModel *panel, CommentsListViewModel *list, const QString &groupId,
                                   QObject *parent)
    : AttachmentsHost(parent), m_panel(panel), m_list(list), m_groupId(groupId),
      m_replyRows(new ReplyRowsModel(*this, this))
{
    componentComplete();
}

CommentViewModel::~CommentViewModel() = default;

void CommentViewModel::componentComplete()
{
    m_complete = true;
    wire();
    // Only the first missing dependency is named, in the order panel, list, group id.
    if (!m_panel)
        warnMissingDependency(this, "panel");
    else if (!m_list)
        warnMissingDependency(this, "list");
    else if (m_groupId.isEmpty())
        warnMissingDependency(this, "groupId");
}

void CommentViewModel::wire()
{
    // An empty group id counts as missing, so the card wires only once all three are given.
    if (m_wired || !m_panel || !m_list || m_groupId.isEmpty())
        return;
    // The environment is taken from the panel once, here; canReply, doneDisabled and moveTo read
    // it only when m_wired is set.
    m_environment = m_panel->environment();
    m_wired = true;

    // Only this card's row matters; other rows' changes pass it by.
    const auto groups = m_panel->groups();
    connect(groups, &QAbstractItemModel::dataChanged, this,
            [this, groups](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                    // Scans the changed range for this card's group; the first match refreshes and
                    // stops.
                    if (const CommentGroup &listed = groups->groupAt(row); listed.mainComment.id == m_groupId) {
                        refreshGroup(listed);
                        return;
                    }
                }
            });
    connect(m_list, &CommentsListViewModel::selectedCommentChanged, this, &CommentViewModel::selectedChanged);
    const auto selectedProof = m_environment->selectedProofModel();
    // A composer that stops being allowed goes after its view: the view goes with the announcement
    // (or with its card when the list is torn down), the model a turn later, and only its going is
    // announced, so that no binding of a view still standing reads a composer that is no more.
    connect(selectedProof, &SelectedProofModel::proofChanged, this, [this] {
        emit canReplyChanged();
        if (!m_composer || canReply())
            return;
        ReplyCommentViewModel *gone = std::exchange(m_composer, nullptr);
        connect(gone, &QObject::destroyed, this, &CommentViewModel::composerChanged);
        gone->deleteLater();
    });
    connect(selectedProof, &SelectedProofModel::proofChanged, this, &CommentViewModel::doneDisabledChanged);
    connect(selectedProof, &SelectedProofModel::proofWorkflowChanged, this, &CommentViewModel::doneDisabledChanged);
    // doneDisabled decides owner and editor from the session, so a session change re-announces it.
    connect(&m_environment->services().sessionStore, &SessionStore::sessionChanged, this,
            &CommentViewModel::doneDisabledChanged);

    // Takes the group as listed now, if it is listed, rather than waiting for a row change.
    if (const auto listed = groups->group(m_groupId))
        refreshGroup(*listed);
    emit canReplyChanged();
    emit selectedChanged();
    emit doneDisabledChanged();
}

void CommentViewModel::setPanel(CommentsPanelViewModel *panel)
{
    if (writeGivenOnce(this, m_complete || m_wired, m_panel, panel, "panel")) {
        emit bindingsChanged();
        wire();
    }
}

void CommentViewModel::setList(CommentsListViewModel *list)
{
    if (writeGivenOnce(this, m_complete || m_wired, m_list, list, "list")) {
        emit bindingsChanged();
        wire();
    }
}

void CommentViewModel::setGroupId(const QString &groupId)
{
    if (writeGivenOnce(this, m_complete || m_wired, m_groupId, groupId, "groupId")) {
        emit bindingsChanged();
        wire();
    }
}

ReplyCommentViewModel *CommentViewModel::composer()
{
    // Made lazily, and only while replies are allowed; before wiring canReply is false, so no
    // composer is made. C++ ownership keeps the QML engine from deleting it; it goes only through
    // the proof handler in wire().
    if (!m_composer && canReply()) {
        m_composer = new ReplyCommentViewModel(this, this);
        QQmlEngine::setObjectOwnership(m_composer, QQmlEngine::CppOwnership);
    }
    return m_composer;
}

bool CommentViewModel::holdsUserState() const
{
    // Counts any state the user made here: a pin other than the first, the range end shown, a mark
    // awaiting an answer, an open sheet or download, a shown mark that differs from the record, a
    // composer that is showing, replying or holding text or attachments, or state in the reply
    // rows.
    if (m_selectedPinIndex != 0 || !m_isRangeStart || m_pendingMarks > 0 || showAttachmentsSheet()
        || isDownloadingAttachments() || (m_stateTaken && m_commentState != comment().state))
        return true;
    if (m_composer
        && (m_composer->showReply() || m_composer->isReplying() || !m_composer->replyText().isEmpty()
            || !m_composer->attachmentsToUpload().isEmpty()))
        return true;
    return m_replyRows->holdsUserState();
}

Environment *CommentViewModel::environment() const
{
    return m_panel ? m_panel->environment() : nullptr;
}

void CommentViewModel::refreshGroup(const CommentGroup &listed)
{
    // An equal group changes nothing, so no signals repeat.
    if (listed == m_group)
        return;
    const CommentState recorded = m_group.mainComment.state;
    m_group = listed;
    // The mark shown starts from the comment as first seen. Later it follows the record only while
    // it showed the record and has no answer of its own to wait for: an answer to a mark made on
    // an earlier card of the group.
    if (!m_stateTaken) {
        m_stateTaken = true;
        setCommentState(comment().state);
    } else if (m_pendingMarks == 0 && m_commentState == recorded) {
        setCommentState(comment().state);
    }
    emit groupChanged();
    emit pinChanged();
    emit selectedChanged();
}

void CommentViewModel::writeBack(const CommentGroup &group)
{
    if (m_panel)
        m_panel->writeBackGroup(group);
}

bool CommentViewModel::selected() const
{
    // Always false before wiring, whatever the list holds.
    return m_wired && m_list && m_list->selectedComment() && *m_list->selectedComment() == m_group.mainComment;
}

bool CommentViewModel::canReply() const
{
    return m_wired && CommentRules::canReply(m_environment->selectedProofModel()->proof());
}

void CommentViewModel::tap()
{
    if (!m_wired || !m_list || selected())
        return;
    m_list->setSelectedComment(m_group.mainComment);
    const auto &selectedComment = m_list->selectedComment();
    if (!selectedComment || !selectedComment->mediaTime)
        return;
    Playhead::moveTo(m_environment->services(), *selectedComment->mediaTime);
}

void CommentViewModel::select()
{
    if (m_wired && m_list)
        m_list->setSelectedComment(m_group.mainComment);
}

QString CommentViewModel::pinTimeText() const
{
    return CommentRules::pinTimeText(comment().pins, m_selectedPinIndex);
}

QString CommentViewModel::ageText() const
{
    return timeAgo(comment().createdDate);
}

bool CommentViewModel::doneDisabled() const
{
    // Before wiring, the box is enabled.
    if (!m_wired)
        return false;
    const auto selectedProof = m_environment->selectedProofModel();
    std::optional<QString> userId;
    // Without a session, userId stays empty, so the user is neither owner nor editor.
    if (const auto &session = m_environment->services().sessionStore.session())
        userId = session->user.id;
    return CommentRules::disableDoneCheckbox(selectedProof->proof(), selectedProof->proofWorkflow().has_value(),
                                             userId);
}

QString CommentViewModel::attachmentsLabel() const
{
    return CommentRules::attachmentsLabel(attachmentCount());
}

int CommentViewModel::attachmentsLabelWidth() const
{
    return CommentRules::attachmentsLabelWidth(attachmentCount());
}

int CommentViewModel::attachmentsSheetWidth() const
{
    return CommentRules::attachmentsSheetWidth(attachmentCount());
}

bool CommentViewModel::showsPinsRow() const
{
    return CommentRules::showsPinsRow(int(comment().pins.size()));
}

QString CommentViewModel::pinCounterText() const
{
    return CommentRules::pinCounterText(m_selectedPinIndex, int(comment().pins.size()));
}

bool CommentViewModel::showsRangePair() const
{
    return CommentRules::showsRangePair(comment().pins, m_selectedPinIndex);
}

void CommentViewModel::setDone(bool isOn)
{
    // The shown mark is passed as the previous state: a failure restores it, and an unmark asks
    // the service to clear it.
    handleToggleChange(isOn, CommentState::done, m_commentState);
}

void CommentViewModel::handleToggleChange(bool isOn, CommentState newState, CommentState prevState)
{
    // The mark shows at once, before any answer; an unwired card only changes what it shows.
    setCommentState(isOn ? newState : CommentState::unmarked);
    if (!m_wired || !m_panel)
        return;
    auto &service = m_environment->services().proofService;
    const QString commentId = comment().id;
    // Each request raises the counter, and each answer lowers it if the card still exists;
    // refreshGroup lets the record move the mark only while the counter is zero.
    ++m_pendingMarks;
    // The answer belongs to the panel: it lands in the group also when the card has gone meanwhile
    // (its group left the list, the list was made again).
    CommentsPanelViewModel *panel = m_panel;
    // The QPointer turns null if the card is deleted, so late callbacks then update only the
    // panel.
    const QPointer<CommentViewModel> card(this);
    // A failed mark or unmark puts the card's mark back.
    const auto failed = [card, prevState](const QString &what) {
        // Builds one failure handler per request, each with its own message prefix.
        return [card, prevState, what](const Error &error) {
            Platform::printLine(what + error.description());
            if (card) {
                --card->m_pendingMarks;
                card->setCommentState(prevState);
            }
        };
    };
    if (isOn) {
        service.markCommentAs(
            panel, commentId, newState,
            [panel, card, commentId, newState](CommentState reported) {
                if (card) {
                    --card->m_pendingMarks;
                    // A success that reports a different state from the one asked for shows the
                    // reported state; an equal answer is already shown.
                    if (reported != newState)
                        card->setCommentState(reported);
                }
                panel->writeBackCommentState(commentId, reported);
            },
            failed(QStringLiteral("Error marking comment: ")));
    } else {
        service.unmarkCommentAs(
            panel, commentId, prevState,
            [panel, card, commentId](CommentState reported) {
                // The mark shown follows the service's answer even when it equals the state being
                // cleared, so the check box and the record never disagree.
                if (card) {
                    --card->m_pendingMarks;
                    card->setCommentState(reported);
                }
                panel->writeBackCommentState(commentId, reported);
            },
            failed(QStringLiteral("Error unmarking comment: ")));
    }
}

void CommentViewModel::setCommentState(CommentState state)
{
    // An unchanged state emits nothing.
    if (m_commentState == state)
        return;
    m_commentState = state;
    emit commentStateChanged();
}

void CommentViewModel::previousPin()
{
    // No pin before the first, so the index never goes below 0.
    if (m_selectedPinIndex <= 0)
        return;
    setSelectedPinIndex(m_selectedPinIndex - 1);
    // Pin moves also select the card, without the move to the comment's media time that tap()
    // makes.
    select();
}

void CommentViewModel::nextPin()
{
    // Stops at the last pin; with one pin or none, nothing moves.
    if (m_selectedPinIndex + 1 >= comment().pins.size())
        return;
    setSelectedPinIndex(m_selectedPinIndex + 1);
    select();
}

void CommentViewModel::goToRangeStart()
{
    setRangeStart(true);
    select();
}

void CommentViewModel::goToRangeEnd()
{
    setRangeStart(false);
    select();
}

void CommentViewModel::setSelectedPinIndex(int index)
{
    if (m_selectedPinIndex == index)
        return;
    m_selectedPinIndex = index;
    emit pinChanged();
    // A new pin is always reached at its own time, whatever the range pair shows.
    moveTo(CommentRules::pinMoveTarget(comment().pins, index));
}

void CommentViewModel::setRangeStart(bool rangeStart)
{
    // Choosing the end already shown makes no move, even if the playhead has moved since.
    if (m_isRangeStart == rangeStart)
        return;
    m_isRangeStart = rangeStart;
    emit pinChanged();
    // Example: a pin at 10 with duration 4 moves the playhead to 14 for the end and 10 for the
    // start; a pin without a duration leaves the playhead where it is.
    moveTo(CommentRules::rangeMoveTarget(comment().pins, m_selectedPinIndex, rangeStart));
}

void CommentViewModel::moveTo(std::optional<double> seconds) const
{
    // Nothing moves without a target or before wiring.
    if (seconds && m_wired)
        Playhead::moveTo(m_environment->services(), *seconds);
}
