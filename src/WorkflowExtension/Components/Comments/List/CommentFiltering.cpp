/*
 * Filters and orders a proof's comment groups for the panel. filteredPositions first drops groups
 * by the main comment's state, then by search text over the main comment and its replies, then by
 * the OptionTests built once per run. What remains is a list of indices, which orderPositions
 * sorts stably, computing each group's key only once. filterGroupedComments and
 * orderGroupedComments copy the groups out at the end through groupsAt. filterTrigger and
 * getEmptyFilterMessage summarise the same CommentFilters for the view.
 */
#include "WorkflowExtension/Components/Comments/List/CommentFiltering.h"

#include "WorkflowExtension/Extensions/TextOrder.h"

#include <QSet>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace Halvane;

namespace Comments {

namespace {

// Gives the order's case name for filterTrigger. timecode breaks out to the final return, so a
// value is returned for every input, including one outside the enum.
QString orderCaseName(CommentOrderingEnum order)
{
    switch (order) {
    case CommentOrderingEnum::commentedBy:
        return QStringLiteral("commentedBy");
    case CommentOrderingEnum::date:
        return QStringLiteral("date");
    case CommentOrderingEnum::latestReply:
        return QStringLiteral("latestReply");
    case CommentOrderingEnum::timecode:
        break;
    }
    return QStringLiteral("timecode");
}

// Returns the first option with that id, or null, so an option missing from the list counts as
// unselected.
const CommentFilterOption *findOption(const QList<CommentFilterOption> &options, CommentFilterOptionEnum id)
{
    const auto found = std::find_if(options.cbegin(), options.cend(), [id](const auto &o) { return o.id == id; });
    return found == options.cend() ? nullptr : &*found;
}

bool isSelected(const QList<CommentFilterOption> &options, CommentFilterOptionEnum id)
{
    const CommentFilterOption *option = findOption(options, id);
    return option && option->selected;
}

// The option tests of one filter run, read once from the options and the mentioned users.
struct OptionTests
{
    // Every test is read from the options once, so testing each comment needs no list searches.
    OptionTests(const QList<CommentFilterOption> &options, const QList<MentionedUser> &mentionedUsers)
        : attachments(isSelected(options, CommentFilterOptionEnum::attachments)),
          replies(isSelected(options, CommentFilterOptionEnum::replies)),
          privateComments(isSelected(options, CommentFilterOptionEnum::privateComments)),
          agrees(isSelected(options, CommentFilterOptionEnum::agrees))
    {
        // The mentions test becomes active when users are picked under it. It collects the ids of
        // comments that mention a picked e-mail; for example, picked {a@x} with mentions {a@x in
        // c1, b@x in c2} gives {c1}.
        if (const CommentFilterOption *mentions = findOption(options, CommentFilterOptionEnum::mentions);
            mentions && !mentions->mentionedUsersSelected.isEmpty()) {
            mentionsActive = true;
            for (const MentionedUser &user : mentionedUsers)
                if (mentions->mentionedUsersSelected.contains(user.email))
                    commentsMentioningPicked.insert(user.commentId);
        }
        // The commented-by test becomes active in the same way, from the picked author e-mails.
        if (const CommentFilterOption *commentedBy = findOption(options, CommentFilterOptionEnum::commentedBy);
            commentedBy && !commentedBy->commentUsersSelected.isEmpty()) {
            commentedByActive = true;
            pickedAuthors = QSet<QString>(commentedBy->commentUsersSelected.cbegin(),
                                          commentedBy->commentUsersSelected.cend());
        }
    }

    bool comment(const CommentEnvelope &c) const
    {
        // Each active test must hold for this one comment, and an inactive test always passes. The
        // replies option is left out here because it applies to the group.
        return (!attachments || !c.attachments.isEmpty()) && (!privateComments || c.isPrivate)
            && (!agrees || c.agreeCount != 0) && (!mentionsActive || commentsMentioningPicked.contains(c.id))
            && (!commentedByActive || pickedAuthors.contains(c.user.email));
    }

    bool group(const CommentGroup &g) const
    {
        // With the replies option, a group needs at least one reply. After that, the main comment
        // or any single reply must pass every other test alone.
        if (replies && g.replies.isEmpty())
            return false;
        return comment(g.mainComment) || std::any_of(g.replies.cbegin(), g.replies.cend(), [this](const auto &reply) {
                   return comment(reply);
               });
    }

