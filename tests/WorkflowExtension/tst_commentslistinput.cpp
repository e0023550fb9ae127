// The comments list and the reply composer as the editor shows them, on a proof with thousands of
// comments, with the pointer, the wheel and the keys going through the Qt Quick widget. The cards
// stay in order without gaps or overlaps whatever height a rebuilt card takes, and the list's top
// stays reachable; a card dropped and built again keeps the user's choices; a mark answered after
// its card left the list still reaches the panel's groups; a composer whose replies stop being
// allowed goes without a warning; the wheel scrolls over a reply being sent; and the keys land on a
// card in sight after a search took away the card that had them. Any QML warning fails.

#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "CommentsListPanel.h"

#include <QStyleHints>
#include <QtTest>

using namespace CommentsList;

class TestCommentsListInput : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQmlWarnings(); }

    // The reply open and written in on the second card, the list dragged to its end and back by
    // the scroll bar, then turned by the wheel: after each step the cards follow each other and
    // the first card's top is the list's top.
    void anOpenComposerKeepsTheCardsInOrder_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("620x600") << QSize(620, 600);
        QTest::newRow("1400x900") << QSize(1400, 900);
    }
    void anOpenComposerKeepsTheCardsInOrder()
    {
        QFETCH(QSize, size);
        ListPanel p(size);
        QVERIFY(p.open());
        QVERIFY(p.writeInSecondCard(QStringLiteral("The logo comes in late here, hold it two more seconds")));
        QQuickItem *second = p.card(1);
        const QString secondName = second->objectName();
        QTRY_COMPARE(p.layoutFault(), QString());

        p.dragThumb(true);
        QCOMPARE(p.rest(), QString());
        QTRY_COMPARE(p.layoutFault(), QString());
        QTRY_VERIFY(p.card(p.cardCount() - 1));

        p.dragThumb(false);
        QCOMPARE(p.rest(), QString());
        QTRY_COMPARE(p.layoutFault(), QString());
        QTRY_VERIFY(p.atTop());
        QTRY_VERIFY(p.card(1) && p.card(1)->objectName() == secondName);
        QVERIFY(findItem(p.card(1), QStringLiteral("replyEditor")));

        for (const int notches : {5, -25, 18}) {
            p.wheel(notches, p.overList());
            QCOMPARE(p.rest(), QString());
            QTRY_COMPARE(p.layoutFault(), QString());
        }
        // The top stays within reach.
        p.wheel(40, p.overList());
        QCOMPARE(p.rest(), QString());
        QTRY_COMPARE(p.layoutFault(), QString());
        QTRY_VERIFY(p.atTop());
    }

    // A reply set private, then closed empty: the card dropped out of sight and built again offers
    // the reply private still.
    void aRebuiltCardKeepsThePrivacyChoice()
    {
        ListPanel p({620, 600});
        QVERIFY(p.open());
        QTRY_VERIFY(p.card(1));
        QQuickItem *second = p.card(1);
        QVERIFY(p.clickIn(second, QStringLiteral("replyButton")));
        QTRY_VERIFY(findItem(second, QStringLiteral("privateButton")));
        QQuickItem *privacy = findItem(second, QStringLiteral("privateButton"));
        QCOMPARE(privacy->property("toolTip").toString(), QStringLiteral("Make private"));
        QVERIFY(p.clickIn(second, QStringLiteral("privateButton")));
        QTRY_COMPARE(privacy->property("toolTip").toString(), QStringLiteral("Make public"));
        QVERIFY(p.clickIn(second, QStringLiteral("closeReplyButton")));
        QTRY_VERIFY(!findItem(second, QStringLiteral("composerBox")));
        // The keys leave the card (which would keep it made), for the proof search.
        QQuickItem *search = p.item(QStringLiteral("searchField"));
        p.click(p.middleOf(search));
        QTRY_VERIFY(search->hasActiveFocus());

        const QPointer<QQuickItem> dropped(second);
        p.dragThumb(true);
        QTRY_VERIFY(!dropped);
        p.dragThumb(false);
        QTRY_VERIFY(p.atTop());
        QTRY_VERIFY(p.card(1));
        second = p.card(1);
        QVERIFY(p.clickIn(second, QStringLiteral("replyButton")));
        QTRY_VERIFY(findItem(second, QStringLiteral("privateButton")));
        QCOMPARE(findItem(second, QStringLiteral("privateButton"))->property("toolTip").toString(),
                 QStringLiteral("Make public"));
    }

    // Done ticked (or cleared) on the first card, then the state picker switched so that the card
    // leaves the list before the service answers: the answer still reaches the panel's group, and
    // the view that lists the new state shows it.
    void aMarkAnsweredAfterItsCardLeftIsKept_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("switchedTo");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("answered"); // CommentState
        QTest::addColumn<QString>("listedUnder");
        QTest::newRow("done in To-do") << "To-do" << "Unmarked" << "markCommentAs" << int(CommentState::done)
                                       << "Done";
        // Clearing Done leaves a to-do on the fake service.
        QTest::newRow("cleared in Done") << "Done" << "Unmarked" << "unmarkCommentAs" << int(CommentState::todo)
                                         << "To-do";
    }
    void aMarkAnsweredAfterItsCardLeftIsKept()
    {
        QFETCH(QString, view);
        QFETCH(QString, switchedTo);
        QFETCH(QString, operation);
        QFETCH(int, answered);
        QFETCH(QString, listedUnder);
        ListPanel p({1400, 900}, 500);
        QVERIFY(p.open(view));
        QTRY_VERIFY(p.card(0));
        QQuickItem *first = p.card(0);
        const QString groupId = first->property("groupId").toString();
        p.fakes.proofService.setMode(operation, FakeProofService::Mode::Hold);
        QVERIFY(p.clickIn(first, QStringLiteral("doneCheckBox_") + groupId));
        QTRY_COMPARE(p.fakes.proofService.heldCount(operation), 1);

        CommentsPanelViewModel *panel = p.panel();
        panel->setSelectedStateOption(switchedTo);
        const auto listed = [panel, &groupId] {
            const QList<CommentGroup> groups = panel->filteredComments();
            return std::any_of(groups.cbegin(), groups.cend(),
                               [&](const CommentGroup &group) { return group.mainComment.id == groupId; });
        };
        QTRY_VERIFY(!listed());
        const QPointer<QQuickItem> gone(first);
        QTRY_VERIFY(!gone);
        QCOMPARE(p.fakes.proofService.releaseHeld(operation), 1);
        const auto recorded = [panel, &groupId] {
            for (const CommentGroup &group : panel->groupedComments())
                if (group.mainComment.id == groupId)
                    return int(group.mainComment.state);
            return -1;
        };
        QTRY_COMPARE(recorded(), answered);

        // Listed where its new state is, with the mark the service holds.
        panel->setSelectedStateOption(listedUnder);
        QTRY_VERIFY(listed());
        QTRY_VERIFY(p.item(QStringLiteral("commentCard_") + groupId));
        QQuickItem *box = p.item(QStringLiteral("commentCard_") + groupId, QStringLiteral("doneCheckBox_") + groupId);
        QVERIFY(box);
        QCOMPARE(box->property("shownChecked").toBool(), answered == int(CommentState::done));
    }

    // Done ticked on a to-do under All, the card dropped (Unmarked) and built again (All) before the
    // service answers: the card made again shows the answer once it comes.
    void aCardMadeAgainShowsTheAnswerToAnEarlierMark()
    {
        ListPanel p({1400, 900}, 500);
        QVERIFY(p.open());
        CommentsPanelViewModel *panel = p.panel();
        const QList<CommentGroup> listed = panel->filteredComments();
        const auto todo = std::find_if(listed.cbegin(), listed.cend(),
                                       [](const CommentGroup &group) { return group.mainComment.state == CommentState::todo; });
        QVERIFY(todo != listed.cend() && todo - listed.cbegin() < 5);
        const int index = int(todo - listed.cbegin());
        const QString groupId = todo->mainComment.id;
        QVERIFY(p.builtCard(index));
        p.fakes.proofService.setMode(QStringLiteral("markCommentAs"), FakeProofService::Mode::Hold);
        QVERIFY(p.clickIn(p.card(index), QStringLiteral("doneCheckBox_") + groupId));
        QTRY_COMPARE(p.fakes.proofService.heldCount(QStringLiteral("markCommentAs")), 1);

        const QPointer<QQuickItem> dropped(p.card(index));
        panel->setSelectedStateOption(QStringLiteral("Unmarked"));
        QTRY_VERIFY(!dropped);
        panel->setSelectedStateOption(QStringLiteral("All"));
        QVERIFY(p.builtCard(index));
        QCOMPARE(p.card(index)->objectName(), QStringLiteral("commentCard_") + groupId);
        QQuickItem *done = findItem(p.card(index), QStringLiteral("doneCheckBox_") + groupId);
        QQuickItem *todoBox = findItem(p.card(index), QStringLiteral("todoCheckBox_") + groupId);
        QVERIFY(done && todoBox);
        QVERIFY(!done->property("shownChecked").toBool());
        QVERIFY(todoBox->property("shownChecked").toBool());

        QCOMPARE(p.fakes.proofService.releaseHeld(QStringLiteral("markCommentAs")), 1);
        QTRY_VERIFY(done->property("shownChecked").toBool());
        QVERIFY(!todoBox->property("shownChecked").toBool());
        QCOMPARE(panel->groups()->group(groupId)->mainComment.state, CommentState::done);
    }

    // A card with its composer open and its reply held by the service; the proof is stored again
    // without replies allowed: the composer goes without a warning, and the held reply still lands.
    void aComposerGoesWhenRepliesStopBeingAllowed()
    {
        ListPanel p({800, 720}, 0);
        QVERIFY(p.open());
        QTRY_VERIFY(p.card(0));
        QQuickItem *first = p.card(0);
        const QString groupId = first->property("groupId").toString();
        QVERIFY(p.clickIn(first, QStringLiteral("replyButton")));
        QTRY_VERIFY(findItem(first, QStringLiteral("replyEditor")));
        QTRY_VERIFY(findItem(first, QStringLiteral("replyEditor"))->hasActiveFocus());
        QTest::keyClicks(p.quick, QStringLiteral("Thanks"));
        p.fakes.proofService.setMode(QStringLiteral("sendReply"), FakeProofService::Mode::Hold);
        QQuickItem *send = findItem(first, QStringLiteral("sendButton"));
        QTRY_VERIFY(send->isEnabled());
        QVERIFY(p.clickIn(first, QStringLiteral("sendButton")));
        QTRY_COMPARE(p.fakes.proofService.heldCount(QStringLiteral("sendReply")), 1);
        QTRY_VERIFY(findItem(first, QStringLiteral("sendingLayer")));

        CommentsPanelViewModel *panel = p.panel();
        SelectedProofModel *selection = panel->environment()->selectedProofModel();
        Proof proof = *selection->proof();
        proof.canAddCommentReplies = false;
        for (Proof &served : p.fakes.proofService.proofs)
            if (served.id == proof.id)
                served.canAddCommentReplies = false;
        selection->setProof(proof);
        QTRY_VERIFY(p.card(0));
        QTRY_VERIFY(!findItem(p.card(0), QStringLiteral("replyButton")));
        QVERIFY(!findItem(p.card(0), QStringLiteral("composerBox")));

        QCOMPARE(p.fakes.proofService.releaseHeld(QStringLiteral("sendReply")), 1);
        const auto repliesOf = [panel, &groupId] {
            for (const CommentGroup &group : panel->groupedComments())
                if (group.mainComment.id == groupId)
                    return std::count_if(group.replies.cbegin(), group.replies.cend(), [](const CommentEnvelope &reply) {
                        return reply.text == QStringLiteral("Thanks");
                    });
            return qsizetype(-1);
        };
        QTRY_COMPARE(repliesOf(), qsizetype(1));
        QTRY_VERIFY(!findItem(p.card(0), QStringLiteral("replyButton")));
    }

    // The wheel over a reply being sent scrolls the list.
    void theWheelScrollsOverAReplyBeingSent()
    {
        ListPanel p({620, 600});
        QVERIFY(p.open());
        QTRY_VERIFY(p.card(0));
        QQuickItem *first = p.card(0);
        QVERIFY(p.clickIn(first, QStringLiteral("replyButton")));
        QTRY_VERIFY(findItem(first, QStringLiteral("replyEditor")));
        QTRY_VERIFY(findItem(first, QStringLiteral("replyEditor"))->hasActiveFocus());
        QTest::keyClicks(p.quick, QStringLiteral("Thanks"));
        p.fakes.proofService.setMode(QStringLiteral("sendReply"), FakeProofService::Mode::Hold);
        QTRY_VERIFY(findItem(first, QStringLiteral("sendButton"))->isEnabled());
        QVERIFY(p.clickIn(first, QStringLiteral("sendButton")));
        QTRY_VERIFY(findItem(first, QStringLiteral("sendingLayer")));
        QCOMPARE(p.rest(), QString());

        QQuickItem *layer = findItem(first, QStringLiteral("sendingLayer"));
        const QRectF inSight = p.sceneRect(layer).intersected(p.sceneRect(p.list()));
        QVERIFY(!inSight.isEmpty());
        const QPoint over = inSight.center().toPoint();
        const qreal before = p.contentY();
        p.wheel(-3, over);
        QCOMPARE(p.rest(), QString());
        QVERIFY(p.contentY() > before + 20);
        QCOMPARE(p.layoutFault(), QString());
        QCOMPARE(p.fakes.proofService.releaseHeld(QStringLiteral("sendReply")), 1);
    }

    // The keys in the second card (its reply written in, or the card reached by Tab and Down), then
    // the comment search typed so that the card leaves the list; the wheel turned and the keys
    // moved from card to card; the search cleared, which brings the card back, and the same again.
    // No warning on the way; after every move the card with the keys is in sight with its ring, and
    // the list keeps made no more than the cards it places and the one with the keys.
    void theKeysLandInSightAfterASearchDropsTheirCard_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("reply written in") << true;
        QTest::newRow("card reached by the keys") << false;
    }
    void theKeysLandInSightAfterASearchDropsTheirCard()
    {
        QFETCH(bool, written);
        // The search field is clicked again and again: each click is one of its own, never the
        // second half of a double click (which leaves the keys where they were).
        QStyleHints *hints = QGuiApplication::styleHints();
        const auto restore = qScopeGuard(
            [hints, interval = hints->mouseDoubleClickInterval()] { hints->setMouseDoubleClickInterval(interval); });
        hints->setMouseDoubleClickInterval(0);
        ListPanel p({620, 600}, 500);
        QVERIFY(p.open());
        QQuickItem *search = p.item(QStringLiteral("commentSearch"));
        QVERIFY(search);
        if (written) {
            QVERIFY(p.writeInSecondCard(QStringLiteral("Hold the logo")));
        } else {
            QVERIFY(p.tabIntoList(search));
            QTRY_VERIFY(p.focusedCard() == p.card(0));
            p.key(Qt::Key_Down);
        }
        QTRY_VERIFY(p.card(1) && p.focusedCard() == p.card(1));
        const QPointer<QQuickItem> holder(p.card(1));
        const QString holderName = holder->objectName();
        const int all = p.cardCount();

        p.click(p.middleOf(search));
        QTRY_VERIFY(search->hasActiveFocus());
        QTest::keyClicks(p.quick, QStringLiteral("Frame 2"));
        QTRY_VERIFY(!holder);
        const int found = p.cardCount();
        QVERIFY(found > 3 && found < all);

        // The list read elsewhere with the wheel, the keys brought in from the search field and
        // moved down `presses` cards, the list read elsewhere again and the keys moved up one.
        const auto stepThrough = [&p, search](int presses) {
            p.wheel(-2, p.overList());
            QCOMPARE(p.rest(), QString());
            QVERIFY(p.tabIntoList(search));
            QCOMPARE(p.rest(), QString());
            QCOMPARE(p.keysFault(), QString());
            const int count = p.cardCount();
            const int last = std::min(p.focusedCard()->property("index").toInt() + presses, count - 1);
            for (int press = 1; press <= presses; ++press) {
                p.key(Qt::Key_Down);
                QCOMPARE(p.rest(), QString());
                const QString fault = p.keysFault();
                QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("Down %1: %2").arg(press).arg(fault)));
            }
            QCOMPARE(p.focusedCard()->property("index").toInt(), last);
            p.wheel(3, p.overList());
            QCOMPARE(p.rest(), QString());
            QVERIFY(!p.keysFault().isEmpty());
            p.key(Qt::Key_Up);
            QCOMPARE(p.rest(), QString());
            QCOMPARE(p.keysFault(), QString());
            QCOMPARE(p.focusedCard()->property("index").toInt(), last - 1);
            QTRY_VERIFY(p.madeCards() <= p.builtCards().size() + 1);
        };
        // Past the last card found.
        stepThrough(found + 2);
        if (QTest::currentTestFailed())
            return;

        // Cleared with Escape: the card comes back, and the keys go on.
        p.click(p.middleOf(search));
        QTRY_VERIFY(search->hasActiveFocus());
        p.key(Qt::Key_Escape);
        QTRY_COMPARE(p.cardCount(), all);
        p.list()->setProperty("contentY", p.list()->property("originY"));
        QCOMPARE(p.rest(), QString());
        QTRY_VERIFY(p.item(holderName));
        stepThrough(30);
    }
};

QTEST_MAIN(TestCommentsListInput)
#include "tst_commentslistinput.moc"
