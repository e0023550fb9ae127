import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// A mark check box with its label to the right, its box filled with `accent` while ticked. The
// shown state always follows `shownChecked`; a click, Space or Return only reports the wanted state.
AbstractButton {
    id: box

    required property bool shownChecked
    property color accent: Theme.quorvellaGreen
    // Asked for by a click: the opposite of what is shown.
    signal toggledTo(bool isOn)

    checkable: false
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    padding: 0
    implicitWidth: indicatorBox.width + 5 + caption.implicitWidth
    implicitHeight: Math.max(16, caption.implicitHeight)
    onClicked: box.toggledTo(!box.shownChecked)
    Keys.onReturnPressed: box.clicked()
    Keys.onEnterPressed: box.clicked()

    contentItem: Row {
        spacing: 5
        opacity: box.enabled ? 1 : 0.45
        Rectangle {
            id: indicatorBox
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            radius: 3
            color: box.shownChecked ? box.accent : "transparent"
            border.width: box.shownChecked ? 0 : 1
            border.color: Theme.secondaryText
            Image {
                anchors.centerIn: parent
                width: 10
                height: 10
                visible: box.shownChecked
                sourceSize: Qt.size(20, 20)
                source: Theme.icon("checkmark")
            }
        }
        Label {
            id: caption
            anchors.verticalCenter: parent.verticalCenter
            text: box.text
            textFormat: Text.PlainText
            color: Theme.primaryText
        }
    }
    background: null

    FocusRing {}
}
