#pragma once

// The panel on a proof with many comments, as the editor shows it, and what the comments list
// tests do with it: the pointer, the wheel and the keys go through the Qt Quick widget, and each
// step waits for the list to come to rest, counted in the list's steps rather than in time.

#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"

#include "Support/PanelWidget.h"

#include <QEventLoop>
#include <QTimer>
#include <QWheelEvent>

#include <QtTest>

#include <algorithm>

namespace CommentsList {

using namespace Halvane;
using PanelWidget::findItem;
using PanelWidget::Panel;

inline const QString proofId = QStringLiteral("p-1001");

// Any QML warning fails the test.
inline void failOnQmlWarnings()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml:")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^QQuickItem: ")));
}

// `total` comments of the proof: two in five are main comments, every other one with three
// replies; states, privacy and pins vary, so the cards differ in height.
inline QList<Halvane::CommentEnvelope> manyComments(int total)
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
        if (!QTest::qWaitFor([&] { return list() && cardCount() > 0; }))
            return false;
        panel()->setSelectedStateOption(state);
        return QTest::qWaitFor([&] { return list() && cardCount() > 0; });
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
    int cardCount() const { return list()->property("count").toInt(); }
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
        const int count = cardCount();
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
    // Scrolls the list so that the point `gap` below the item lies `lift` above the list's lower edge.
    void putAtLowerEdge(QQuickItem *item, qreal gap, qreal lift) const
    {
        const qreal below = list()->mapFromItem(item, QPointF(0, item->height() + gap)).y();
        list()->setProperty("contentY", contentY() + below - list()->height() + lift);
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
    // Turns the wheel over the list until the item lies whole in sight: two notches at a time
    // while it lies further than two take the list (about 400 px, each notch ~70 px alone, since
    // quick notches gather speed), then one. Each turn waits out the list's glide.
    bool bringIntoSight(QQuickItem *item) const
    {
        for (int turn = 0; turn < 40; ++turn) {
            if (!rest().isEmpty())
                return false;
            const QRectF at = sceneRect(item);
            const QRectF view = sceneRect(list());
            if (view.contains(at))
                return true;
            const bool down = at.bottom() > view.bottom();
            const qreal away = down ? at.bottom() - view.bottom() : view.top() - at.top();
            const int notches = away > 450 ? 2 : 1;
            wheel(down ? -notches : notches, overList());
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

} // namespace CommentsList
