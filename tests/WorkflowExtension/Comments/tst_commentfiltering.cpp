/*
 * Exercises the comment list's filter pipeline through data-driven Qt tests: parsing the state
 * picker's raw values, building the trigger string that sums up a filter set, matching state and
 * search text, testing the panel options against one group and its replies, ordering groups under
 * each ordering in both directions, and choosing the empty-list message. The helpers in the
 * anonymous namespace copy a fixture comment or filter set and change one field, so each data row
 * states only what differs from the default. Each test slot reads its row with QFETCH and compares
 * the library's result with the expected value. Lists of groups are compared as id strings such as
 * "a b c".
 */
#include "CommentFixtures.h"
#include "WorkflowExtension/Components/Comments/List/CommentFiltering.h"

#include <QTest>

using namespace Halvane;
using namespace CommentFixtures;
using Comments::CommentFilters;
using E = CommentFilterOptionEnum;
using O = CommentOrderingEnum;

namespace {

// The panel's six options with `selected` set on the given ones.
QList<CommentFilterOption> options(std::initializer_list<E> selected = {})
{
    // Starts from the library's default list, so the ids and their order match the panel. Only the
    // selected flags are overwritten, and an empty list clears every flag.
    QList<CommentFilterOption> list = Comments::defaultCommentFilterOptions();
    for (CommentFilterOption &o : list)
        o.selected = std::find(selected.begin(), selected.end(), o.id) != selected.end();
    return list;
}

// The options with users picked under Commented by or Mentions (which selects it, as the footer does).
QList<CommentFilterOption> picked(QList<CommentFilterOption> list, E id, const QStringList &emails)
{
    // Every option with the given id is changed. An id that is not in the list leaves the list as
    // it was.
    for (CommentFilterOption &o : list)
        if (o.id == id) {
            (id == E::mentions ? o.mentionedUsersSelected : o.commentUsersSelected) = emails;
            o.selected = true;
        }
    return list;
}

// Builds a filter set with the default ordering. Search and options default to empty text and no
// selected option, which the state-only rows rely on.
CommentFilters filters(CommentStatePickerOption state, const QString &search = {},
                       const QList<CommentFilterOption> &opts = options())
{
    CommentFilters f;
    f.stateOption = state;
    f.searchText = search;
    f.filterOptions = opts;
    return f;
}

// Copies the fixture comment with the given id and optional parent id, changing only its state.
CommentEnvelope withState(const QString &id, CommentState state, const std::optional<QString> &parent = {})
{
    return with(comment(id, parent), [&](auto &c) { c.state = state; });
}

CommentEnvelope withText(const QString &id, const QString &text, const std::optional<QString> &parent = {})
{
    return with(comment(id, parent), [&](auto &c) {
        c.text = text;
        // Text comments are made to-do. This gives group a its to-do main comment and group b its
        // to-do reply in stateAndSearch.
        c.state = CommentState::todo;
    });
}

CommentEnvelope attached(CommentEnvelope c)
{
    // A single default-constructed file makes the attachment list non-empty, which is all the
    // attachment rows need.
    c.attachments.append(QVFile{});
    return c;
}

CommentEnvelope privately(CommentEnvelope c)
{
    c.isPrivate = true;
    return c;
}

CommentEnvelope agreed(CommentEnvelope c)
{
    // A count of one is enough to mark a comment as agreed in the agrees rows.
    c.agreeCount = 1;
    return c;
}

CommentEnvelope by(CommentEnvelope c, const QString &email)
{
    // Only the author's e-mail changes. The commented-by rows and the author ordering rows use it.
    c.user.email = email;
    return c;
}

CommentEnvelope pinned(const QString &id, const QList<std::optional<double>> &times)
{
    CommentEnvelope c = comment(id);
    // Each time becomes one pin. nullopt gives an untimed pin, and an empty list gives a comment
    // with no pins.
    for (const auto &t : times)
        c.pins.append(Pin{.time = t});
    return c;
}

CommentEnvelope dated(const QString &id, const std::optional<QString> &date, const std::optional<QString> &parent = {})
{
    // The creation date stays a string, or nullopt for an undated comment, as the ordering rows
    // pass it.
    return with(comment(id, parent), [&](auto &c) { c.createdDate = date; });
}

} // namespace

// Qt Test runs each private slot. A slot ending in _data fills the table that the slot of the same
// name without the suffix then reads row by row.
class TestCommentFiltering : public QObject
{
    Q_OBJECT

private slots:
    // Only the four display names parse. Lower-case service codes and the empty string give
    // nullopt, and All maps to no comment state.
    void pickerOptionFromRaw_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<std::optional<CommentStatePickerOption>>("option");
        QTest::addColumn<std::optional<CommentState>>("state");

