// The comments list and the reply composer as the editor shows them, on a proof with thousands of
// comments, with the pointer, the wheel and the keys going through the Qt Quick widget. The cards
// stay in order without gaps or overlaps whatever height a rebuilt card takes, and the list's top
// stays reachable; a card dropped and built again keeps the user's choices; a mark answered after
// its card left the list still reaches the panel's groups; a composer whose replies stop being
// allowed goes without a warning; the wheel scrolls over a reply being sent; the key focus
// stays in sight while the composer grows under it; and a list read away from the text being
// written stays where it is read. The tests wait for the list to come to rest, step by step, not
// for a time. Any QML warning fails.
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Support/PanelWidget.h"

#include <QEventLoop>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>

#include <QtTest>

#include <algorithm>

using namespace Halvane;
using PanelWidget::findItem;
using PanelWidget::Panel;

namespace {

const QString proofId = QStringLiteral("p-1001");

// `total` comments of the proof: two in five are main comments, every other one with three
// replies; states, privacy and pins vary, so the cards differ in height.
QList<CommentEnvelope> manyComments(int total)
{
    QList<CommentEnvelope> list;
    const auto make = [&list](int i, std::optional<QString> parent) {
        CommentEnvelope c;
        c.id = QStringLiteral("m-%1").arg(i);
        c.proofId = proofId;
        c.parentCommentId = std::move(parent);
        c.user = {QStringLiteral("user-%1").arg(i % 20), QStringLiteral("reviewer%1@example.com").arg(i % 20)};
        c.text = QStringLiteral("Look at frame %1 before the next cut").arg(i);
        if (i % 3 == 0)
            c.text += QStringLiteral(", and hold the logo longer: the colour drifts in the second half");
        c.htmlText = QStringLiteral("<p>%1</p>").arg(c.text);
        c.state = CommentState(i % 3);
        c.isPrivate = i % 11 == 0;
        c.pins = {Pin{.time = (i * 37) % 600 + 0.5}, Pin{.time = std::nullopt}};
        c.createdDate = QStringLiteral("2024-03-%1T10:00:00.000Z").arg(1 + i % 28, 2, 10, QChar(u'0'));
        list.append(c);
    };
    for (int i = 0; list.size() < total; ++i) {
        make(i, std::nullopt);
        if (i % 2 == 0)
            for (int r = 0; r < 3 && list.size() < total; ++r)
                make(100'000 + i * 3 + r, QStringLiteral("m-%1").arg(i));
    }
    return list;
}

// The panel on the proof with many comments, listed under All.
class ListPanel : public Panel
{
public:
    explicit ListPanel(QSize size, int comments = 5000) : Panel(size)
    {
        // A member of the proof's team: the composer offers its privacy button.
        Session session = *fakes.sessionStore.session();
        session.user.teamId = QStringLiteral("t-northwind");
        fakes.sessionStore.setSession(session);
        if (comments > 0)
            fakes.proofService.comments = manyComments(comments);
    }

    // Selects the proof by a click on its tile and lists every state.
    bool open(const QString &state = QStringLiteral("All"))
    {
        if (!QTest::qWaitFor([&] { return item(QStringLiteral("proof ") + proofId) != nullptr; }))
            return false;
        click(middleOf(item(QStringLiteral("proof ") + proofId)));
        if (!QTest::qWaitFor([&] { return list() && list()->property("count").toInt() > 0; }))
            return false;
        panel()->setSelectedStateOption(state);
        return QTest::qWaitFor([&] { return list() && list()->property("count").toInt() > 0; });
    }

    // The second card's composer opened with the pointer and `text` typed in it: its editor, which
    // has the keys, or null when it never got them.
    QQuickItem *writeInSecondCard(const QString &text)
    {
        if (!QTest::qWaitFor([&] { return card(1) != nullptr; }))
            return nullptr;
        QQuickItem *second = card(1);
        if (!clickIn(second, QStringLiteral("replyButton")))
            return nullptr;
        QQuickItem *editor = nullptr;
        if (!QTest::qWaitFor([&] {
                editor = findItem(second, QStringLiteral("replyEditor"));
                return editor && editor->hasActiveFocus();
            }))
            return nullptr;
        QTest::keyClicks(quick, text);
        return editor;
    }

    QQuickItem *list() const { return item(QStringLiteral("commentCards")); }
    CommentsPanelViewModel *panel() const
    {
        return list() ? list()->parentItem()->property("panel").value<CommentsPanelViewModel *>() : nullptr;
    }
    QQuickItem *card(int index) const
    {
        QQuickItem *card = nullptr;
        QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, card), Q_ARG(int, index));
        return card;
    }
    // The card at that position, the list turned down by the wheel until it is built.
    QQuickItem *builtCard(int index) const
    {
        for (int turn = 0; turn < 40 && !card(index); ++turn) {
            wheel(-1, overList());
            if (!rest().isEmpty())
                return nullptr;
        }
        return card(index);
    }
    qreal contentY() const { return list()->property("contentY").toReal(); }
    bool moving() const { return list()->property("moving").toBool(); }

