import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// A section title inside a menu ("STATUS", "ORDER BY"): plain text in the secondary colour.
MenuItem {
    id: title
    enabled: false
    implicitHeight: 24
    leftPadding: 10
    contentItem: Label {
        text: title.text
        textFormat: Text.PlainText
        color: Theme.secondaryText
        font: Theme.font.caption
        verticalAlignment: Text.AlignVCenter
    }
    background: null
}
