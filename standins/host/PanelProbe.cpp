#include "PanelProbe.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTest>
#include <QWidget>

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

} // namespace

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
    auto *item = qobject_cast<QQuickItem *>(find(objectName));
    if (!item || !item->window())
        return false;
    const QPoint middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    if (QQuickWidget *widget = widgetOf(item->window()))
        QTest::mouseClick(widget, Qt::LeftButton, {}, middle);
    else
        QTest::mouseClick(item->window(), Qt::LeftButton, {}, middle);
    return true;
}

bool scrollIntoView(const QString &objectName)
{
    auto *item = qobject_cast<QQuickItem *>(find(objectName));
    if (!item)
        return false;
    for (QQuickItem *view = item->parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable"))
            continue;
        const QRectF shown = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
        qreal move = 0;
        if (shown.bottom() > view->height())
            move = shown.bottom() - view->height();
        if (shown.top() - move < 0)
            move = shown.top();
        view->setProperty("contentY", view->property("contentY").toReal() + move);
    }
    return true;
}

bool hover(const QString &objectName)
{
    auto *item = qobject_cast<QQuickItem *>(find(objectName));
    if (!item || !item->window())
        return false;
    const QPoint middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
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
    auto *item = qobject_cast<QQuickItem *>(find(objectName));
    if (!item || !item->window())
        return false;
    item->forceActiveFocus();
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
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *quick = qobject_cast<QQuickWidget *>(widget);
        if (quick && quick->isVisible() && quick->quickWindow()->activeFocusItem()) {
            QTest::keyClick(quick, key);
            return true;
        }
    }
    return false;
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
