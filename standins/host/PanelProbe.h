#pragma once

#include <QObject>
#include <QString>

class QQuickWindow;

// Reaches into whatever the extension shows, by object name, the way a tester's hand and eye
// would: find an item or window, click it in its middle, read a property, take a picture.
//
// A hand acts on what the screen shows once it has settled: the pointer and key actions first let
// the item's window lay itself out and draw until the item stands still, and fail (telling why in
// lastError()) when the item cannot be reached there, e.g. it lies outside a list's visible area.
namespace PanelProbe {

// The visible object with that name: a Qt Quick item of the panel or of a window, a window, or
// another object of the extension; null when there is none. "outer/inner" is the object named
// inner inside the one named outer (e.g. "commentCard_c-101/replyButton"), as deep as needed.
QObject *find(const QString &objectName);
// Clicks the middle of the item's visible part.
bool click(const QString &objectName);
// Scrolls every list or flickable around the item, innermost first, just enough to show it whole
// (its top when it is taller than the view), as a hand on the scroll wheel would before a click.
bool scrollIntoView(const QString &objectName);
// Whether the item is built and the screen shows some of it (inside its window and every list or
// flickable around it), as it stands now.
bool inView(const QString &objectName);
// Moves the pointer to the middle of the item's visible part, as a hand resting on it.
bool hover(const QString &objectName);
QString property(const QString &objectName, const QString &name);
bool invoke(const QString &objectName, const QString &method);
// Gives the item the keyboard focus and types `text` into it, or presses `key` there; fails when
// the item does not take the focus.
bool keyClicks(const QString &objectName, const QString &text);
bool keyClick(const QString &objectName, Qt::Key key);
// Presses `key` in the panel whose scene has the keyboard focus, where that focus is.
bool keyClickFocused(Qt::Key key);
// The window by that name (e.g. a sheet), grabbed.
bool grabWindow(const QString &objectName, const QString &path);
bool grabWidget(QWidget *widget, const QString &path);

// Why the last click, hover, scroll or key action failed.
QString lastError();

} // namespace PanelProbe
