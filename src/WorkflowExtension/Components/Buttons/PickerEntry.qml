import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// A row of a drop-down picker's list, drawn as a menu entry is (MenuEntry): light text on the
// menu, and the current row (under the pointer, or where the arrows put it) filled and outlined
// rather than filled with the tint, which light text cannot be read on. The picked row is bold.
ItemDelegate {
    id: entry
    objectName: "pickerEntry"

    required property ComboBox picker
    required property int index

    width: ListView.view ? ListView.view.width : implicitWidth
    implicitHeight: 26
    leftPadding: 10
    rightPadding: 10
    text: picker.textAt(index)
    highlighted: picker.highlightedIndex === index
    hoverEnabled: picker.hoverEnabled

    contentItem: Text {
        text: entry.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: Theme.primaryText
        font.weight: entry.picker.currentIndex === entry.index ? Font.DemiBold : Font.Normal
    }
    background: Rectangle {
        radius: 4
        color: entry.highlighted ? Theme.backgroundLightest : "transparent"
        border.width: entry.highlighted ? 2 : 0
        border.color: Theme.menuHighlight
    }
}
