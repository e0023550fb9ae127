#pragma once

#include "WorkflowExtension/Components/Comments/List/CommentStatePickerOption.h"
#include "Halvane/Models/CommentEnvelope.h"
#include "Halvane/Models/CommentFiles.h"
#include "Halvane/Models/CommentOptions.h"

#include <QList>
#include <QString>

namespace Comments {

// The six filters the panel offers, fresh: attachments, replies, private comments, mentions,
// commented by, agrees; nothing selected.
QList<Halvane::CommentFilterOption> defaultCommentFilterOptions();

// The user's choices that decide which comment groups show and in which order.
struct CommentFilters
{
    CommentStatePickerOption stateOption = CommentStatePickerOption::todo;
    QString searchText;
    Halvane::CommentOrderOption orderOption{Halvane::CommentOrderingEnum::timecode};
    QList<Halvane::CommentFilterOption> filterOptions = defaultCommentFilterOptions();

    friend bool operator==(const CommentFilters &, const CommentFilters &) = default;
};

// "<state>-<search>-<order case name>-<reversed>-<selected options>": changes whenever a choice
// that changes the listed groups changes, except users picked under an option already selected.
QString filterTrigger(const CommentFilters &filters);

// The groups that pass the state, the search and the options, in display order.
QList<Halvane::CommentGroup> filterGroupedComments(const QList<Halvane::CommentGroup> &commentGroups,
                                                   const CommentFilters &filters,
                                                   const QList<Halvane::MentionedUser> &mentionedUsers);
// The same as positions in `commentGroups`: what the panel lists without copying a group.
QList<qsizetype> filteredPositions(const QList<Halvane::CommentGroup> &commentGroups, const CommentFilters &filters,
                                   const QList<Halvane::MentionedUser> &mentionedUsers);

// Whether the group passes the filter options: the main comment, or else one reply, must pass
// every active option by itself.
bool filterOptionsMatch(const Halvane::CommentGroup &commentGroup,
                        const QList<Halvane::CommentFilterOption> &filterOptions,
                        const QList<Halvane::MentionedUser> &mentionedUsers);

// A stable sort by the order option; equal keys keep their input order in both directions.
QList<Halvane::CommentGroup> orderGroupedComments(QList<Halvane::CommentGroup> commentGroups,
                                                  const Halvane::CommentOrderOption &orderOption);

// What the empty view says; `noComments` when the proof has no comments at all.
QString getEmptyFilterMessage(bool noComments, const CommentFilters &filters);

} // namespace Comments
