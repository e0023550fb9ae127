#include "PanelProbe.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QtQuickTest/quicktest.h>

#include <algorithm>

namespace PanelProbe {

namespace {

bool shown(QObject *object)
{
    if (auto *item = qobject_cast<QQuickItem *>(object))
        return item->isVisible();
    if (auto *window = qobject_cast<QWindow *>(object))
        return window->isVisible();
    return true;
}

// Items that views make for their rows have no QObject parent: they are found through the
// visual tree.
QQuickItem *findItemIn(QQuickItem *root, const QString &name)
{
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name && child->isVisible())
            return child;
        if (QQuickItem *found = findItemIn(child, name))
            return found;
    }
    return nullptr;
}

QObject *findIn(QObject *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && shown(root))
        return root;
    for (QObject *candidate : root->findChildren<QObject *>(name))
        if (shown(candidate))
            return candidate;
    if (auto *window = qobject_cast<QQuickWindow *>(root))
        return findItemIn(window->contentItem(), name);
    if (auto *item = qobject_cast<QQuickItem *>(root))
        return findItemIn(item, name);
    return nullptr;
}

QQuickWidget *widgetOf(QQuickWindow *window)
{
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *quick = qobject_cast<QQuickWidget *>(widget); quick && quick->quickWindow() == window)
            return quick;
    return nullptr;
}

QString s_lastError;

// Whatever fails is told to the caller; the action answers false.
template <class T = bool>
T fail(const QString &message)
{
    s_lastError = message;
    return T{};
}

// Well inside the 25 s a bus caller waits for its answer.
constexpr int settleLimitMs = 15'000;

// Runs the event loop until the window has laid out its items and drawn once more (its polish comes
// before the sync of every frame), or until the deadline. Nothing but that frame ends the wait early.
bool nextFrame(QQuickWindow *window, const QDeadlineTimer &deadline)
{
    QEventLoop loop;
    bool drawn = false;
    QObject::connect(window, &QQuickWindow::afterSynchronizing, &loop, [&] {
        drawn = true;
        loop.quit();
    }, Qt::QueuedConnection); // from the render thread where there is one
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(int(std::max<qint64>(0, deadline.remainingTime())));
    window->update();
    loop.exec();
    return drawn;
}

QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString describe(QQuickItem *view)
{
    return view->objectName().isEmpty() ? QString::fromLatin1(view->metaObject()->className())
                                         : view->objectName();
}

bool viewsMoving(QQuickItem *item)
{
    for (QQuickItem *view = item->parentItem(); view; view = view->parentItem())
        if (view->inherits("QQuickFlickable") && view->property("moving").toBool())
            return true;
    return false;
}

// The item by that name once its window has laid it out and drawn it twice in the same place, with
// no view around it moving and nothing left to lay out: a list still placing its rows, a layout not
// yet polished after its children changed, a box still growing all move it. Null (with the reason)
// when there is no such item, it goes, or it does not come to rest in time.
QQuickItem *settled(const QString &name, const QDeadlineTimer &deadline = QDeadlineTimer(settleLimitMs))
{
    QRectF last;
    bool seen = false;
    for (;;) {
        auto *item = qobject_cast<QQuickItem *>(find(name));
        if (!item)
            return fail<QQuickItem *>(QStringLiteral("no shown item %1").arg(name));
        QPointer<QQuickWindow> window = item->window();
        if (!window)
            return fail<QQuickItem *>(QStringLiteral("%1 is in no window").arg(name));
        if (!nextFrame(window, deadline))
            return fail<QQuickItem *>(QStringLiteral("the window of %1 drew no frame in %2 s")
                                          .arg(name)
                                          .arg(settleLimitMs / 1000));
        item = qobject_cast<QQuickItem *>(find(name));
        if (!item)
            return fail<QQuickItem *>(QStringLiteral("%1 went while its window was laid out").arg(name));
        const QRectF now = sceneRect(item);
        if (seen && now == last && !viewsMoving(item) && !QQuickTest::qIsPolishScheduled(item->window()))
            return item;
        if (deadline.hasExpired())
            return fail<QQuickItem *>(
                QStringLiteral("%1 did not come to rest in %2 s").arg(name).arg(settleLimitMs / 1000));
        last = now;
        seen = true;
    }
}

// The part of the item the screen shows: inside its window and inside every list or flickable that
// holds it. Empty (with the view that hides it) when there is none.
QRectF visiblePart(QQuickItem *item, QString *hiddenBy)
{
    QRectF part = sceneRect(item).intersected(QRectF(QPointF(0, 0), QSizeF(item->window()->size())));
    if (part.isEmpty()) {
        *hiddenBy = QStringLiteral("its window");
        return {};
    }
    for (QQuickItem *view = item->parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable"))
            continue;
        part = part.intersected(sceneRect(view));
        if (part.isEmpty()) {
            *hiddenBy = describe(view);
            return {};
        }
    }
    return part;
}

// Where a hand would put the pointer on the item: the middle of what the screen shows of it, once
// it is at rest. Null (with the reason) when the item cannot be reached.
QQuickItem *reach(const QString &name, QPoint *point)
{
    QQuickItem *item = settled(name);
    if (!item)
        return nullptr;
    QString hiddenBy;
    const QRectF part = visiblePart(item, &hiddenBy);
    if (part.isEmpty())
        return fail<QQuickItem *>(item->width() <= 0 || item->height() <= 0
                                      ? QStringLiteral("%1 has no size").arg(name)
                                      : QStringLiteral("%1 lies outside the visible area of %2").arg(name, hiddenBy));
    *point = part.center().toPoint();
    return item;
}

} // namespace

