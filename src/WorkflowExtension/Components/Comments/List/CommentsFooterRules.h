#pragma once

#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/CommentFiles.h"
#include "Halvane/Models/CommentOptions.h"

#include <QList>
#include <QString>

// What the footer's filter and order menu does to the panel's choices.
namespace Comments {

// A click on a user row under Mentions or Commented by: unpicks the address when it is picked
// (its first occurrence), else picks it last; the option is selected exactly while a user is
// picked. Any other option, or one not in the list, changes nothing.
void pickUser(QList<Halvane::CommentFilterOption> &filterOptions, Halvane::CommentFilterOptionEnum id,
              const QString &email);

// A click on a plain option: flips its `selected`. An option not in the list changes nothing.
void toggleOption(QList<Halvane::CommentFilterOption> &filterOptions, Halvane::CommentFilterOptionEnum id);

// Back to Timecode, not reversed; the filters stay.
void resetOrder(Halvane::CommentOrderOption &orderOption);

// The green dot: shown, unless comments are loading, while any filter is selected or the order
// is not Timecode or is reversed.
bool showsFilterDot(bool isLoadingComments, const QList<Halvane::CommentFilterOption> &filterOptions,
                    const Halvane::CommentOrderOption &orderOption);

// The Mentions menu's users: the first entry of each distinct e-mail, in list order.
QList<Halvane::MentionedUser> uniqueUsers(const QList<Halvane::MentionedUser> &mentionedUsers);

} // namespace Comments
