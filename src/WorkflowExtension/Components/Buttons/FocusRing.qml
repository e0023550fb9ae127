import QtQuick
import Quorvella.Extension

// The mark of the item that keyboard keys reach: a ring over its parent's edge while `shown`.
// Controls pass their `visualFocus`, so a click leaves no ring; `inset` is negative to draw the ring
// outside the parent, positive to draw it inside (where an ancestor clips, or over a border).
Rectangle {
    objectName: "focusRing"
    required property bool shown
    property real inset: -3

    anchors.fill: parent
    anchors.margins: inset
    z: 10
    visible: shown
    color: "transparent"
    radius: 4
    border.width: 2
    border.color: Theme.focusRing
}