    // Waits until the list rests: its movement has ended (the list's own signal) and a frame drawn
    // after that shows it where it stood. Counted in the list's steps, not in time: a busy machine
    // or valgrind takes fewer, longer steps while the list slows down, never more of them. Empty
    // once it rests; else why it did not: more steps than any flick takes, or a list that says it
    // moves and stands still.
    QString rest() const
    {
        constexpr int steps = 20'000;
        constexpr int stalledMs = 120'000; // no step in this long: the list stopped without saying so
        for (int step = 0; step < steps; ++step) {
            if (!moving()) {
                const qreal at = contentY();
                settle();
                QCoreApplication::processEvents(); // what the frame left for later (Qt.callLater)
                if (!moving() && contentY() == at)
                    return {};
                continue;
            }
            // The list's next step: it moves on, or its movement ends.
            QEventLoop loop;
            QObject::connect(list(), SIGNAL(contentYChanged()), &loop, SLOT(quit()));
            QObject::connect(list(), SIGNAL(movingChanged()), &loop, SLOT(quit()));
            QTimer stalled;
            stalled.setSingleShot(true);
            bool stood = false;
            QObject::connect(&stalled, &QTimer::timeout, &loop, [&] {
                stood = true;
                loop.quit();
            });
            stalled.start(stalledMs);
            loop.exec();
            if (stood)
                return QStringLiteral("the list says it moves and stands at %1").arg(contentY());
        }
        return QStringLiteral("the list still moves after %1 steps, at %2").arg(steps).arg(contentY());
    }

