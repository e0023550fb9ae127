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

// Items that views make for their rows (a grid's tiles) have no object parent, only a visual one.
QQuickItem *findInScene(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findInScene(child, name))
            return found;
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
        return findInScene(window->contentItem(), name);
    return findInScene(qobject_cast<QQuickItem *>(root), name);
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
