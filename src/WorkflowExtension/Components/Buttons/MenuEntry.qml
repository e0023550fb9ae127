import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// One menu entry: its text, then a white symbol ("checkmark" by default). `marked` false keeps the
// symbol's place but draws it clear, so entries that may be in force line up.
MenuItem {
    id: entry

    property string symbol: "checkmark"
    property bool marked: true
    property color textColor: Theme.primaryText

    implicitWidth: Math.max(220, implicitContentWidth + leftPadding + rightPadding)

    contentItem: Row {
        spacing: 8
        Label {
            width: entry.availableWidth - 24
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: entry.textColor
            opacity: entry.enabled ? 1 : 0.45
        }
        Image {
            objectName: "symbol"
            anchors.verticalCenter: parent.verticalCenter
            visible: entry.symbol.length > 0
            width: 14
            height: 14
            source: entry.symbol.length > 0 ? Theme.icon(entry.symbol) : ""
            sourceSize: Qt.size(14, 14)
            opacity: entry.marked ? 1 : 0
        }
    }
}