    // The cards the list has placed now, in the list's order (not one kept out of sight for the keys).
    QList<QQuickItem *> builtCards() const
    {
        QList<QQuickItem *> cards;
        auto *content = list()->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *child : content->childItems())
            if (child->isVisible() && child->objectName().startsWith(u"commentCard_")
                && card(child->property("index").toInt()) == child)
                cards.append(child);
        std::sort(cards.begin(), cards.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->property("index").toInt() < b->property("index").toInt();
        });
        return cards;
    }

    // Empty while the built cards follow each other 8 px apart, without a gap or an overlap, cover
    // the view, and the first card's top (when built) is the list's top; else what is wrong.
    QString layoutFault() const
    {
        const QList<QQuickItem *> cards = builtCards();
        if (cards.isEmpty())
            return QStringLiteral("no card built");
        for (qsizetype at = 1; at < cards.size(); ++at) {
            const QQuickItem *before = cards[at - 1];
            const QQuickItem *card = cards[at];
            const int index = card->property("index").toInt();
            if (index != before->property("index").toInt() + 1)
                return QStringLiteral("cards %1 and %2 built with none between")
                    .arg(before->property("index").toInt())
                    .arg(index);
            const qreal expected = before->y() + before->height() + 8;
            if (qAbs(card->y() - expected) > 0.5)
                return QStringLiteral("card %1 at %2, expected at %3").arg(index).arg(card->y()).arg(expected);
        }
        const qreal top = contentY();
        const qreal bottom = top + list()->height();
        const QQuickItem *first = cards.first();
        const QQuickItem *last = cards.last();
        const int count = list()->property("count").toInt();
        if (first->property("index").toInt() == 0) {
            const qreal origin = list()->property("originY").toReal();
            if (qAbs(first->y() - origin) > 0.5)
                return QStringLiteral("first card at %1, the list's top at %2").arg(first->y()).arg(origin);
            if (top < first->y() - 0.5)
                return QStringLiteral("view at %1 above the first card at %2").arg(top).arg(first->y());
        } else if (first->y() > top + 0.5) {
            return QStringLiteral("blank above card %1 at %2, view at %3")
                .arg(first->property("index").toInt())
                .arg(first->y())
                .arg(top);
        }
        // The next card starts past the spacing after the last one built.
        if (last->property("index").toInt() < count - 1 && last->y() + last->height() + 8 < bottom - 0.5)
            return QStringLiteral("blank below card %1 (%2 of the view's %3)")
                .arg(last->property("index").toInt())
                .arg(bottom - last->y() - last->height())
                .arg(list()->height());
        return {};
    }

    // Whether the view shows the first card's top.
    bool atTop() const
    {
        QQuickItem *first = card(0);
        return first && qAbs(contentY() - first->y()) <= 0.5;
    }

    QPoint overList() const { return middleOf(list()); }
    // The card of the list that holds the keys' focus, or null.
    QQuickItem *focusedCard() const
    {
        auto *content = list()->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *item = focused(); item; item = item->parentItem())
            if (item->parentItem() == content)
                return item;
        return nullptr;
    }
    // Empty while the card that has the keys is shown in the list, whole (its top when it is
    // taller than the list), with its focus ring; else what the user sees instead.
    QString keysFault() const
    {
        settle();
        QQuickItem *card = focusedCard();
        if (!card)
            return QStringLiteral("the keys are in no card");
        const QRectF at = sceneRect(card);
        const QRectF view = sceneRect(list());
        const bool shown = at.height() <= view.height() ? view.contains(at)
                                                        : at.top() >= view.top() && at.top() < view.bottom();
        if (!card->isVisible() || !shown)
            return QStringLiteral("card %1 from %2 to %3, the list shows %4 to %5")
                .arg(card->property("index").toInt())
                .arg(at.top())
                .arg(at.bottom())
                .arg(view.top())
                .arg(view.bottom());
        if (!ringShown(card))
            return QStringLiteral("card %1 has no ring").arg(card->property("index").toInt());
        return {};
    }
    // The keys taken from the comment search into the list by Tab, past the controls above it.
    bool tabIntoList(QQuickItem *search) const
    {
        click(middleOf(search));
        if (!QTest::qWaitFor([search] { return search->hasActiveFocus(); }))
            return false;
        for (int press = 0; press < 10 && !focusedCard(); ++press)
            key(Qt::Key_Tab);
        return focusedCard() != nullptr;
    }
    // The cards made now, placed by the list or not.
    int madeCards() const
    {
        auto *content = list()->property("contentItem").value<QQuickItem *>();
        const QList<QQuickItem *> children = content->childItems();
        return int(std::count_if(children.cbegin(), children.cend(), [](const QQuickItem *child) {
            return child->objectName().startsWith(u"commentCard_");
        }));
    }
    // The position of the card at the view's top: what the user reads.
    int indexAtTop() const
    {
        int index = -1;
        QMetaObject::invokeMethod(list(), "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, 20),
                                  Q_ARG(qreal, contentY() + 1));
        return index;
    }

    QRectF sceneRect(QQuickItem *item) const
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    // Turns the wheel over the list until the item lies whole in sight.
    bool bringIntoSight(QQuickItem *item) const
    {
        for (int turn = 0; turn < 40; ++turn) {
            if (!rest().isEmpty())
                return false;
            const QRectF at = sceneRect(item);
            const QRectF view = sceneRect(list());
            if (view.contains(at))
                return true;
            wheel(at.bottom() > view.bottom() ? -1 : 1, overList());
        }
        return false;
    }
    // Lays out and draws a frame, as the screen would before the user aims.
    void settle() const { quick->grabFramebuffer(); }
    // Clicks the named control of the card, brought into sight first.
    bool clickIn(QQuickItem *card, const QString &name) const
    {
        QQuickItem *control = findItem(card, name);
        if (!control || !bringIntoSight(control))
            return false;
        settle();
        click(middleOf(control));
        return true;
    }

    // One turn of the wheel per notch, up for a positive count, over `at`. Each turn carries a later
    // time, as the window system's do: the list takes no speed from turns without one.
    void wheel(int notches, QPoint at) const
    {
        for (int notch = 0; notch < qAbs(notches); ++notch) {
            QWheelEvent event(at, quick->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            event.setTimestamp(++m_wheelTime * 50);
            QCoreApplication::sendEvent(quick, &event);
            QCoreApplication::processEvents();
        }
    }

    QQuickItem *scrollBar() const
    {
        for (QQuickItem *child : list()->childItems())
            if (QByteArray(child->metaObject()->className()).contains("ScrollBar"))
                return child;
        return nullptr;
    }

    // Drags the scroll bar's thumb to the top or the bottom of its track, in steps.
    void dragThumb(bool toBottom) const
    {
        QQuickItem *bar = scrollBar();
        auto *thumb = bar->property("contentItem").value<QQuickItem *>();
        QPoint at = middleOf(thumb);
        const int end = bar->mapToScene(QPointF(0, toBottom ? bar->height() + 40 : -40)).toPoint().y();
        QTest::mousePress(quick, Qt::LeftButton, {}, at);
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(quick, QPoint(at.x(), at.y() + (end - at.y()) * step / 10));
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(quick, Qt::LeftButton, {}, QPoint(at.x(), end));
    }

    // Drags the divider between the dashboard and the comments by `dx`, in steps.
    void dragDivider(int dx) const
    {
        const QPoint from = middleOf(item(QStringLiteral("paneDivider")));
        QTest::mousePress(quick, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 12; ++step) {
            QTest::mouseMove(quick, from + QPoint(dx * step / 12, 0));
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(quick, Qt::LeftButton, {}, from + QPoint(dx, 0));
    }

private:
    mutable quint64 m_wheelTime = 0;
};

} // namespace

