/*
 * Answers the comments list's role checks and banner visibility, and writes a card's edited group
 * back into the panel's list, each as a stateless free function.
 */
#include "WorkflowExtension/Components/Comments/List/CommentsListRules.h"

#include <algorithm>

using namespace Halvane;

namespace Comments {

bool isOwner(const std::optional<Proof> &proof, const std::optional<QString> &userId)
{
    // Both optionals must be present; a missing proof or user gives false rather than an error.
    return proof && userId && proof->ownerUserIds.contains(*userId);
}

bool isEditor(const std::optional<Proof> &proof, const std::optional<QString> &userId)
{
    return proof && userId && proof->editorUserIds.contains(*userId);
}

bool showsSpecialMessage(bool isShowing, bool isOfAudience, const std::optional<QString> &message)
{
    return isShowing && isOfAudience && message && !message->isEmpty();
}

qsizetype writeBackGroup(QList<CommentGroup> &groupedComments, const CommentGroup &changed)
{
    const auto found = std::find_if(groupedComments.begin(), groupedComments.end(), [&](const CommentGroup &g) {
        return g.mainComment.id == changed.mainComment.id;
    });
    // Matching is by main comment id only, so the replacement may differ in every other field,
    // replies included.
    if (found == groupedComments.end())
        return -1;
    *found = changed;
    return found - groupedComments.begin();
}

} // namespace Comments