        using P = CommentStatePickerOption;
        QTest::newRow("All") << "All" << std::optional(P::all) << std::optional<CommentState>();
        QTest::newRow("Unmarked") << "Unmarked" << std::optional(P::unmarked) << std::optional(CommentState::unmarked);
        QTest::newRow("To-do") << "To-do" << std::optional(P::todo) << std::optional(CommentState::todo);
        QTest::newRow("Done") << "Done" << std::optional(P::done) << std::optional(CommentState::done);
        // These rows show that parsing needs the exact display name: neither a service code nor a
        // change of letter case is accepted.
        QTest::newRow("service code") << "todo" << std::optional<P>() << std::optional<CommentState>();
        QTest::newRow("letter case") << "done" << std::optional<P>() << std::optional<CommentState>();
        QTest::newRow("empty") << "" << std::optional<P>() << std::optional<CommentState>();
    }

    void pickerOptionFromRaw()
    {
        QFETCH(QString, raw);
        QFETCH(std::optional<CommentStatePickerOption>, option);
        QFETCH(std::optional<CommentState>, state);
        QCOMPARE(fromRawValue<CommentStatePickerOption>(raw), option);
        // For a value that parses, the raw value must round-trip and the option must map to the
        // expected comment state.
        if (option) {
            QCOMPARE(rawValue(*option), raw);
            // The leading :: picks the free state function, because QFETCH declared a local
            // variable named state.
            QCOMPARE(::state(*option), state);
        }
        // The picker has exactly four cases, matching the four rows that parse.
        QCOMPARE(allCases<CommentStatePickerOption>().size(), 4);
    }

    // A trigger joins state, search text, ordering name, reverse flag and selected-option count
    // with hyphens. For example, default filters give To-do, an empty search, timecode, false and
    // 0.
    void trigger_data()
    {
        QTest::addColumn<CommentFilters>("filters");
        QTest::addColumn<QString>("trigger");

        QTest::newRow("initial") << CommentFilters{} << "To-do--timecode-false-0";
        CommentFilters f = filters(CommentStatePickerOption::all, "x", options({E::agrees, E::replies}));
        f.orderOption = CommentOrderOption(O::date);
        f.orderOption.reverseOrder = true;
        QTest::newRow("all, x, date reversed, two options") << f << "All-x-date-true-2";
        // Picking two users selects a single option, so the count is 1, not 2. The search text
        // keeps its own hyphen and space as typed.
        f = filters(CommentStatePickerOption::done, "a-b c", picked(options(), E::commentedBy, {"a@x", "b@x"}));
        f.orderOption = CommentOrderOption(O::latestReply);
        QTest::newRow("users count once, search as typed") << f << "Done-a-b c-latestReply-false-1";
        // Reusing f keeps the picked option, so the count stays 1 while state, search and ordering
        // change. The ordering appears under its case name.
        f.orderOption = CommentOrderOption(O::commentedBy);
        f.stateOption = CommentStatePickerOption::unmarked;
        f.searchText.clear();
        QTest::newRow("commented by: the case name") << f << "Unmarked--commentedBy-false-1";
    }

    void trigger()
    {
        QFETCH(CommentFilters, filters);
        QFETCH(QString, trigger);
        QCOMPARE(Comments::filterTrigger(filters), trigger);
    }

    void stateAndSearch_data()
    {
        QTest::addColumn<CommentFilters>("filters");
        QTest::addColumn<QString>("listed");

        // a: to-do with a done reply; b: done with a to-do reply; c: unmarked.
        QTest::newRow("to-do: the main comment decides") << filters(CommentStatePickerOption::todo) << "a";
        // State is judged by the main comment only. Group b's to-do reply does not list b under
        // To-do, and a's done reply does not list a under Done.
        QTest::newRow("done: the main comment decides") << filters(CommentStatePickerOption::done) << "b";
        QTest::newRow("unmarked") << filters(CommentStatePickerOption::unmarked) << "c";
        QTest::newRow("all") << filters(CommentStatePickerOption::all) << "a b c";
        // ABC is found inside a's text xABCx, so the search is a substring match that ignores
        // letter case.
        QTest::newRow("search ignores letter case") << filters(CommentStatePickerOption::all, "ABC") << "a";
        // Only rb contains this text, yet its group b is listed, so replies are searched too.
        QTest::newRow("search finds a reply") << filters(CommentStatePickerOption::all, "reply of b") << "b";
        // State and search must both hold. abc occurs only in the to-do group a, so Done lists
        // nothing.
        QTest::newRow("search and state both hold") << filters(CommentStatePickerOption::done, "abc") << "";
        // The word occurs only in c's HTML markup, not in its plain text, so nothing is listed.
        QTest::newRow("markup is not searched") << filters(CommentStatePickerOption::all, "strong") << "";
        // c's text holds the decomposed form while the search is composed. The row expects a
        // match, so the comparison must normalise both sides.
        QTest::newRow("composed search finds decomposed text")
            << filters(CommentStatePickerOption::all, QString::fromUtf8("caf\u00e9")) << "c";
        // The search is upper case beyond ASCII while c's text is lower case, so case folding must
        // reach non-ASCII letters.
        QTest::newRow("upper-case letter beyond ASCII")
            << filters(CommentStatePickerOption::all, QString::fromUtf8("\u00c4RGER")) << "c";
        QTest::newRow("a search that finds nothing") << filters(CommentStatePickerOption::all, "zzz") << "";
    }

    void stateAndSearch()
    {
        QFETCH(CommentFilters, filters);
        QFETCH(QString, listed);
        // The same three groups serve every row. The third sets its text and markup directly to
        // give the search rows distinct content.
        const QList<CommentGroup> groups{
            group(withText("a", "xABCx"), {withState("ra", CommentState::done, "a")}),
            group(withState("b", CommentState::done), {withText("rb", "the Reply of B", "b")}),
            group(with(withState("c", CommentState::unmarked), [](auto &c) {
                c.text = QString::fromUtf8("cafe\u0301 \u00e4rger");
                c.htmlText = "<strong>c</strong>";
            })),
        };
        // No mentioned users are passed, since no row here selects an option.
        QCOMPARE(ids(Comments::filterGroupedComments(groups, filters, {})), listed);
    }

    // Each row asks whether one group passes the selected options. All selected options must hold
    // on one and the same comment, either the main comment or a reply.
    void optionsOnOneComment_data()
    {
        QTest::addColumn<CommentGroup>("group");
        QTest::addColumn<QList<CommentFilterOption>>("options");
        QTest::addColumn<bool>("passes");

        const CommentEnvelope main = comment("m");
        // The reply names m as its parent, so it belongs in m's group.
        const CommentEnvelope reply = comment("r", "m");
        QTest::newRow("no option") << group(main) << options() << true;
        QTest::newRow("attachments on the main comment") << group(attached(main)) << options({E::attachments}) << true;
        QTest::newRow("attachments on a reply") << group(main, {attached(reply)}) << options({E::attachments}) << true;
        // A plain fixture reply carries no attachment, so the group fails.
        QTest::newRow("attachments nowhere") << group(main, {reply}) << options({E::attachments}) << false;
        // Private on the main comment and attachments on the reply do not combine across comments.
        QTest::newRow("two options met by two comments")
            << group(privately(main), {attached(reply)}) << options({E::attachments, E::privateComments}) << false;
        // The plain reply fails, but the second reply, both private and attached, meets both
        // options.
        QTest::newRow("two options met by one reply")
            << group(main, {reply, privately(attached(reply))}) << options({E::attachments, E::privateComments})
            << true;
        // Replies needs at least one reply, so the attached main comment alone fails.
        QTest::newRow("replies: none") << group(attached(main)) << options({E::replies, E::attachments}) << false;
        QTest::newRow("replies: one") << group(main, {reply}) << options({E::replies}) << true;
        // The reply's agree count is enough to satisfy Agrees.
        QTest::newRow("agrees") << group(main, {agreed(reply)}) << options({E::agrees}) << true;
        QTest::newRow("no agrees") << group(main, {reply}) << options({E::agrees}) << false;
        QTest::newRow("private") << group(privately(main)) << options({E::privateComments}) << true;
        // Any one of the picked e-mails is enough.
        QTest::newRow("commented by: exact address")
            << group(by(main, "ann@example.com")) << picked(options(), E::commentedBy, {"bob@x", "ann@example.com"})
            << true;
        // E-mails are compared exactly, so a difference in letter case fails.
        QTest::newRow("commented by: letter case differs")
            << group(by(main, "Ann@example.com")) << picked(options(), E::commentedBy, {"ann@example.com"}) << false;
        QTest::newRow("commented by a replier")
            << group(main, {by(reply, "ann@x")}) << picked(options(), E::commentedBy, {"ann@x"}) << true;
        // The private comment and the comment by the picked user are different comments, so the
        // group fails.
        QTest::newRow("commented by and private on different comments")
            << group(privately(main), {by(reply, "ann@x")})
            << picked(options({E::privateComments}), E::commentedBy, {"ann@x"}) << false;
        // The mentioned list built in the test slot ties this user to comment id r, which is this
        // group's reply.
        QTest::newRow("mentions: the reply mentions the user")
            << group(main, {reply}) << picked(options(), E::mentions, {"sam@x"}) << true;
        // The other picked user is mentioned only under a comment id that is not in this group.
        QTest::newRow("mentions: another user")
            << group(main, {reply}) << picked(options(), E::mentions, {"kim@x"}) << false;
        // The attachment is on the main comment but the mention is in the reply, so no single
        // comment meets both.
        QTest::newRow("mentions and attachments on different comments")
            << group(attached(main), {reply}) << picked(options({E::attachments}), E::mentions, {"sam@x"}) << false;
        // Both options are selected with no users picked. The row expects them to impose nothing,
        // so the bare main comment passes.
        QList<CommentFilterOption> selectedWithoutUsers = options({E::mentions, E::commentedBy});
        QTest::newRow("mentions and commented by selected without users") << group(main) << selectedWithoutUsers
                                                                          << true;
    }

    void optionsOnOneComment()
    {
        QFETCH(CommentGroup, group);
        QFETCH(QList<CommentFilterOption>, options);
        QFETCH(bool, passes);
        // "sam@x" is mentioned in the reply only; the look-up of "u-gone" failed, so it has no entry.
        const QList<MentionedUser> mentioned{{"u-sam", "sam@x", "r"}, {"u-kim", "kim@x", "elsewhere"}};
        QCOMPARE(Comments::filterOptionsMatch(group, options, mentioned), passes);
    }

    // Each row gives the expected ids in ascending order and again with reverseOrder set. The
    // reversed list is not simply the ascending list backwards, because tied groups keep their
    // listed order in both directions.
    void order_data()
    {
        QTest::addColumn<QList<CommentGroup>>("groups");
        QTest::addColumn<CommentOrderingEnum>("order");
        QTest::addColumn<QString>("ascending"); // reverseOrder false
        QTest::addColumn<QString>("reversed");

        // Each key is the smallest timed pin: late 3.5, zero 0, mid 4.0. The pin none and untimed
        // have no timed pin, so they tie and come first, in listed order.
        const QList<CommentGroup> timed{group(pinned("late", {12.0, 3.5})), group(pinned("none", {})),
                                        group(pinned("zero", {0.0})), group(pinned("untimed", {std::nullopt})),
                                        group(pinned("mid", {std::nullopt, 4.0}))};
        // Reversed, the timed groups run largest first (mid 4.0, late 3.5, zero 0). The two
        // without a timed pin move to the end, still as listed.
        QTest::newRow("timecode: smallest timed pin, untimed first") << timed << O::timecode
                                                                     << "none untimed zero late mid"
                                                                     << "mid late zero none untimed";

        // b1 and b2 differ only in letter case, so after lowering they tie and keep listed order.
        const QList<CommentGroup> authors{group(by(comment("b1"), "Bea@x")), group(by(comment("a"), "amy@x")),
                                          group(by(comment("b2"), "bea@x")),
                                          group(by(comment("z"), QString::fromUtf8("\u00e9lise@x"))),
                                          group(by(comment("e"), QString::fromUtf8("e\u0301mile@x")))};
        // After lowering and composing, both accented addresses start with the same non-ASCII code
        // point, which sorts after the ASCII letters. The letters that follow then put z before e.
        QTest::newRow("commented by: lower-cased, code points after composition")
            << authors << O::commentedBy << "a b1 b2 z e"
            << "e z b1 b2 a";

        // One address starts outside the Basic Multilingual Plane, which UTF-16 stores as a
        // surrogate pair. The other starts inside it, above the surrogate range.
        const QList<CommentGroup> supplementary{group(by(comment("astral"), QString::fromUtf8("\U0001F600@x"))),
                                                group(by(comment("private"), QString::fromUtf8("\uFF21@x")))};
        // By UTF-16 units the surrogate would sort first. By code points the other address is
        // lower, so private comes before astral.
        QTest::newRow("commented by: code points, not UTF-16 units") << supplementary << O::commentedBy
                                                                     << "private astral"
                                                                     << "astral private";

        const QList<CommentGroup> dates{group(dated("old", "2024-01-01T00:00:00.000Z")),
                                        group(dated("new", "2024-03-01T00:00:00.000Z")),
                                        group(dated("undated", std::nullopt)),
                                        group(dated("sameAsOld", "2024-01-01T00:00:00.000Z"))};
        // Newest comes first when ascending, and the undated comment counts as oldest. old and
        // sameAsOld share a date, so they tie and keep listed order both ways.
        QTest::newRow("date: newest first, ties keep order, undated oldest")
            << dates << O::date << "new old sameAsOld undated"
            << "undated old sameAsOld new";

        const QList<CommentGroup> replies{
            group(comment("quiet1")),
            group(comment("early"), {dated("e1", "2024-05-01T00:00:00.000Z", "early")}),
            group(comment("quiet2")),
            // The last listed reply counts, even when an earlier one is newer.
            group(comment("late"), {dated("l1", "2024-09-01T00:00:00.000Z", "late"),
                                    dated("l2", "2024-06-01T00:00:00.000Z", "late")}),
            group(comment("undatedReply"), {dated("u1", std::nullopt, "undatedReply")}),
        };
        // Each group's key is its last listed reply: late's l2 is still newer than early's only
        // reply. The undated reply sorts below the dated ones, and groups without replies follow
        // in listed order.
        QTest::newRow("latest reply: groups with replies first")
            << replies << O::latestReply << "late early undatedReply quiet1 quiet2"
            << "quiet1 quiet2 undatedReply early late";
    }

    void order()
    {
        QFETCH(QList<CommentGroup>, groups);
        QFETCH(CommentOrderingEnum, order);
        QFETCH(QString, ascending);
        QFETCH(QString, reversed);
        // The same list is run in both directions, changing only reverseOrder on one option value.
        CommentOrderOption option(order);
        QCOMPARE(ids(Comments::orderGroupedComments(groups, option)), ascending);
        option.reverseOrder = true;
        QCOMPARE(ids(Comments::orderGroupedComments(groups, option)), reversed);
    }

    // With All and no search or options, nothing is dropped and the default ordering applies. a
    // has no pins and so comes before b's pin at 5, and reversing puts b first.
    void nothingToFilterOnlySorts()
    {
        const QList<CommentGroup> groups{group(pinned("b", {5})), group(withState("a", CommentState::done))};
        CommentFilters all = filters(CommentStatePickerOption::all);
        QCOMPARE(ids(Comments::filterGroupedComments(groups, all, {})), QStringLiteral("a b"));
        all.orderOption.reverseOrder = true;
        QCOMPARE(ids(Comments::filterGroupedComments(groups, all, {})), QStringLiteral("b a"));
    }

    // The message follows a priority: no comments at all, then a non-empty search, then any
    // selected option, then the state picker's own wording.
    void emptyMessage_data()
    {
        QTest::addColumn<bool>("noComments");
        QTest::addColumn<CommentFilters>("filters");
        QTest::addColumn<QString>("message");

        using P = CommentStatePickerOption;
        QTest::newRow("no comments, whatever the filters")
            << true << filters(P::done, "x", options({E::agrees})) << "There are no comments.";
        QTest::newRow("search before options") << false << filters(P::done, "x", options({E::agrees}))
                                               << "No comments match your search.";
        QTest::newRow("options before state") << false << filters(P::done, {}, options({E::agrees}))
                                              << "No comments match your filters.";
        // With All and nothing else narrowing the list, the message matches the one for no
        // comments.
        QTest::newRow("all") << false << filters(P::all) << "There are no comments.";
        QTest::newRow("unmarked") << false << filters(P::unmarked) << "There are no unmarked comments.";
        QTest::newRow("to-do") << false << filters(P::todo) << "There are no to-dos.";
        QTest::newRow("done") << false << filters(P::done) << "There are no comments marked as done.";
    }

    void emptyMessage()
    {
        QFETCH(bool, noComments);
        QFETCH(CommentFilters, filters);
        QFETCH(QString, message);
        QCOMPARE(Comments::getEmptyFilterMessage(noComments, filters), message);
    }

    void defaultOptions()
    {
        QList<E> order;
        // Each default option must equal one built from its id alone, and the ids must come in the
        // panel's fixed order.
        for (const CommentFilterOption &o : Comments::defaultCommentFilterOptions()) {
            QCOMPARE(o, CommentFilterOption(o.id));
            order.append(o.id);
        }
        QCOMPARE(order, (QList{E::attachments, E::replies, E::privateComments, E::mentions, E::commentedBy, E::agrees}));
    }
};

// QTEST_GUILESS_MAIN builds a main with a QCoreApplication, which is enough for these tests.
QTEST_GUILESS_MAIN(TestCommentFiltering)
#include "tst_commentfiltering.moc"
