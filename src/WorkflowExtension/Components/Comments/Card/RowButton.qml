import QtQuick
import QtQuick.Controls
import Quorvella.Extension
import Quorvella.Platform

// A bezel-less button of the comment rows: a symbol centred in its frame, reacting over the whole
// frame, with a rounded highlight behind it while the pointer is over it (and `highlightWhen`).
// Tab reaches it (a click leaves the focus where it was); Space or Return presses it.
AbstractButton {
    id: button

    property string symbol
    property real symbolWidth: 8
    property real symbolHeight: 8
    property string toolTip
    // The highlight shows only while this holds as well as the hover.
    property bool highlightWhen: enabled

    implicitWidth: 20
    implicitHeight: 20
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    padding: 0

    background: Rectangle {
        radius: 4
        color: button.hovered && button.highlightWhen ? Theme.backgroundLightest : "transparent"
    }
    contentItem: Item {
        Image {
            anchors.centerIn: parent
            width: button.symbolWidth
            height: button.symbolHeight
            sourceSize: Qt.size(width * 2, height * 2)
            source: button.symbol.length > 0 ? Theme.icon(button.symbol) : ""
            opacity: button.enabled ? 1 : 0.35
        }
    }

    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    FocusRing {
        inset: -2
    }

    PlainToolTip.visible: button.hovered && button.toolTip.length > 0
    PlainToolTip.text: button.toolTip
    PlainToolTip.delay: 600
}
