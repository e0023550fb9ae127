import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// One menu entry: its text, then a white symbol ("checkmark" by default; "" for none). `marked` false
// keeps the symbol's place but draws it clear, so entries that may be in force line up.
MenuItem {
    id: entry

    property string symbol: "checkmark"
    property bool marked: true
    property color textColor: Theme.primaryText

    implicitWidth: Math.max(200, leftPadding + label.implicitWidth + 10 + 14 + rightPadding)
    implicitHeight: 26
    leftPadding: 10
    rightPadding: 10

    contentItem: Item {
        Label {
            id: label
            anchors.left: parent.left
            anchors.right: mark.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: entry.textColor
            opacity: entry.enabled ? 1 : 0.45
        }
        Image {
            id: mark
            objectName: "symbol"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: entry.symbol.length > 0
            width: 14
            height: 14
            source: entry.symbol.length > 0 ? Theme.icon(entry.symbol) : ""
            sourceSize: Qt.size(28, 28)
            opacity: entry.marked ? 1 : 0
        }
    }

    background: Rectangle {
        radius: 4
        color: entry.highlighted && entry.enabled ? Theme.backgroundLightest : "transparent"
    }
}
