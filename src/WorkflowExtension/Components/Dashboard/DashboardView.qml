import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// The proof dashboard (left pane). Placeholder until the dashboard lands.
Rectangle {
    id: root
    required property Environment environment
    color: Theme.backgroundDarkest

    Label {
        anchors.centerIn: parent
        text: "Dashboard"
        color: Theme.secondaryText
        font: Theme.font.title3
    }
}
