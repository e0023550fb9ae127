#include "WorkflowExtension/Components/Comments/Card/CommentViewModel.h"

#include "WorkflowExtension/Components/Comments/Card/CommentCardViewModel.h"
#include "WorkflowExtension/Components/Comments/Card/CommentRules.h"
#include "WorkflowExtension/Components/Comments/Card/Playhead.h"

#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Halvane/Models/SessionStore.h"
#include "Halvane/Models/TimeFormatting.h"
#include "Halvane/ProofService.h"
#include "Platform/Log.h"

using namespace Halvane;

namespace {

const CommentEnvelope noComment;

} // namespace

CommentViewModel::CommentViewModel(QObject *parent) : AttachmentsHost(parent) {}

void CommentViewModel::setCard(CommentCardViewModel *card)
{
    if (m_card == card)
        return;
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_card = card;
    if (card) {
        takeInitialState();
        m_connections.append(connect(card, &CommentCardViewModel::groupChanged, this, [this] {
            takeInitialState();
            emit commentChanged();
            emit pinChanged();
        }));
        if (const auto env = card->environment()) {
            const auto selected = env->selectedProofModel();
            m_connections.append(connect(selected, &SelectedProofModel::proofChanged, this,
                                         &CommentViewModel::doneDisabledChanged));
            m_connections.append(connect(selected, &SelectedProofModel::proofWorkflowChanged, this,
                                         &CommentViewModel::doneDisabledChanged));
            m_connections.append(connect(&env->services().sessionStore, &SessionStore::sessionChanged, this,
                                         &CommentViewModel::doneDisabledChanged));
        }
    }
    emit cardChanged();
    emit commentChanged();
    emit commentStateChanged();
    emit doneDisabledChanged();
    emit pinChanged();
}

void CommentViewModel::takeInitialState()
{
    // The mark shown starts from the comment as first seen; later changes of the record made
    // elsewhere do not reach it while the card stays.
    if (m_stateTaken || comment().id.isEmpty())
        return;
    m_stateTaken = true;
    setCommentState(comment().state);
}

const CommentEnvelope &CommentViewModel::comment() const
{
    return m_card ? m_card->group().mainComment : noComment;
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
    const auto env = m_card ? m_card->environment() : nullptr;
    if (!env)
        return false;
    const auto selected = env->selectedProofModel();
    std::optional<QString> userId;
    if (const auto &session = env->services().sessionStore.session())
        userId = session->user.id;
    return CommentRules::disableDoneCheckbox(selected->proof(), selected->proofWorkflow().has_value(), userId);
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
    handleToggleChange(isOn, CommentState::done, m_commentState);
}

void CommentViewModel::handleToggleChange(bool isOn, CommentState newState, CommentState prevState)
{
    const auto env = m_card ? m_card->environment() : nullptr;
    setCommentState(isOn ? newState : CommentState::unmarked);
    if (!env)
        return;
    auto &service = env->services().proofService;
    const QString commentId = comment().id;
    if (isOn) {
        service.markCommentAs(
            this, commentId, newState,
            [this, newState](CommentState reported) {
                if (reported != newState)
                    setCommentState(reported);
                adoptReportedState(reported);
            },
            [this, prevState](const Error &error) {
                Platform::printLine(QStringLiteral("Error marking comment: ") + error.description());
                setCommentState(prevState);
            });
    } else {
        service.unmarkCommentAs(
            this, commentId, prevState,
            [this](CommentState reported) {
                // The mark shown follows the service's answer even when it equals the state being
                // cleared, so the check box and the record never disagree.
                setCommentState(reported);
                adoptReportedState(reported);
            },
            [this, prevState](const Error &error) {
                Platform::printLine(QStringLiteral("Error unmarking comment: ") + error.description());
                setCommentState(prevState);
            });
    }
}

void CommentViewModel::adoptReportedState(CommentState reported)
{
    if (!m_card)
        return;
    auto group = m_card->group();
    group.mainComment.state = reported;
    m_card->writeBack(group);
}

void CommentViewModel::setCommentState(CommentState state)
{
    if (m_commentState == state)
        return;
    m_commentState = state;
    emit commentStateChanged();
}

void CommentViewModel::previousPin()
{
    if (m_selectedPinIndex <= 0)
        return;
    setSelectedPinIndex(m_selectedPinIndex - 1);
    if (m_card)
        m_card->select();
}

void CommentViewModel::nextPin()
{
    if (m_selectedPinIndex + 1 >= comment().pins.size())
        return;
    setSelectedPinIndex(m_selectedPinIndex + 1);
    if (m_card)
        m_card->select();
}

void CommentViewModel::goToRangeStart()
{
    setRangeStart(true);
    if (m_card)
        m_card->select();
}

void CommentViewModel::goToRangeEnd()
{
    setRangeStart(false);
    if (m_card)
        m_card->select();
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
    if (m_isRangeStart == rangeStart)
        return;
    m_isRangeStart = rangeStart;
    emit pinChanged();
    moveTo(CommentRules::rangeMoveTarget(comment().pins, m_selectedPinIndex, rangeStart));
}

void CommentViewModel::moveTo(std::optional<double> seconds) const
{
    const auto env = m_card ? m_card->environment() : nullptr;
    if (seconds && env)
        Playhead::moveTo(env->services(), *seconds);
}
