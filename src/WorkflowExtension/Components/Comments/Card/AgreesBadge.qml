import QtQuick
import QtQuick.Controls
import Quorvella.Extension
import Quorvella.Platform

// The agree count with a star, in amber, with the tooltip "Agrees".
Row {
    id: badge

    required property int count

    spacing: 4

    Label {
        anchors.verticalCenter: parent.verticalCenter
        text: String(badge.count)
        textFormat: Text.PlainText
        font: Theme.font.subheadline
        color: Theme.colorFromHex("#f6a500")
    }
    // An icon-only control draws the symbol in the badge's colour; it takes no input.
    ToolButton {
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 13
        implicitHeight: 13
        padding: 0
        enabled: false // not a button: clicks pass to the card
        opacity: 1
        background: null
        display: AbstractButton.IconOnly
        icon.source: Theme.icon("star.fill")
        icon.width: 13
        icon.height: 13
        icon.color: Theme.colorFromHex("#f6a500")
    }

    HoverHandler {
        id: hover
    }
    PlainToolTip.visible: hover.hovered
    PlainToolTip.text: "Agrees"
    PlainToolTip.delay: 600
}
