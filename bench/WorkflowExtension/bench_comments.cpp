// The comments panel's work per keystroke of the comment search and per filter toggle: group the
// loaded comments, filter and order the groups, as the panel does on each change, against a bare
// stable sort of the same groups. Run by hand: bench_comments [rounds]

#include "WorkflowExtension/Components/Comments/List/CommentFiltering.h"
#include "WorkflowExtension/Components/Comments/List/CommentGroupsModel.h"
#include "WorkflowExtension/Components/Comments/List/CommentGrouping.h"
#include "WorkflowExtension/Components/Comments/List/CommentsFooterRules.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Halvane;

namespace {

// 2,000 main comments and 3,000 replies from 20 authors; every fifth comment mentions someone.
QList<CommentEnvelope> comments()
{
    QList<CommentEnvelope> list;
    const auto make = [&list](int i, std::optional<QString> parent) {
        CommentEnvelope c;
        c.id = QStringLiteral("comment-%1").arg(i);
        c.parentCommentId = std::move(parent);
        c.user = {QStringLiteral("user-%1").arg(i % 20), QStringLiteral("Reviewer%1@example.com").arg(i % 20)};
        c.text = QStringLiteral("Fix the colour here, please look at frame %1 before the next cut").arg(i);
        c.htmlText = QStringLiteral("<p>%1</p>").arg(c.text);
        if (i % 5 == 0)
            c.htmlText += QStringLiteral(R"(<span data-mention-user-id="user-%1">@R</span>)").arg(i % 7);
        c.state = CommentState(i % 3);
        c.isPrivate = i % 11 == 0;
        c.agreeCount = i % 4 == 0;
        if (i % 6 == 0)
            c.attachments.append(QVFile{});
        c.pins = {Pin{.time = (i * 37) % 600 + 0.5}, Pin{.time = std::nullopt}};
        c.createdDate = QStringLiteral("2024-03-%1T%2:00:00.000Z").arg(1 + i % 28, 2, 10, QChar(u'0')).arg(
            i % 24, 2, 10, QChar(u'0'));
        list.append(c);
    };
    for (int i = 0; i < 2000; ++i) {
        make(i, std::nullopt);
        if (i % 2 == 0)
            for (int r = 0; r < 3; ++r)
                make(100000 + i * 3 + r, QStringLiteral("comment-%1").arg(i));
    }
    return list;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median milliseconds of `step` over every input, repeated `rounds` times.
double time(int rounds, int steps, const std::function<void(int)> &step)
{
    std::vector<double> samples;
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < steps; ++i) {
            QElapsedTimer timer;
            timer.start();
            step(i);
            samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    return median(samples);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QList<CommentEnvelope> loaded = comments();
    const Comments::CommentUsersFound users = Comments::findCommentUsers(loaded);
    QList<MentionedUser> mentioned;
    for (const QString &id : users.mentionedIds)
        mentioned += Comments::mentionsOf(SpecialUser{.id = id, .email = id + QStringLiteral("@example.com")},
                                          users.placeholders);
    const QList<CommentGroup> groups = Comments::groupComments(loaded);

    qsizetype listed = 0;
    const auto panelWork = [&](const Comments::CommentFilters &filters) {
        listed = Comments::filterGroupedComments(Comments::groupComments(loaded), filters, mentioned).size();
    };

    const QString typed = QStringLiteral("colour here, please look at frame 19");
    Comments::CommentFilters filters;
    filters.stateOption = CommentStatePickerOption::all;
    const double keystroke = time(rounds, int(typed.size()), [&](int i) {
        filters.searchText = typed.left(i + 1);
        panelWork(filters);
    });
    const qsizetype listedAtEnd = listed;
    const double filterOnly = time(rounds, int(typed.size()), [&](int i) {
        filters.searchText = typed.left(i + 1);
        listed = Comments::filterGroupedComments(groups, filters, mentioned).size();
    });

    // What a keystroke costs the panel: filter, order, and the keyed update of the listed rows.
    CommentGroupsModel rows;
    const double panelKeystroke = time(rounds, int(typed.size()), [&](int i) {
        filters.searchText = typed.left(i + 1);
        rows.setGroups(Comments::filterGroupedComments(groups, filters, mentioned));
    });

    using E = CommentFilterOptionEnum;
    Comments::CommentFilters toggled;
    const std::vector<std::function<void(QList<CommentFilterOption> &)>> toggles{
        [](auto &o) { Comments::toggleOption(o, E::attachments); },
        [](auto &o) { Comments::toggleOption(o, E::replies); },
        [](auto &o) { Comments::toggleOption(o, E::privateComments); },
        [](auto &o) { Comments::toggleOption(o, E::agrees); },
        [](auto &o) { Comments::pickUser(o, E::commentedBy, QStringLiteral("Reviewer3@example.com")); },
        [](auto &o) { Comments::pickUser(o, E::mentions, QStringLiteral("user-2@example.com")); },
    };
    const double toggle = time(rounds, int(toggles.size()) * 2, [&](int i) {
        toggles[size_t(i) % toggles.size()](toggled.filterOptions); // on, then off in the second half
        panelWork(toggled);
    });

    const double groupOnly = time(rounds, 20, [&](int) { listed = Comments::groupComments(loaded).size(); });
    const double bareSort = time(rounds, 20, [&](int) {
        QList<CommentGroup> copy = groups;
        std::stable_sort(copy.begin(), copy.end(), [](const CommentGroup &a, const CommentGroup &b) {
            return a.mainComment.pins.front().time < b.mainComment.pins.front().time;
        });
    });

    std::printf("%lld comments in %lld groups, %lld mentions of %lld users\n", qlonglong(loaded.size()),
                qlonglong(groups.size()), qlonglong(mentioned.size()), qlonglong(users.mentionedIds.size()));
    std::printf("per keystroke (group + filter + order) %7.3f ms  ratio to bare sort %5.1f  (%lld listed at the end)\n",
                keystroke, keystroke / bareSort, qlonglong(listedAtEnd));
    std::printf("per keystroke (filter + order, what the panel redoes) %7.3f ms  ratio to bare sort %5.1f\n",
                filterOnly, filterOnly / bareSort);
    std::printf("per keystroke (filter + order + keyed row update) %7.3f ms  ratio to bare sort %5.1f\n",
                panelKeystroke, panelKeystroke / bareSort);
    std::printf("grouping alone (done once per load) %7.3f ms\n", groupOnly);
    std::printf("per option toggle (group + filter + order) %7.3f ms  ratio to bare sort %5.1f\n", toggle,
                toggle / bareSort);
    std::printf("bare stable sort of the groups %7.3f ms  (medians of %d rounds; goal <= 5 ms per keystroke)\n",
                bareSort, rounds);
    return 0;
}
