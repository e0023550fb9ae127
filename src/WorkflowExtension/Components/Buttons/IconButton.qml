import QtQuick
import QtQuick.Controls
import Quorvella.Extension
import Quorvella.Platform

// A plain 16-point symbol button (no bezel) with a tooltip, drawn in `tint` and dimmed while disabled.
// Tab reaches it (a click leaves the focus where it was); Space or Return presses it.
ToolButton {
    id: button

    required property string symbol
    // Degrees the picture turns about its centre.
    property real iconRotation: 0
    property color tint: Theme.primaryText
    property string toolTip

    implicitWidth: 16
    implicitHeight: 16
    padding: 0
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    background: null
    display: AbstractButton.IconOnly
    icon.source: Theme.icon(symbol)
    icon.width: 16
    icon.height: 16
    icon.color: enabled ? tint : Qt.darker(tint, 1.8)
    rotation: iconRotation

    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    FocusRing {}

    PlainToolTip.visible: button.hovered && button.toolTip.length > 0
    PlainToolTip.text: button.toolTip
    PlainToolTip.delay: 600
}
