#pragma once

#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/Proof.h"

#include <QString>

#include <optional>

// The rules of one comment's card, header and navigation row, kept apart from the views so each
// can be checked on its own.
namespace CommentRules {

// Whether the Done check box is disabled: on a selected proof with a loaded workflow, Done is open
// to owners while the proof is neither approved (70) nor archived (100), and to editors while it
// asks for to-dos (50). Without a session the user is neither. A proof that names a workflow
// which has not loaded (still loading, or its load failed) keeps Done disabled; a proof without a
// workflow leaves it open.
bool disableDoneCheckbox(const std::optional<Halvane::Proof> &proof, bool hasWorkflow,
                         const std::optional<QString> &signedInUserId);

// Replies are allowed unless the selected proof says otherwise; no proof, no replies.
bool canReply(const std::optional<Halvane::Proof> &proof);

// The pin at `index`, or none when the index lies outside the list (the list may have shrunk).
std::optional<Halvane::Pin> pinAt(const QList<Halvane::Pin> &pins, int index);

// The time line's text for the pin at `index`: the pin's time (0 when it has none) and duration.
QString pinTimeText(const QList<Halvane::Pin> &pins, int index);

bool showsPinsRow(int pinCount);
// The range pair shows for a pin in the list that spans time.
bool showsRangePair(const QList<Halvane::Pin> &pins, int index);

// "Attachment", or "Attachments (n)".
QString attachmentsLabel(int count);
// 95 for one attachment, 115 for up to nine, 125 beyond.
int attachmentsLabelWidth(int count);
// 505 for up to seven attachments, 520 beyond.
int attachmentsSheetWidth(int count);

// "i / p", one-based.
QString pinCounterText(int index, int pinCount);

// Where a move to the pin at `index` goes: its time, when it has one.
std::optional<double> pinMoveTarget(const QList<Halvane::Pin> &pins, int index);
// Where a move to the range's start (or end) goes: time, or time + duration; none without both.
std::optional<double> rangeMoveTarget(const QList<Halvane::Pin> &pins, int index, bool rangeStart);

} // namespace CommentRules
