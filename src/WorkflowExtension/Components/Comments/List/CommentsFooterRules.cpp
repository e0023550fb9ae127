/*
 * Carries out the footer menu's clicks on the panel's filter and order choices and decides whether
 * the filter dot shows. Each is a free function over lists the caller owns and passes by
 * reference, so nothing is kept between calls. Picking a user and toggling an option both find the
 * option by id through one helper.
 */
#include "WorkflowExtension/Components/Comments/List/CommentsFooterRules.h"

#include <QSet>

#include <algorithm>

using namespace Halvane;

namespace Comments {

namespace {

// Returns a pointer into `options` itself, which stays valid only until the list is resized or
// detached. The scan is linear and takes the first option with the id.
CommentFilterOption *findOption(QList<CommentFilterOption> &options, CommentFilterOptionEnum id)
{
    const auto found = std::find_if(options.begin(), options.end(), [id](const auto &o) { return o.id == id; });
    return found == options.end() ? nullptr : &*found;
}

} // namespace

void pickUser(QList<CommentFilterOption> &filterOptions, CommentFilterOptionEnum id, const QString &email)
{
    CommentFilterOption *option = findOption(filterOptions, id);
    if (!option)
        return;
    QList<QString> *picked = nullptr;
    if (id == CommentFilterOptionEnum::mentions)
        picked = &option->mentionedUsersSelected;
    else if (id == CommentFilterOptionEnum::commentedBy)
        picked = &option->commentUsersSelected;
    else
        return;
    // removeOne removes only the first match and reports whether it found one, so one call both
    // unpicks and decides whether to pick. With picked [a, b], a click on a gives [b], and another
    // click on a gives [b, a].
    if (!picked->removeOne(email))
        picked->append(email);
    // Recomputed from the list rather than flipped, so `selected` falls back to false when the
    // last user is unpicked.
    option->selected = !picked->isEmpty();
}

void toggleOption(QList<CommentFilterOption> &filterOptions, CommentFilterOptionEnum id)
{
    if (CommentFilterOption *option = findOption(filterOptions, id))
        option->selected = !option->selected;
}

void resetOrder(CommentOrderOption &orderOption)
{
    orderOption.id = CommentOrderingEnum::timecode;
    orderOption.reverseOrder = false;
}

bool showsFilterDot(bool isLoadingComments, const QList<CommentFilterOption> &filterOptions,
                    const CommentOrderOption &orderOption)
{
    if (isLoadingComments)
        return false;
    // One selected filter, a non-Timecode order or a reversed Timecode is enough to show the dot.
    return std::any_of(filterOptions.cbegin(), filterOptions.cend(), [](const auto &o) { return o.selected; })
        || orderOption.id != CommentOrderingEnum::timecode || orderOption.reverseOrder;
}

QList<MentionedUser> uniqueUsers(const QList<MentionedUser> &mentionedUsers)
{
    QList<MentionedUser> unique;
    // Holds the e-mails already taken. QString comparison is case-sensitive, so addresses that
    // differ only in case count as distinct users.
    QSet<QString> seen;
    for (const MentionedUser &user : mentionedUsers) {
        if (seen.contains(user.email))
            continue;
        seen.insert(user.email);
        unique.append(user);
    }
    return unique;
}

} // namespace Comments
