import QtQuick

// A click that counts the same wherever the panel is shown: `clicked` comes with every press and
// release in place, however long the button was held and however soon after the last click.
// Inside the editor's Qt Quick widget the events reach the scene without their times, so a tap
// handler's own count (single, double) never runs out while the pointer stays put, and the time a
// press was held reads 0. With `repeatIgnored`, a click that follows the last one within the
// double-click interval and distance is the second half of a double click and is not reported;
// that is measured here, on the program's own clock.
TapHandler {
    id: handler

    property bool repeatIgnored: false
    // `position` is in the parent item's coordinates.
    signal clicked(point position)

    property real lastClickTime: -1e12
    property point lastClickPosition

    // A press held as long as one likes is still a click.
    longPressThreshold: 3600

    onTapped: (eventPoint, button) => {
        const now = Date.now()
        const at = eventPoint.scenePosition
        const near = Qt.styleHints.mouseDoubleClickDistance
        const repeated = now - handler.lastClickTime < Qt.styleHints.mouseDoubleClickInterval
                         && Math.abs(at.x - handler.lastClickPosition.x) <= near
                         && Math.abs(at.y - handler.lastClickPosition.y) <= near
        handler.lastClickTime = now
        handler.lastClickPosition = at
        if (!(handler.repeatIgnored && repeated))
            handler.clicked(eventPoint.position)
    }
}
