import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// One menu entry: its text, then a white symbol ("checkmark" by default; "" for none). `marked` false
// keeps the symbol's place but draws it clear, so entries that may be in force line up.
MenuItem {
    id: entry

    property string symbol: "checkmark"
    property bool marked: true
    property color textColor: Theme.primaryText

    implicitWidth: Math.max(200, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 26
    leftPadding: 10
    rightPadding: 10

    contentItem: RowLayout {
        spacing: 10
        Label {
            Layout.fillWidth: true
            text: entry.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: entry.textColor
            opacity: entry.enabled ? 1 : 0.45
        }
        Image {
            objectName: "symbol"
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            visible: entry.symbol.length > 0
            source: entry.symbol.length > 0 ? Theme.icon(entry.symbol) : ""
            sourceSize.width: 28
            sourceSize.height: 28
            opacity: entry.marked ? 1 : 0
        }
    }

    // The current entry (under the pointer, or where the arrows put it) is outlined as well as
    // filled: the fill alone hardly differs from the menu.
    background: Rectangle {
        objectName: "entryHighlight"
        radius: 4
        color: entry.highlighted && entry.enabled ? Theme.backgroundLightest : "transparent"
        border.width: entry.highlighted && entry.enabled ? 2 : 0
        border.color: Theme.menuHighlight
    }
}
