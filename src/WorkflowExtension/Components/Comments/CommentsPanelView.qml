import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// The comments panel (right pane). Placeholder until the comments panel lands.
Rectangle {
    id: root
    required property Environment environment
    color: Theme.backgroundDarkest

    Label {
        anchors.centerIn: parent
        text: "Comments"
        color: Theme.secondaryText
        font: Theme.font.title3
    }
}
