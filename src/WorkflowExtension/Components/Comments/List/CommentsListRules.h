#pragma once

#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/Proof.h"

#include <QList>
#include <QString>

#include <optional>

namespace Comments {

// Whether the signed-in user (none: nobody) owns, or edits, the proof (none: no proof selected).
bool isOwner(const std::optional<Halvane::Proof> &proof, const std::optional<QString> &userId);
bool isEditor(const std::optional<Halvane::Proof> &proof, const std::optional<QString> &userId);

// A banner shows while it is not closed, the user is of its audience and the message has text.
bool showsSpecialMessage(bool isShowing, bool isOfAudience, const std::optional<QString> &message);

// A card's change lands in the first group with its main comment's id; its position, or -1 with
// nothing changed when no group has it any more.
qsizetype writeBackGroup(QList<Halvane::CommentGroup> &groupedComments, const Halvane::CommentGroup &changed);

} // namespace Comments
