/*
 * Tests how a flat list of comments becomes groups of a main comment with its replies, and how
 * commenters and mentioned users are collected. groupComments is checked for listed order, replies
 * listed before their main comment, dropped orphans and replies to replies, and duplicate main
 * ids. Results are compared as strings of the form id[reply,reply]. findCommentUsers is checked
 * for unique commenters and for one placeholder per mention in each comment's HTML, and mentionsOf
 * for filling a looked-up user's e-mail into its placeholders.
 */
#include "CommentFixtures.h"
#include "WorkflowExtension/Components/Comments/List/CommentGrouping.h"

#include <QTest>

using namespace Halvane;
using namespace CommentFixtures;
using Comments::findCommentUsers;
using Comments::groupComments;

class TestCommentGrouping : public QObject
{
    Q_OBJECT

private slots:
    void grouping_data()
    {
        QTest::addColumn<QList<CommentEnvelope>>("comments");
        QTest::addColumn<QString>("groups");

        // c makes a main comment, and r makes a reply that names its parent id.
        const auto c = [](const QString &id) { return comment(id); };
        const auto r = [](const QString &id, const QString &parent) { return comment(id, parent); };

        QTest::newRow("none") << QList<CommentEnvelope>{} << "";
        QTest::newRow("main comments keep the listed order") << QList{c("b"), c("a"), c("c")} << "b[] a[] c[]";
        // Replies join in the order they are listed, not by id, so r2 comes before r1.
        QTest::newRow("replies in listed order") << QList{c("a"), r("r2", "a"), c("b"), r("r1", "a"), r("r3", "b")}
                                                 << "a[r2,r1] b[r3]";
        // A reply listed before its main comment is still joined to it.
        QTest::newRow("reply listed before its main comment") << QList{r("r1", "a"), c("a"), r("r2", "a")}
                                                              << "a[r1,r2]";
        // A reply whose parent is not among the main comments is dropped.
        QTest::newRow("orphan reply dropped") << QList{c("a"), r("r1", "gone"), r("r2", "a")} << "a[r2]";
        // Nesting is one level deep: r2's parent is the reply r1, not a main comment, so r2 is
        // dropped.
        QTest::newRow("reply to a reply dropped") << QList{c("a"), r("r1", "a"), r("r2", "r1")} << "a[r1]";
        // The second comment with id a starts no new group, and r2, listed after it, still joins
        // the first group.
        QTest::newRow("duplicate main id: first wins, replies join it")
            << QList{c("a"), r("r1", "a"), with(c("a"), [](auto &x) { x.text = "second"; }), r("r2", "a")}
            << "a[r1,r2]";
    }

    void grouping()
    {
        QFETCH(QList<CommentEnvelope>, comments);
        QFETCH(QString, groups);
        QCOMPARE(describe(groupComments(comments)), groups);
    }

