import QtQuick
import Quorvella.Extension

// The one mark of the item that keyboard keys reach: a ring over its parent's edge while the parent
// has the keys' focus. A control shows it when the keys brought it there (Tab, Shift+Tab, a
// shortcut), so a click leaves no ring; when the focus goes and comes back without the user moving
// it (a sheet or menu closed over it, the control disabled for a while) the ring comes back as it
// was. Items without a focus reason (reached by the keys alone) and `always` (text fields, where the
// keys type) show it whenever they have the focus. `inset` is negative to draw the ring outside the
// parent, positive to draw it inside (where an ancestor clips, or over a border).
Rectangle {
    id: ring
    objectName: "focusRing"
    property bool always: false
    property real inset: -3
    // Whether the keys brought the focus to the parent, since the pointer last moved it.
    property bool fromKeys: false
    readonly property bool shown: parent !== null && parent.activeFocus
                                  && (always || fromKeys || parent.focusReason === undefined)

    // Marks the focus as the keys' where they leave it in place (Tab on the only stop).
    function showFromKeys() { fromKeys = true }

    function follow() {
        switch (parent ? parent.focusReason : undefined) {
        case Qt.TabFocusReason:
        case Qt.BacktabFocusReason:
        case Qt.ShortcutFocusReason:
            if (parent.activeFocus)
                fromKeys = true
            break
        case Qt.MouseFocusReason:
        case Qt.MenuBarFocusReason:
            fromKeys = false
            break
        default:
            break // a window, a popup or the program moved it: the ring stays as it was
        }
    }
    Connections {
        target: ring.parent
        ignoreUnknownSignals: true
        function onActiveFocusChanged() { ring.follow() }
        function onFocusReasonChanged() { ring.follow() }
    }

    anchors.fill: parent
    anchors.margins: inset
    z: 10
    visible: shown
    color: "transparent"
    radius: 4
    border.width: 2
    border.color: Theme.focusRing
}
