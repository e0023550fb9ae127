import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// A one-line search field over a text its owner keeps. The owner binds `text` to its value and
// writes it back in `onTextEdited`, which fires for every edit (typing, deleting, pasting, the clear
// button, Escape) with the whole new text at once. Escape in an empty field is left to the views around.
TextField {
    id: field

    // Shown while the text is empty. Taken once, when the field is made.
    property string placeholder: "Search"

    Component.onCompleted: placeholderText = placeholder

    color: Theme.primaryText
    placeholderTextColor: Theme.secondaryText
    selectByMouse: true
    leftPadding: 26
    rightPadding: clearButton.visible ? 26 : 8
    topPadding: 4
    bottomPadding: 4
    font: Theme.font.body

    Keys.onEscapePressed: (event) => {
        if (field.text.length === 0) {
            event.accepted = false
            return
        }
        field.clear()
        field.textEdited()
    }

    background: Rectangle {
        implicitHeight: 26
        radius: 6
        color: Theme.backgroundLight
        border.width: 1
        border.color: Theme.borderLight

        Image {
            anchors.left: parent.left
            anchors.leftMargin: 7
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            source: Theme.icon("magnifyingglass")
            sourceSize.width: 13
            sourceSize.height: 13
            opacity: 0.6
        }
    }

    FocusRing {
        always: true
        radius: 8
    }

    // Clears the text, keeps the field's focus, and reports the edit like a typed one.
    AbstractButton {
        id: clearButton
        objectName: "clearButton"
        visible: field.text.length > 0
        focusPolicy: Qt.NoFocus
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        contentItem: Image {
            source: Theme.icon("xmark.circle.fill")
            sourceSize.width: 14
            sourceSize.height: 14
        }
        onClicked: {
            field.clear()
            field.textEdited()
        }
    }
}