    bool attachments, replies, privateComments, agrees;
    bool mentionsActive = false;
    bool commentedByActive = false;
    QSet<QString> commentsMentioningPicked;
    QSet<QString> pickedAuthors;
};

bool anySelected(const QList<CommentFilterOption> &options)
{
    return std::any_of(options.cbegin(), options.cend(), [](const auto &o) { return o.selected; });
}

// The smallest timed pin of the main comment; -1 when no pin has a time.
double timecodeKey(const CommentGroup &group)
{
    // Pins without a time are skipped; times 12.5, none and 3 give 3.
    std::optional<double> smallest;
    for (const Pin &pin : group.mainComment.pins)
        if (pin.time && (!smallest || *pin.time < *smallest))
            smallest = pin.time;
    // With -1 as the fallback, a group with no timed pin sorts before any time above -1 in
    // ascending order.
    return smallest.value_or(-1);
}

// Dates compare as the service's texts; a missing date sorts as older than any date.
int compareDates(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // When exactly one date is missing, the present one compares greater (1 or -1). Two missing
    // dates compare equal (0).
    if (!a || !b)
        return int(a.has_value()) - int(b.has_value());
    return TextOrder::compareCodePoints(*a, *b);
}

// `positions` (into `groups`) stably sorted by the key of each group, computed once per group.
template <class Key, class Compare>
void stableSortBy(const QList<CommentGroup> &groups, QList<qsizetype> &positions, Key key, Compare less)
{
    using K = decltype(key(groups.constFirst()));
    // Pairs each position with its key, so that a costly key such as a folded e-mail is computed
    // once per group rather than once per comparison.
    std::vector<std::pair<K, qsizetype>> keyed;
    keyed.reserve(size_t(positions.size()));
    for (const qsizetype position : std::as_const(positions))
        keyed.emplace_back(key(groups.at(position)), position);
    // Only the key is compared. The stable sort keeps the input order of equal keys, and because
    // reversal is handled inside `less`, this holds in both directions.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) { return less(a.first, b.first); });
    for (size_t i = 0; i < keyed.size(); ++i)
        positions[qsizetype(i)] = keyed[i].second;
}

// `positions` (into `groups`) in the order of `orderOption`.
void orderPositions(const QList<CommentGroup> &groups, QList<qsizetype> &positions,
                    const CommentOrderOption &orderOption)
{
    // Fewer than two positions have nothing to order.
    if (positions.size() < 2)
        return;
    const bool reversed = orderOption.reverseOrder;
    switch (orderOption.id) {
    case CommentOrderingEnum::commentedBy:
        return stableSortBy(
            groups, positions, [](const CommentGroup &g) { return TextOrder::folded(g.mainComment.user.email); },
            [reversed](const QString &a, const QString &b) {
                // Ascending by folded e-mail. Reversal swaps the arguments, so the comparison
                // stays strict and ties stay in input order.
                return reversed ? TextOrder::compareCodePoints(b, a) < 0 : TextOrder::compareCodePoints(a, b) < 0;
            });
    case CommentOrderingEnum::date:
        return stableSortBy(
            groups, positions, [](const CommentGroup &g) { return g.mainComment.createdDate; },
            [reversed](const auto &a, const auto &b) { return reversed ? compareDates(a, b) < 0 : compareDates(b, a) < 0; });
    case CommentOrderingEnum::latestReply:
        // Groups without replies are equal to each other and go last, or first when reversed.
        return stableSortBy(
            groups, positions,
            [](const CommentGroup &g) {
                // The outer optional is empty for a group without replies. The inner one is the
                // date of the last reply in list order, which may itself be missing.
                return g.replies.isEmpty() ? std::optional<std::optional<QString>>()
                                           : std::optional(g.replies.last().createdDate);
            },
            [reversed](const auto &a, const auto &b) {
                if (!a || !b)
                    return reversed ? (!a && b) : (a && !b);
                // Among groups that have replies, the newest last reply comes first unless
                // reversed.
                return reversed ? compareDates(*a, *b) < 0 : compareDates(*b, *a) < 0;
            });
    case CommentOrderingEnum::timecode:
        break;
    }
    // Timecode order is ascending, or descending when reversed.
    stableSortBy(groups, positions, timecodeKey, [reversed](double a, double b) { return reversed ? b < a : a < b; });
}

// Copies the groups at the given positions, in the order of those positions.
QList<CommentGroup> groupsAt(const QList<CommentGroup> &groups, const QList<qsizetype> &positions)
{
    QList<CommentGroup> picked;
    picked.reserve(positions.size());
    for (const qsizetype position : positions)
        picked.append(groups.at(position));
    return picked;
}

} // namespace

QList<CommentFilterOption> defaultCommentFilterOptions()
{
    using E = CommentFilterOptionEnum;
    QList<CommentFilterOption> options;
    for (E id : {E::attachments, E::replies, E::privateComments, E::mentions, E::commentedBy, E::agrees})
        options.append(CommentFilterOption(id));
    return options;
}

QString filterTrigger(const CommentFilters &filters)
{
    // Counts selected options only, so picking a different user under an already selected option
    // leaves the trigger unchanged.
    const auto selected = std::count_if(filters.filterOptions.cbegin(), filters.filterOptions.cend(),
                                        [](const auto &o) { return o.selected; });
    return QStringList{rawValue(filters.stateOption), filters.searchText, orderCaseName(filters.orderOption.id),
                       filters.orderOption.reverseOrder ? QStringLiteral("true") : QStringLiteral("false"),
                       QString::number(selected)}
        .join(u'-');
}

QList<CommentGroup> filterGroupedComments(const QList<CommentGroup> &commentGroups, const CommentFilters &filters,
                                          const QList<MentionedUser> &mentionedUsers)
{
    return groupsAt(commentGroups, filteredPositions(commentGroups, filters, mentionedUsers));
}

QList<qsizetype> filteredPositions(const QList<CommentGroup> &commentGroups, const CommentFilters &filters,
                                   const QList<MentionedUser> &mentionedUsers)
{
    QList<qsizetype> kept;
    kept.reserve(commentGroups.size());
    // With no search, the all state and no selected option, every index is kept and the groups are
    // only ordered.
    if (filters.searchText.isEmpty() && filters.stateOption == CommentStatePickerOption::all
        && !anySelected(filters.filterOptions)) {
        for (qsizetype i = 0; i < commentGroups.size(); ++i)
            kept.append(i);
        orderPositions(commentGroups, kept, filters.orderOption);
        return kept;
    }

    // An empty wanted state lets every state through.
    const std::optional<CommentState> wantedState = state(filters.stateOption);
    // The needle is folded, and its ASCII check made, once per run rather than once per comment.
    const QString needle = TextOrder::folded(filters.searchText);
    const bool asciiNeedle = TextOrder::isAscii(needle);
    const OptionTests options(filters.filterOptions, mentionedUsers);
    const auto found = [&](const CommentEnvelope &comment) {
        return TextOrder::containsFolded(comment.text, needle, asciiNeedle);
    };

    for (qsizetype i = 0; i < commentGroups.size(); ++i) {
        const CommentGroup &group = commentGroups.at(i);
        // Only the main comment's state counts; the states of replies play no part.
        if (wantedState && group.mainComment.state != *wantedState)
            continue;
        // An empty needle skips the search. Otherwise the main comment or any one reply must
        // contain it.
        if (!needle.isEmpty() && !found(group.mainComment)
            && std::none_of(group.replies.cbegin(), group.replies.cend(), found))
            continue;
        // The option tests run last, only on groups that passed state and search.
        if (options.group(group))
            kept.append(i);
    }
    orderPositions(commentGroups, kept, filters.orderOption);
    return kept;
}

// Builds the tests again for each call, reading the options and mentions anew.
bool filterOptionsMatch(const CommentGroup &commentGroup, const QList<CommentFilterOption> &filterOptions,
                        const QList<MentionedUser> &mentionedUsers)
{
    return OptionTests(filterOptions, mentionedUsers).group(commentGroup);
}

QList<CommentGroup> orderGroupedComments(QList<CommentGroup> commentGroups, const CommentOrderOption &orderOption)
{
    QList<qsizetype> positions(commentGroups.size());
    // Positions 0 to n-1 are sorted as indices and then copied out, so groups are not moved while
    // being compared.
    std::iota(positions.begin(), positions.end(), 0);
    orderPositions(commentGroups, positions, orderOption);
    return groupsAt(commentGroups, positions);
}

QString getEmptyFilterMessage(bool noComments, const CommentFilters &filters)
{
    if (noComments)
        return QStringLiteral("There are no comments.");
    if (!filters.searchText.isEmpty())
        return QStringLiteral("No comments match your search.");
    if (anySelected(filters.filterOptions))
        return QStringLiteral("No comments match your filters.");
    switch (filters.stateOption) {
    case CommentStatePickerOption::unmarked:
        return QStringLiteral("There are no unmarked comments.");
    case CommentStatePickerOption::todo:
        return QStringLiteral("There are no to-dos.");
    case CommentStatePickerOption::done:
        return QStringLiteral("There are no comments marked as done.");
    // The all state has no message of its own and falls through to the general one.
    case CommentStatePickerOption::all:
        break;
    }
    return QStringLiteral("There are no comments.");
}

} // namespace Comments