class TestCommentsListInput : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml:")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^QQuickItem: ")));
    }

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
        QTRY_VERIFY(p.card(p.list()->property("count").toInt() - 1));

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
        const QRectF inSight = layer->mapRectToScene(QRectF(0, 0, layer->width(), layer->height()))
                                   .intersected(p.list()->mapRectToScene(QRectF(0, 0, p.list()->width(), p.list()->height())));
        QVERIFY(!inSight.isEmpty());
        const QPoint over = inSight.center().toPoint();
        const qreal before = p.contentY();
        p.wheel(-3, over);
        QCOMPARE(p.rest(), QString());
        QVERIFY(p.contentY() > before + 20);
        QCOMPARE(p.layoutFault(), QString());
        QCOMPARE(p.fakes.proofService.releaseHeld(QStringLiteral("sendReply")), 1);
    }

    // Written in on the second card, the list taken away from it and back (the thumb, or the wheel
    // further down than up), or typed in while away: the keys stay in the text, the typing lands
    // there with what was written, the text comes back into sight, and Tab goes on inside the card.
    void theKeysStayInTheTextWhileTheListScrollsAway_data()
    {
        QTest::addColumn<QString>("away");
        QTest::newRow("thumb to the end and back") << "thumb";
        QTest::newRow("wheel down 40, up 80") << "wheel";
        QTest::newRow("typed while away") << "typed away";
    }
    void theKeysStayInTheTextWhileTheListScrollsAway()
    {
        QFETCH(QString, away);
        ListPanel p({800, 720});
        QVERIFY(p.open());
        QQuickItem *editor = p.writeInSecondCard(QStringLiteral("Hold the logo"));
        QVERIFY(editor);
        QQuickItem *second = p.card(1);

        const QPointer<QQuickItem> written(editor);
        if (away == QLatin1String("wheel")) {
            p.wheel(-40, p.overList());
            QCOMPARE(p.rest(), QString());
            QTRY_VERIFY(!p.card(1));
            p.wheel(80, p.overList());
        } else {
            p.dragThumb(true);
            QCOMPARE(p.rest(), QString());
            QTRY_VERIFY(!p.card(1));
            if (away == QLatin1String("thumb"))
                p.dragThumb(false);
        }
        QCOMPARE(p.rest(), QString());
        QVERIFY(written);
        QCOMPARE(p.focused(), editor);
        QTest::keyClicks(p.quick, QStringLiteral("XYZ"));
        QCOMPARE(editor->property("text").toString(), QStringLiteral("Hold the logoXYZ"));
        p.settle();
        QTRY_VERIFY(p.sceneRect(p.list()).contains(p.sceneRect(editor)));
        QCOMPARE(p.card(1), second);
        QCOMPARE(p.layoutFault(), QString());
        p.key(Qt::Key_Tab);
        QTRY_VERIFY(p.focused() && p.focused() != editor && PanelWidget::isInside(p.focused(), second));
    }

    // Written in on the second card, then read elsewhere (the wheel turned 30 notches down) or left
    // in sight at the list's lower edge; then the list changes under the user: the details
    // collapsed, "Message to owner" closed, the split dragged, or the keys gone from the panel and
    // back. Read elsewhere, the list stays where the user reads; in sight, the text stays in sight.
    // Either way the keys stay in the text, and what is typed lands there and brings it into sight.
    void theListStaysWhereTheUserReads_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("away");
        for (const char *change : {"details collapsed", "owner message closed", "split dragged narrower",
                                   "split dragged wider", "keys gone and back"})
            for (const bool away : {true, false})
                QTest::addRow("%s, %s", change, away ? "read elsewhere" : "text in sight")
                    << QString::fromLatin1(change) << away;
    }
    void theListStaysWhereTheUserReads()
    {
        QFETCH(QString, change);
        QFETCH(bool, away);
        ListPanel p({1400, 900});
        QVERIFY(p.open());
        // Long enough to wrap anew at each width of the pane.
        const QString draft = QStringLiteral("Hold the logo two more seconds, the colour drifts warm in the second "
                                             "half and the title comes in a beat late after the cut");
        QQuickItem *editor = p.writeInSecondCard(draft);
        QVERIFY(editor);
        QCOMPARE(p.rest(), QString());
        const auto inSight = [&] {
            p.settle();
            return p.card(1) && p.sceneRect(p.list()).contains(p.sceneRect(editor));
        };
        if (away) {
            p.wheel(-30, p.overList());
            QCOMPARE(p.rest(), QString());
            QVERIFY(!inSight());
        } else {
            // The text just above the list's lower edge.
            const qreal below = p.list()->mapFromItem(editor, QPointF(0, editor->height() + 4)).y();
            p.list()->setProperty("contentY", p.contentY() + below - p.list()->height() + 2);
            QCOMPARE(p.rest(), QString());
            QVERIFY(inSight());
        }
        const int reading = p.indexAtTop();

        if (change == QLatin1String("details collapsed")) {
            p.click(p.middleOf(p.item(QStringLiteral("collapseButton"))));
            QTRY_VERIFY(!p.item(QStringLiteral("detailsRows")));
        } else if (change == QLatin1String("owner message closed")) {
            QQuickItem *close = p.item(QStringLiteral("ownerMessage"), QStringLiteral("closeButton"));
            QVERIFY(close);
            p.click(p.middleOf(close));
            QTRY_VERIFY(!p.item(QStringLiteral("ownerMessage")));
        } else if (change.startsWith(QLatin1String("split dragged"))) {
            // The comments pane is 417 wide, 300 at the least.
            const int dx = change.endsWith(QLatin1String("narrower")) ? 100 : -240;
            QQuickItem *pane = p.item(QStringLiteral("commentsPane"));
            const qreal width = pane->width();
            p.dragDivider(dx);
            QTRY_COMPARE(pane->width(), width - dx);
        } else {
            p.quick->clearFocus();
            QTRY_VERIFY(!p.focused());
            p.quick->setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY(p.focused());
        }
        QCOMPARE(p.rest(), QString());
        if (away) {
            QCOMPARE(p.indexAtTop(), reading);
            QVERIFY(!inSight());
        } else {
            QTRY_VERIFY(inSight());
        }
        QCOMPARE(p.focused(), editor);
        QTest::keyClicks(p.quick, QStringLiteral(" longer"));
        QCOMPARE(editor->property("text").toString(), draft + QStringLiteral(" longer"));
        QCOMPARE(p.rest(), QString());
        QVERIFY(inSight());
        QCOMPARE(p.layoutFault(), QString());
    }

    // Written in at the list's lower edge, the pane made lower, higher again, narrower and larger:
    // the text stays in sight, with the keys, and the typing goes on in it.
    void theTextWrittenInStaysInSightAcrossAResize()
    {
        ListPanel p({1000, 720});
        QVERIFY(p.open());
        QQuickItem *editor = p.writeInSecondCard(QStringLiteral("Hold"));
        QVERIFY(editor);
        QCOMPARE(p.rest(), QString());
        p.settle();
        // The text just above the list's lower edge.
        const qreal below = p.list()->mapFromItem(editor, QPointF(0, editor->height() + 4)).y();
        p.list()->setProperty("contentY", p.contentY() + below - p.list()->height() + 2);
        p.settle();
        const auto inSight = [&] {
            p.settle();
            return p.sceneRect(p.list()).contains(p.sceneRect(editor));
        };
        QVERIFY(inSight());

        QString typed = QStringLiteral("Hold");
        for (const QSize size : {QSize(1000, 620), QSize(1000, 720), QSize(620, 600), QSize(1400, 900)}) {
            p.window.resize(size);
            QTRY_COMPARE(p.quick->size(), size);
            QTRY_VERIFY2(inSight(), qPrintable(QStringLiteral("at %1x%2").arg(size.width()).arg(size.height())));
            QCOMPARE(p.focused(), editor);
            QTest::keyClicks(p.quick, QStringLiteral(" on"));
            typed += QStringLiteral(" on");
            QCOMPARE(editor->property("text").toString(), typed);
        }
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
        const int doubleClick = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        const auto restore = qScopeGuard([doubleClick] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(doubleClick); });
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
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
        const int all = p.list()->property("count").toInt();

        p.click(p.middleOf(search));
        QTRY_VERIFY(search->hasActiveFocus());
        QTest::keyClicks(p.quick, QStringLiteral("Frame 2"));
        QTRY_VERIFY(!holder);
        const int found = p.list()->property("count").toInt();
        QVERIFY(found > 3 && found < all);

        // The list read elsewhere with the wheel, the keys brought in from the search field and
        // moved down `presses` cards, the list read elsewhere again and the keys moved up one.
        const auto stepThrough = [&p, search](int presses) {
            p.wheel(-2, p.overList());
            QCOMPARE(p.rest(), QString());
            QVERIFY(p.tabIntoList(search));
            QCOMPARE(p.rest(), QString());
            QCOMPARE(p.keysFault(), QString());
            const int count = p.list()->property("count").toInt();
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
        QTRY_COMPARE(p.list()->property("count").toInt(), all);
        p.list()->setProperty("contentY", p.list()->property("originY"));
        QCOMPARE(p.rest(), QString());
        QTRY_VERIFY(p.item(holderName));
        stepThrough(30);
    }

    // "Add attachments" pressed from the keys, again and again: the chips grow the composer, and
    // the focused button, with its ring, stays in sight.
    void theFocusedButtonStaysInSightAsTheComposerGrows_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800x720") << QSize(800, 720);
        QTest::newRow("1400x900") << QSize(1400, 900);
    }
    void theFocusedButtonStaysInSightAsTheComposerGrows()
    {
        QFETCH(QSize, size);
        ListPanel p(size);
        QVERIFY(p.open());
        QTRY_VERIFY(p.card(1));
        QQuickItem *first = p.card(1);
        QQuickItem *reply = findItem(first, QStringLiteral("replyButton"));
        reply->forceActiveFocus(Qt::TabFocusReason);
        p.key(Qt::Key_Space);
        QTRY_VERIFY(findItem(first, QStringLiteral("replyEditor")));
        QTRY_VERIFY(findItem(first, QStringLiteral("replyEditor"))->hasActiveFocus());
        p.key(Qt::Key_Tab);
        QQuickItem *add = findItem(first, QStringLiteral("addAttachmentsButton"));
        QTRY_COMPARE(p.focused(), add);

        const auto inSight = [&] {
            // The ring reaches 2 px outside the button.
            const QRectF ring = add->mapRectToScene(QRectF(-2, -2, add->width() + 4, add->height() + 4));
            const QRectF view = p.list()->mapRectToScene(QRectF(0, 0, p.list()->width(), p.list()->height()));
            return view.contains(ring);
        };
        QTRY_VERIFY(inSight());
        // The button just above the list's lower edge.
        const qreal below = p.list()->mapFromItem(add, QPointF(0, add->height() + 2)).y();
        p.list()->setProperty("contentY", p.contentY() + below - p.list()->height() + 6);
        QTRY_VERIFY(inSight());
        int picked = 0;
        for (int time = 0; time < 6; ++time) {
            QList<QUrl> files;
            for (int file = 0; file < 4; ++file)
                files.append(QUrl::fromLocalFile(QStringLiteral("/tmp/notes-for-the-second-cut-%1.txt").arg(picked++)));
            p.fakes.filePanels.addFilesAnswer(files);
            p.key(Qt::Key_Space);
            QTRY_VERIFY(findItem(first, QStringLiteral("chip_%1").arg(picked - 1)));
            QCOMPARE(p.focused(), add);
            QCOMPARE(p.rest(), QString());
            p.settle();
            QTRY_VERIFY2(inSight(), qPrintable(QStringLiteral("after %1 files").arg(picked)));
        }
    }
};

QTEST_MAIN(TestCommentsListInput)
#include "tst_commentslistinput.moc"
