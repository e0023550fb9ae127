/*
 * Table-driven Qt tests check the pure rules of a comment card: when its Done checkbox is
 * disabled, whether replies may be added, the attachments label and widths, and how pin rows,
 * counters, times and move targets behave for valid and out-of-range indexes. Each _data slot
 * builds rows, and the paired slot fetches them by column name, turns them into a Proof or a pin
 * list and compares the result of one rule.
 */
#include "WorkflowExtension/Components/Comments/Card/CommentRules.h"

#include <QTest>

using Halvane::Pin;
using Halvane::Proof;
using namespace CommentRules;

namespace {

// Builds a Pin with only time and duration set; the duration defaults to absent, so pin(1) has a
// time but no range.
Pin pin(std::optional<double> time, std::optional<double> duration = std::nullopt)
{
    Pin p;
    p.time = time;
    p.duration = duration;
    return p;
}

} // namespace

class TestCommentRules : public QObject
{
    Q_OBJECT

private slots:
    void doneRule_data()
    {
        QTest::addColumn<bool>("hasProof");
        QTest::addColumn<QString>("workflow"); // the proof's: "none", "loaded" or "not loaded"
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("editor");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("disabled");

        // Without a proof the box is enabled, and a proof without a workflow id also leaves it
        // enabled, even at status 70 with nobody signed in.
        QTest::newRow("no proof") << false << "none" << false << false << false << 0 << false;
        QTest::newRow("no workflow") << true << "none" << false << true << false << 70 << false;
        // A workflow id whose workflow is not loaded disables the box, even for a signed-in owner
        // at 50.
        QTest::newRow("workflow not loaded, owner") << true << "not loaded" << true << true << false << 50 << true;
        QTest::newRow("workflow not loaded, no session") << true << "not loaded" << false << false << false << 0 << true;
        QTest::newRow("no session") << true << "loaded" << false << true << true << 50 << true;
        QTest::newRow("neither") << true << "loaded" << true << false << false << 50 << true;
        // Owners may tick Done at 50 and 60 but not at 70 or 100, where also being an editor
        // changes nothing; an editor alone is limited to 50, and owner plus editor at 60 follows
        // the owner rule.
        for (int status : {50, 60}) {
            QTest::addRow("owner at %d", status) << true << "loaded" << true << true << false << status << false;
        }
        for (int status : {70, 100}) {
            QTest::addRow("owner at %d", status) << true << "loaded" << true << true << false << status << true;
            QTest::addRow("owner and editor at %d", status) << true << "loaded" << true << true << true << status << true;
        }
        QTest::newRow("editor at 50") << true << "loaded" << true << false << true << 50 << false;
        QTest::newRow("editor at 60") << true << "loaded" << true << false << true << 60 << true;
        QTest::newRow("owner and editor at 60") << true << "loaded" << true << true << true << 60 << false;
    }

    void doneRule()
    {
        QFETCH(bool, hasProof);
        QFETCH(QString, workflow);
        QFETCH(bool, signedIn);
        QFETCH(bool, owner);
        QFETCH(bool, editor);
        QFETCH(int, status);
        QFETCH(bool, disabled);

        std::optional<Proof> proof;
        if (hasProof) {
            proof.emplace();
            proof->status = status;
            // The current user is the second owner id, so a match anywhere in the list must count,
            // not just a match on the first entry.
            proof->ownerUserIds = owner ? QList<QString>{"x", "me"} : QList<QString>{"x"};
            proof->editorUserIds = editor ? QList<QString>{"me"} : QList<QString>{};
            // Only "none" leaves the workflow id unset; "not loaded" and "loaded" differ only in
            // the flag passed to the rule below.
            if (workflow != u"none")
                proof->workflowId = QStringLiteral("wf-1");
        }
        const auto user = signedIn ? std::optional<QString>("me") : std::nullopt;
        QCOMPARE(disableDoneCheckbox(proof, workflow == u"loaded", user), disabled);
    }