QString lastError() { return s_lastError; }

QObject *find(const QString &objectName)
{
    // Names repeat from card to card: the path's last name is looked for inside the rest.
    if (const qsizetype slash = objectName.lastIndexOf(u'/'); slash > 0) {
        QObject *scope = find(objectName.left(slash));
        return scope ? findIn(scope, objectName.mid(slash + 1)) : nullptr;
    }
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (quick && quick->isVisible())
            if (QObject *found = findIn(quick, objectName))
                return found;
    }
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *quick = qobject_cast<QQuickWidget *>(widget); quick && quick->isVisible())
            if (QObject *found = findIn(quick->rootObject(), objectName))
                return found;
        if (widget->objectName() == objectName)
            return widget;
    }
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (QObject *found = findIn(widget, objectName))
            return found;
    return nullptr;
}

bool click(const QString &objectName)
{
    QPoint middle;
    QQuickItem *item = reach(objectName, &middle);
    if (!item)
        return false;
    if (QQuickWidget *widget = widgetOf(item->window()))
        QTest::mouseClick(widget, Qt::LeftButton, {}, middle);
    else
        QTest::mouseClick(item->window(), Qt::LeftButton, {}, middle);
    return true;
}

bool scrollIntoView(const QString &objectName)
{
    // A list places the rows it builds on the way once it has moved: it is scrolled again from
    // where the item then stands, until the item stays where it is shown.
    const QDeadlineTimer deadline(settleLimitMs);
    for (int round = 0; round < 5; ++round) {
        QQuickItem *item = settled(objectName, deadline);
        if (!item)
            return false;
        bool moved = false;
        for (QQuickItem *view = item->parentItem(); view; view = view->parentItem()) {
            if (!view->inherits("QQuickFlickable"))
                continue;
            const QRectF shown = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
            qreal move = 0;
            if (shown.bottom() > view->height())
                move = shown.bottom() - view->height();
            if (shown.top() - move < 0)
                move = shown.top();
            if (qAbs(move) >= 0.5) {
                view->setProperty("contentY", view->property("contentY").toReal() + move);
                moved = true;
            }
        }
        if (!moved)
            return true;
    }
    return settled(objectName, deadline) != nullptr;
}

bool inView(const QString &objectName)
{
    auto *item = qobject_cast<QQuickItem *>(find(objectName));
    QString hiddenBy;
    return item && item->window() && !visiblePart(item, &hiddenBy).isEmpty();
}

bool hover(const QString &objectName)
{
    QPoint middle;
    QQuickItem *item = reach(objectName, &middle);
    if (!item)
        return false;
    if (QQuickWidget *widget = widgetOf(item->window()))
        QTest::mouseMove(widget, middle);
    else
        QTest::mouseMove(item->window(), middle);
    return true;
}

QString property(const QString &objectName, const QString &name)
{
    QObject *object = find(objectName);
    return object ? object->property(name.toUtf8()).toString() : QString();
}

bool invoke(const QString &objectName, const QString &method)
{
    QObject *object = find(objectName);
    return object && QMetaObject::invokeMethod(object, method.toUtf8().constData());
}

namespace {

// The widget or window that takes the item's key presses, after focusing the item.
template <class Press>
bool pressKeys(const QString &objectName, Press press)
{
    QQuickItem *item = settled(objectName);
    if (!item)
        return false;
    item->forceActiveFocus();
    if (!item->hasActiveFocus())
        return fail(QStringLiteral("%1 does not take the keyboard focus").arg(objectName));
    if (QQuickWidget *widget = widgetOf(item->window()))
        press(static_cast<QWidget *>(widget));
    else
        press(static_cast<QWindow *>(item->window()));
    return true;
}

} // namespace

bool keyClicks(const QString &objectName, const QString &text)
{
    return pressKeys(objectName, [&](auto *target) {
        for (const QChar c : text)
            QTest::keyClick(target, c.toLatin1());
    });
}

bool keyClick(const QString &objectName, Qt::Key key)
{
    return pressKeys(objectName, [&](auto *target) { QTest::keyClick(target, key); });
}

bool keyClickFocused(Qt::Key key)
{
    // The focus settles first: what a press before moved it to may take it on a later turn.
    const QDeadlineTimer deadline(settleLimitMs);
    // Each frame runs the event loop, which may delete a panel listed before it.
    QList<QPointer<QQuickWidget>> panels;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *quick = qobject_cast<QQuickWidget *>(widget))
            panels.append(quick);
    }
    for (const QPointer<QQuickWidget> &quick : std::as_const(panels)) {
        if (quick && quick->isVisible() && quick->quickWindow()->activeFocusItem())
            nextFrame(quick->quickWindow(), deadline);
    }
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *quick = qobject_cast<QQuickWidget *>(widget);
        if (quick && quick->isVisible() && quick->quickWindow()->activeFocusItem()) {
            QTest::keyClick(quick, key);
            return true;
        }
    }
    return fail(QStringLiteral("no panel has the keyboard focus"));
}

bool grabWindow(const QString &objectName, const QString &path)
{
    auto *window = qobject_cast<QQuickWindow *>(find(objectName));
    if (!window)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return window->grabWindow().save(path);
}

bool grabWidget(QWidget *widget, const QString &path)
{
    if (!widget)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return widget->grab().save(path);
}

} // namespace PanelProbe
