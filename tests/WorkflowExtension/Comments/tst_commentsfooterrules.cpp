/*
 * Tests the footer's filter and order helpers on plain lists: picking users into the Commented by
 * and Mentions options, toggling options, resetting the order, deciding when the filter dot shows
 * and removing duplicate mentioned users. Each test starts from
 * Comments::defaultCommentFilterOptions() and checks that the option it touches changed and that
 * every other option still equals a freshly constructed one.
 */
#include "WorkflowExtension/Components/Comments/List/CommentFiltering.h"
#include "WorkflowExtension/Components/Comments/List/CommentsFooterRules.h"

#include <QTest>

using namespace Halvane;
using E = CommentFilterOptionEnum;

namespace {

// Returns the option with the given id; the id has to be in the list, since the result of find_if
// is dereferenced.
const CommentFilterOption &option(const QList<CommentFilterOption> &options, E id)
{
    // A lambda capturing id by value compares each option's id, and the first match is returned.
    return *std::find_if(options.cbegin(), options.cend(), [id](const auto &o) { return o.id == id; });
}

} // namespace

class TestCommentsFooterRules : public QObject
{
    Q_OBJECT

private slots:
    void pickingUsers_data()
    {
        QTest::addColumn<E>("id");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<bool>("selected");

        // Picked emails keep the order in which they were first picked, not alphabetical order.
        QTest::newRow("two commenters, in order of picking") << E::commentedBy << QStringList{"b@x", "a@x"}
                                                             << QStringList{"b@x", "a@x"} << true;
        // Picking an email that is already there removes it, and the option stays selected while
        // any email remains.
        QTest::newRow("unpicking one keeps the option") << E::commentedBy << QStringList{"b@x", "a@x", "b@x"}
                                                        << QStringList{"a@x"} << true;
        // Removing the last picked email also clears the option's selected flag.
        QTest::newRow("unpicking both unselects") << E::commentedBy << QStringList{"b@x", "a@x", "b@x", "a@x"}
                                                  << QStringList{} << false;
        // Mentions keeps its picks in mentionedUsersSelected, not commentUsersSelected.
        QTest::newRow("mentions") << E::mentions << QStringList{"m@x", "n@x", "m@x"} << QStringList{"n@x"} << true;
    }

    void pickingUsers()
    {
        QFETCH(E, id);
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, picked);
        QFETCH(bool, selected);
        QList<CommentFilterOption> options = Comments::defaultCommentFilterOptions();
        for (const QString &email : clicks)
            Comments::pickUser(options, id, email);
        const CommentFilterOption &changed = option(options, id);
        // The list named by id must hold the picks, and the list of the other kind must stay
        // empty.
        QCOMPARE(id == E::mentions ? changed.mentionedUsersSelected : changed.commentUsersSelected, picked);
        QVERIFY((id == E::mentions ? changed.commentUsersSelected : changed.mentionedUsersSelected).isEmpty());
        QCOMPARE(changed.selected, selected);
        // Every other option must compare equal to one constructed from its id alone, so picking
        // touches one entry.
        for (const CommentFilterOption &other : options)
            if (other.id != id)
                QCOMPARE(other, CommentFilterOption(other.id));
    }

    void unpickRemovesTheFirstOccurrenceOnly()
    {
        QList<CommentFilterOption> options = Comments::defaultCommentFilterOptions();
        // Relies on the default list holding commentedBy at index 4; the duplicate "a@x" is seeded
        // directly because picking removes duplicates.
        options[4].commentUsersSelected = {"a@x", "b@x", "a@x"};
        // Removing "a@x" from {a, b, a} drops the first copy only and leaves {b, a}; the option
        // stays selected.
        Comments::pickUser(options, E::commentedBy, "a@x");
        QCOMPARE(option(options, E::commentedBy).commentUsersSelected, (QStringList{"b@x", "a@x"}));
        QVERIFY(option(options, E::commentedBy).selected);
    }

    void pickOnAMissingOptionChangesNothing()
    {
        // A list holding only the attachments option: picking or toggling an absent id, or picking
        // on a non-user option, must leave it equal to the copy.
        QList<CommentFilterOption> options{CommentFilterOption(E::attachments)};
        const auto before = options;
        Comments::pickUser(options, E::commentedBy, "a@x");
        Comments::toggleOption(options, E::agrees);
        Comments::pickUser(options, E::attachments, "a@x"); // not a user option
        QCOMPARE(options, before);
    }

    void toggle()
    {
        QList<CommentFilterOption> options = Comments::defaultCommentFilterOptions();
        // Toggling flips the selected flag, so toggling twice restores the defaults exactly.
        Comments::toggleOption(options, E::privateComments);
        QVERIFY(option(options, E::privateComments).selected);
        Comments::toggleOption(options, E::privateComments);
        QCOMPARE(options, Comments::defaultCommentFilterOptions());
    }

    void dot_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<E>("selectedOption"); // E::imported: none selected
        QTest::addColumn<CommentOrderingEnum>("order");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<bool>("dot");

        using O = CommentOrderingEnum;
        // The dot shows when any option is selected, when the order is not timecode or when it is
        // reversed, and it is hidden while loading whatever the settings.
        QTest::newRow("defaults") << false << E::imported << O::timecode << false << false;
        QTest::newRow("an option") << false << E::agrees << O::timecode << false << true;
        QTest::newRow("another order") << false << E::imported << O::date << false << true;
        QTest::newRow("reversed timecode") << false << E::imported << O::timecode << true << true;
        QTest::newRow("loading hides it") << true << E::agrees << O::date << true << false;
    }

    void dot()
    {
        QFETCH(bool, loading);
        QFETCH(E, selectedOption);
        QFETCH(CommentOrderingEnum, order);
        QFETCH(bool, reversed);
        QFETCH(bool, dot);
        QList<CommentFilterOption> options = Comments::defaultCommentFilterOptions();
        // Toggling the row's option marks it selected before the dot rule is asked.
        Comments::toggleOption(options, selectedOption);
        CommentOrderOption orderOption(order);
        orderOption.reverseOrder = reversed;
        QCOMPARE(Comments::showsFilterDot(loading, options, orderOption), dot);
    }

    void resetOrderKeepsNothingElse()
    {
        // Resetting from reversed latestReply must give plain timecode order with reverseOrder
        // cleared, equal to a freshly constructed option.
        CommentOrderOption order(CommentOrderingEnum::latestReply);
        order.reverseOrder = true;
        Comments::resetOrder(order);
        QCOMPARE(order, CommentOrderOption(CommentOrderingEnum::timecode));
    }

    void mentionedUsersOncePerAddress()
    {
        // u-1 appears twice and u-3 shares one@x with u-1: one entry per email is kept, the first
        // one met, in input order.
        const QList<MentionedUser> mentioned{
            {"u-1", "one@x", "c1"}, {"u-2", "two@x", "c1"}, {"u-1", "one@x", "c2"}, {"u-3", "one@x", "c3"}};
        QCOMPARE(Comments::uniqueUsers(mentioned), (QList<MentionedUser>{{"u-1", "one@x", "c1"}, {"u-2", "two@x", "c1"}}));
    }
};

// Generates a main() running every slot under a QCoreApplication.
QTEST_GUILESS_MAIN(TestCommentsFooterRules)
#include "tst_commentsfooterrules.moc"