    void canReply_data()
    {
        QTest::addColumn<bool>("hasProof");
        QTest::addColumn<std::optional<bool>>("allowed");
        QTest::addColumn<bool>("expected");
        // No proof forbids replies, an absent flag allows them, and an explicit flag decides.
        QTest::newRow("no proof") << false << std::optional<bool>() << false;
        QTest::newRow("absent") << true << std::optional<bool>() << true;
        QTest::newRow("true") << true << std::optional<bool>(true) << true;
        QTest::newRow("false") << true << std::optional<bool>(false) << false;
    }

    void canReply()
    {
        QFETCH(bool, hasProof);
        QFETCH(std::optional<bool>, allowed);
        QFETCH(bool, expected);
        std::optional<Proof> proof;
        if (hasProof) {
            proof.emplace();
            proof->canAddCommentReplies = allowed;
        }
        QCOMPARE(CommentRules::canReply(proof), expected);
    }

    void attachmentsLabelAndWidths_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("sheetWidth");
        // One attachment gives the singular label without a count and width 95; counts 2 to 9 give
        // 115 and two-digit counts 125, while the sheet widens from 505 to 520 from 8 attachments
        // on.
        QTest::newRow("1") << 1 << "Attachment" << 95 << 505;
        QTest::newRow("2") << 2 << "Attachments (2)" << 115 << 505;
        QTest::newRow("5") << 5 << "Attachments (5)" << 115 << 505;
        QTest::newRow("7") << 7 << "Attachments (7)" << 115 << 505;
        QTest::newRow("8") << 8 << "Attachments (8)" << 115 << 520;
        QTest::newRow("9") << 9 << "Attachments (9)" << 115 << 520;
        QTest::newRow("10") << 10 << "Attachments (10)" << 125 << 520;
        QTest::newRow("12") << 12 << "Attachments (12)" << 125 << 520;
    }

    void attachmentsLabelAndWidths()
    {
        QFETCH(int, count);
        QFETCH(QString, label);
        QFETCH(int, width);
        QFETCH(int, sheetWidth);
        QCOMPARE(attachmentsLabel(count), label);
        QCOMPARE(attachmentsLabelWidth(count), width);
        QCOMPARE(attachmentsSheetWidth(count), sheetWidth);
    }

    void rowVisibilityAndTargets()
    {
        // A single pin hides the pins row but still shows its range pair; moving to the range end
        // gives 10 + 3.5 = 13.5, and moving to the start gives the time, 10.
        const QList<Pin> one{pin(10, 3.5)};
        QVERIFY(!showsPinsRow(one.size()));
        QVERIFY(showsRangePair(one, 0));
        QCOMPARE(rangeMoveTarget(one, 0, false), 13.5);
        QCOMPARE(rangeMoveTarget(one, 0, true), 10.0);

        const QList<Pin> three{pin(1), pin(std::nullopt, 2), pin(7, 0)};
        QVERIFY(showsPinsRow(three.size()));
        // The counter turns a zero-based index into a one-based position over the total.
        QCOMPARE(pinCounterText(0, 3), "1 / 3");
        QCOMPARE(pinCounterText(1, 5), "2 / 5");
        QVERIFY(!showsRangePair(three, 0)); // no duration
        QVERIFY(!showsRangePair(three, 2)); // zero duration
        QCOMPARE(pinMoveTarget(three, 0), 1.0);
        QCOMPARE(pinMoveTarget(three, 1), std::nullopt); // a pin without a time moves nothing
        // Pin 1 has a duration of 2 but no time, so neither end of its range can be computed.
        QCOMPARE(rangeMoveTarget(three, 1, true), std::nullopt);

        // A pin list that shrank under the index: nothing shows, nothing moves, nothing fails.
        QVERIFY(!showsRangePair(one, 4));
        QCOMPARE(pinMoveTarget(one, 4), std::nullopt);
        QCOMPARE(rangeMoveTarget(one, -1, true), std::nullopt);
        QCOMPARE(pinTimeText(one, 4), QString());
        // A pin without a time formats as zero; a ranged pin shows its start and end, 10 and 13.5
        // seconds, as hours, minutes, seconds and hundredths.
        QCOMPARE(pinTimeText({pin(std::nullopt)}, 0), "00:00:00.00");
        QCOMPARE(pinTimeText(one, 0), "00:00:10.00 - 00:00:13.50");
    }
};

// Generates a main() that runs every private slot under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCommentRules)
#include "tst_commentrules.moc"
