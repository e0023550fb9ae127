/*
 * Tests the comment list's filter and order options and the raw values of CommentState. A filter
 * option takes its display name from its kind when built and keeps that name after the id changes,
 * while an order option's name() follows the current id. Equality and hashing of filter options
 * cover the selected flag and both user lists, in order.
 */
#include "Halvane/Extensions/JSON.h"
#include "Halvane/Models/CommentOptions.h"

#include <QSet>
#include <QTest>

using namespace Halvane;

class TestCommentOptions : public QObject
{
    Q_OBJECT

private slots:
    void filterOptionStartsOff()
    {
        const CommentFilterOption option(CommentFilterOptionEnum::privateComments);
        QCOMPARE(option.id, CommentFilterOptionEnum::privateComments);
        QCOMPARE(option.name, QStringLiteral("Private comments"));
        QVERIFY(!option.selected);
        QVERIFY(!option.isDisabled);
        QVERIFY(option.commentUsersSelected.isEmpty());
        QVERIFY(option.mentionedUsersSelected.isEmpty());
        QCOMPARE(CommentFilterOption(CommentFilterOptionEnum::imported).name, QStringLiteral("Imported comments"));
    }

    // name is fixed at construction, so changing id later leaves it unchanged.
    void filterOptionKeepsItsName()
    {
        CommentFilterOption option(CommentFilterOptionEnum::agrees);
        option.id = CommentFilterOptionEnum::replies;
        QCOMPARE(option.name, QStringLiteral("Agrees"));
    }

    void filterOptionEqualityAndHash()
    {
        CommentFilterOption option(CommentFilterOptionEnum::commentedBy);
        option.commentUsersSelected = {"a@example.com", "b@example.com"};
        CommentFilterOption other = option;
        QCOMPARE(other, option);
        QCOMPARE(qHash(other), qHash(option));

        // selected takes part in both equality and hash.
        other.selected = true;
        QVERIFY(other != option);
        QVERIFY(qHash(other) != qHash(option));

        other = option;
        // The same addresses in another order make another option, so the lists are compared in
        // order.
        other.commentUsersSelected = {"b@example.com", "a@example.com"};
        QVERIFY(other != option);

        // The same addresses under the other filter's list are another option.
        other = option;
        other.mentionedUsersSelected = other.commentUsersSelected;
        other.commentUsersSelected.clear();
        QVERIFY(other != option);
        QVERIFY(qHash(other) != qHash(option));
        QCOMPARE(QSet<CommentFilterOption>({option, other, option}).size(), 2);
    }

    // name() is computed from id on each call, unlike CommentFilterOption's stored name.
    void orderOption()
    {
        CommentOrderOption option(CommentOrderingEnum::timecode);
        QCOMPARE(option.name(), QStringLiteral("Timecode (default)"));
        QVERIFY(!option.reverseOrder);
        option.reverseOrder = true;
        QVERIFY(option != CommentOrderOption(CommentOrderingEnum::timecode));
        option.id = CommentOrderingEnum::latestReply;
        QCOMPARE(option.name(), QStringLiteral("Latest reply"));
    }

    void orderCases()
    {
        QCOMPARE(allCases<CommentOrderingEnum>(),
                 (QList{CommentOrderingEnum::commentedBy, CommentOrderingEnum::date, CommentOrderingEnum::latestReply,
                        CommentOrderingEnum::timecode}));
        // Raw values are matched exactly, with no trimming or prefix match.
        QCOMPARE(fromRawValue<CommentOrderingEnum>(u"Timecode (default)"), CommentOrderingEnum::timecode);
        QCOMPARE(fromRawValue<CommentOrderingEnum>(u"Timecode"), std::nullopt);
        QCOMPARE(fromRawValue<CommentFilterOptionEnum>(u"Commented by"), CommentFilterOptionEnum::commentedBy);
        QCOMPARE(fromRawValue<CommentFilterOptionEnum>(u"Commented by "), std::nullopt);
    }

    // CommentState encodes as its lower-case raw string, rejects other cases and non-string JSON,
    // and hashes as that string.
    void commentState()
    {
        QCOMPARE(fromRawValue<CommentState>(u"done"), CommentState::done);
        QCOMPARE(fromRawValue<CommentState>(u"Done"), std::nullopt);
        QCOMPARE(toJSONString(CommentState::todo), QString("\"todo\""));
        QCOMPARE(fromJSONString<CommentState>("\"unmarked\""), CommentState::unmarked);
        QVERIFY(!fromJSONString<CommentState>("\"TODO\""));
        QVERIFY(!fromJSONString<CommentState>("1"));
        QCOMPARE(qHash(CommentState::done), qHash(QStringLiteral("done")));
    }
};

QTEST_GUILESS_MAIN(TestCommentOptions)
#include "tst_commentoptions.moc"