    void firstOfEqualIdsIsKeptWhole()
    {
        const QList<CommentEnvelope> comments{with(comment("a"), [](auto &x) { x.text = "first"; }),
                                              with(comment("a"), [](auto &x) { x.text = "second"; })};
        // The kept group's main comment must be the first record, text included, with nothing
        // taken from the second.
        const QList<CommentGroup> groups = groupComments(comments);
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups[0].mainComment.text, QStringLiteral("first"));
    }

    void commenters_data()
    {
        QTest::addColumn<QList<CommentUser>>("authors");
        QTest::addColumn<QList<CommentUser>>("expected");

        const CommentUser ann{"u-ann", "ann@example.com"};
        const CommentUser bob{"u-bob", "bob@example.com"};
        const CommentUser annElsewhere{"u-ann", "ann@elsewhere.example"};
        // A commenter is identified by id and e-mail together and is listed once, in order of
        // first appearance.
        QTest::newRow("an author of several comments is listed once")
            << QList{ann, bob, ann, ann} << QList{ann, bob};
        // annElsewhere shares ann's id but not her e-mail, so both are listed.
        QTest::newRow("the same id with another e-mail is another commenter")
            << QList{ann, annElsewhere, ann} << QList{ann, annElsewhere};
    }

    void commenters()
    {
        QFETCH(QList<CommentUser>, authors);
        QFETCH(QList<CommentUser>, expected);
        QList<CommentEnvelope> comments;
        // Odd-indexed comments are replies to comment 0, so reply authors are gathered along with
        // main-comment authors.
        for (qsizetype i = 0; i < authors.size(); ++i)
            comments.append(with(comment(QString::number(i), i % 2 ? std::optional<QString>("0") : std::nullopt),
                                 [&](auto &x) { x.user = authors[i]; }));
        QCOMPARE(findCommentUsers(comments).commenters, expected);
    }

    void mentions_data()
    {
        QTest::addColumn<QStringList>("htmlTexts"); // one comment per text, ids c0, c1, ...
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("placeholders"); // "<user>@<comment>"

        // A mention is a data-mention-user-id attribute with a non-empty value in double quotes.
        // It may follow other attributes in the tag, as in u2.
        const QString u1 = R"(<span data-mention-user-id="u-1">@One</span>)";
        const QString u2 = R"(<span class="m" data-mention-user-id="u-2">@Two</span>)";
        QTest::newRow("no mention") << QStringList{"<p>plain</p>"} << QStringList{} << QStringList{};
        // mentionedIds holds each id once, while placeholders get one entry per occurrence, tagged
        // with the comment's id.
        QTest::newRow("one user in two comments: one id, two entries")
            << QStringList{u1, u1 + u2} << QStringList{"u-1", "u-2"} << QStringList{"u-1@c0", "u-1@c1", "u-2@c1"};
        QTest::newRow("one user twice in one comment: two entries")
            << QStringList{u1 + " and " + u1} << QStringList{"u-1"} << QStringList{"u-1@c0", "u-1@c0"};
        QTest::newRow("ids in order of first appearance") << QStringList{u2, u1, u2} << QStringList{"u-2", "u-1"}
                                                          << QStringList{"u-2@c0", "u-1@c1", "u-2@c2"};
        // An empty value, single quotes and the bare attribute name in plain content all yield
        // nothing.
        QTest::newRow("empty value is not a mention")
            << QStringList{R"(<span data-mention-user-id="">x</span>)"} << QStringList{} << QStringList{};
        QTest::newRow("single quotes are not the pattern")
            << QStringList{"<span data-mention-user-id='u-1'>x</span>"} << QStringList{} << QStringList{};
        QTest::newRow("the plain text is not searched") << QStringList{"<p>data-mention-user-id</p>"} << QStringList{}
                                                        << QStringList{};
    }

    void mentions()
    {
        QFETCH(QStringList, htmlTexts);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, placeholders);
        QList<CommentEnvelope> comments;
        for (qsizetype i = 0; i < htmlTexts.size(); ++i)
            comments.append(with(comment("c" + QString::number(i)), [&](auto &x) {
                x.htmlText = htmlTexts[i];
                // Every plain text holds a mention-like pattern, so u-9 appearing in a result
                // would show the plain text had been searched.
                x.text = R"(data-mention-user-id="u-9")";
            }));
        const Comments::CommentUsersFound found = findCommentUsers(comments);
        QCOMPARE(found.mentionedIds, ids);
        QStringList seen;
        for (const MentionedUser &p : found.placeholders) {
            // Placeholders carry no e-mail yet. mentionsOf fills it in once a user has been looked
            // up.
            QVERIFY(p.email.isEmpty());
            seen.append(p.id + u'@' + p.commentId);
        }
        QCOMPARE(seen, placeholders);
    }

    // The reply's author counts as a second commenter, and the reply's HTML is searched for
    // mentions.
    void repliesAreSearchedForUsersToo()
    {
        const QList<CommentEnvelope> comments{
            comment("a"),
            with(comment("r", "a"), [](auto &x) { x.htmlText = R"(<b data-mention-user-id="u-7">@S</b>)"; })};
        const Comments::CommentUsersFound found = findCommentUsers(comments);
        QCOMPARE(found.commenters.size(), 2);
        QCOMPARE(found.mentionedIds, QStringList{"u-7"});
    }

    void lookedUpUserAnswersItsPlaceholders()
    {
        const QList<MentionedUser> placeholders{{"u-1", "", "c0"}, {"u-2", "", "c0"}, {"u-1", "", "c3"}};
        SpecialUser one;
        one.id = "u-1";
        one.email = "one@example.com";
        // Only the placeholders with the user's id are returned, in order, with its e-mail filled
        // in. An id that matches none gives an empty list.
        QCOMPARE(Comments::mentionsOf(one, placeholders),
                 (QList<MentionedUser>{{"u-1", "one@example.com", "c0"}, {"u-1", "one@example.com", "c3"}}));
        one.id = "u-unknown";
        QVERIFY(Comments::mentionsOf(one, placeholders).isEmpty());
    }
};

// QTEST_GUILESS_MAIN builds a main with a QCoreApplication, which is enough for these tests.
QTEST_GUILESS_MAIN(TestCommentGrouping)
#include "tst_commentgrouping.moc"
