#pragma once

#include <QObject>
#include <QString>

class QQuickWindow;

// Reaches into whatever the extension shows, by object name, the way a tester's hand and eye
// would: find an item or window, click it in its middle, read a property, take a picture.
namespace PanelProbe {

// The visible object with that name: a Qt Quick item of the panel or of a window, a window, or
// another object of the extension; null when there is none. "outer/inner" is the object named
// inner inside the one named outer (e.g. "commentCard_c-101/replyButton"), as deep as needed.
QObject *find(const QString &objectName);
bool click(const QString &objectName);
// Scrolls every list or flickable around the item, innermost first, just enough to show it whole
// (its top when it is taller than the view), as a hand on the scroll wheel would before a click.
bool scrollIntoView(const QString &objectName);
// Moves the pointer to the item's middle, as a hand resting on it.
bool hover(const QString &objectName);
QString property(const QString &objectName, const QString &name);
bool invoke(const QString &objectName, const QString &method);
// Gives the item the keyboard focus and types `text` into it, or presses `key` there.
bool keyClicks(const QString &objectName, const QString &text);
bool keyClick(const QString &objectName, Qt::Key key);
// Presses `key` in the panel whose scene has the keyboard focus, where that focus is.
bool keyClickFocused(Qt::Key key);
// The window by that name (e.g. a sheet), grabbed.
bool grabWindow(const QString &objectName, const QString &path);
bool grabWidget(QWidget *widget, const QString &path);

} // namespace PanelProbe
