/*
 * Pure functions that map a proof, a pin list or a count to the card's flags, texts, widths and
 * playhead targets. Every function taking a pin list goes through pinAt, so an index outside the
 * list gives an empty result.
 */
#include "WorkflowExtension/Components/Comments/Card/CommentRules.h"
#include "WorkflowExtension/Components/Comments/List/CommentsListRules.h"

#include "Halvane/Models/TimeFormatting.h"

namespace CommentRules {

bool disableDoneCheckbox(const std::optional<Halvane::Proof> &proof, bool hasWorkflow,
                         const std::optional<QString> &signedInUserId)
{
    // With no selected proof, the box stays enabled.
    if (!proof)
        return false;
    if (!hasWorkflow) // a workflow that has not loaded cannot allow Done
        return proof->workflowId.has_value();
    const bool owner = Comments::isOwner(proof, signedInUserId);
    const bool editor = Comments::isEditor(proof, signedInUserId);
    const auto status = proof->status;
    // Example: an owner who is not an editor, at status 70: the first clause is true and the
    // second is true through !editor, so the box is disabled. An editor who is not the owner, at
    // status 50: the second clause is false, so the box is enabled.
    return (!owner || status == 70 || status == 100) && (!editor || status != 50);
}

bool canReply(const std::optional<Halvane::Proof> &proof)
{
    // A proof that leaves canAddCommentReplies unset counts as allowing replies.
    return proof && proof->canAddCommentReplies.value_or(true);
}

std::optional<Halvane::Pin> pinAt(const QList<Halvane::Pin> &pins, int index)
{
    if (index < 0 || index >= pins.size())
        return std::nullopt;
    return pins.at(index);
}

QString pinTimeText(const QList<Halvane::Pin> &pins, int index)
{
    const auto pin = pinAt(pins, index);
    if (!pin)
        return {};
    // A pin without a time shows as 0; the optional duration goes to formatTime unchanged.
    return Halvane::formatTime(pin->time.value_or(0), pin->duration);
}

bool showsPinsRow(int pinCount)
{
    return pinCount >= 2;
}

bool showsRangePair(const QList<Halvane::Pin> &pins, int index)
{
    const auto pin = pinAt(pins, index);
    return pin && pin->duration && *pin->duration > 0;
}

QString attachmentsLabel(int count)
{
    // Zero takes the plural form: a count of 0 gives "Attachments (0)".
    if (count == 1)
        return QStringLiteral("Attachment");
    return QStringLiteral("Attachments (%1)").arg(count);
}

int attachmentsLabelWidth(int count)
{
    if (count == 1)
        return 95;
    // Any count other than 1, including 0, gets 115 up to nine; ten or more gets 125.
    return count <= 9 ? 115 : 125;
}

int attachmentsSheetWidth(int count)
{
    return count <= 7 ? 505 : 520;
}

QString pinCounterText(int index, int pinCount)
{
    // Index 0 of 3 reads "1 / 3"; the index is not checked against the count.
    return QStringLiteral("%1 / %2").arg(index + 1).arg(pinCount);
}

std::optional<double> pinMoveTarget(const QList<Halvane::Pin> &pins, int index)
{
    const auto pin = pinAt(pins, index);
    return pin ? pin->time : std::nullopt;
}

std::optional<double> rangeMoveTarget(const QList<Halvane::Pin> &pins, int index, bool rangeStart)
{
    const auto pin = pinAt(pins, index);
    if (!pin || !pin->time || !pin->duration)
        return std::nullopt;
    // Time 12.5 with duration 3 gives 15.5 for the end; a zero duration makes the end equal the
    // start.
    return rangeStart ? *pin->time : *pin->time + *pin->duration;
}

} // namespace CommentRules
