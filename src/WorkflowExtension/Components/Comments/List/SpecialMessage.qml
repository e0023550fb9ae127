import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension
import Quorvella.Platform

// A proof's note to one group of its users ("Message to owner", "Message to editor"), shown as
// plain text in full, with a close button. Closing is its parent's business: the banner only
// reports the click.
Rectangle {
    id: banner
    property string message
    property string type
    property bool hoveringClose: closeButton.hovered

    signal closeClicked()

    FontMetrics {
        id: messageMetrics
        font.family: Theme.font.subheadline.family
        font.pixelSize: Theme.font.subheadline.pixelSize
        font.weight: Font.Light
    }

    implicitHeight: column.implicitHeight + 2 * padding
    readonly property int padding: 16
    // The most the message takes before it scrolls.
    readonly property real maximumMessageHeight: Math.max(3 * messageMetrics.height, (Window.height || 0) / 10)
    radius: 10
    color: Theme.backgroundDark
    border.width: 2
    border.color: Theme.borderGold

    ColumnLayout {
        id: column
        x: banner.padding
        y: banner.padding
        width: banner.width - 2 * banner.padding
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            Label {
                objectName: "title"
                Layout.fillWidth: true
                text: "Message to " + banner.type
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.primaryText
                font.family: Theme.font.body.family
                font.pixelSize: Theme.font.body.pixelSize
                font.bold: true
            }
            AbstractButton {
                id: closeButton
                objectName: "closeButton"
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                hoverEnabled: true
                focusPolicy: Qt.TabFocus
                Keys.onReturnPressed: closeButton.clicked()
                Keys.onEnterPressed: closeButton.clicked()
                background: Rectangle {
                    radius: 4
                    color: banner.hoveringClose ? Theme.backgroundLight : "transparent"
                }
                contentItem: Item {
                    Image {
                        anchors.centerIn: parent
                        width: 10
                        height: 10
                        source: Theme.icon("xmark")
                        sourceSize.width: 10
                        sourceSize.height: 10
                    }
                }
                PlainToolTip.visible: closeButton.hovered
                PlainToolTip.delay: 600
                PlainToolTip.text: "Hide message"
                onClicked: banner.closeClicked()

                FocusRing {
                    inset: -2
                }
                // The banner goes with its press: the keys go on at the next control.
                FocusHandOver {}
            }
        }
        // The message in full, in a view of its own that keeps to a tenth of the window (three lines
        // at least) and scrolls past that, so a long message never pushes the comments out of reach.
        Flickable {
            id: messageView
            objectName: "messageView"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(messageLabel.implicitHeight, banner.maximumMessageHeight)
            contentWidth: width
            contentHeight: messageLabel.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            ScrollBar.vertical: messageBar

            Label {
                id: messageLabel
                objectName: "message"
                width: messageView.width
                text: banner.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.primaryText
                font.family: Theme.font.subheadline.family
                font.pixelSize: Theme.font.subheadline.pixelSize
                font.weight: Font.Light
            }
        }
    }

    // In the banner's right padding, beside the text rather than over it.
    ScrollBar {
        id: messageBar
        objectName: "messageBar"
        x: banner.width - banner.padding + 3
        y: column.y + messageView.y
        width: banner.padding - 6
        height: messageView.height
        orientation: Qt.Vertical
        policy: messageView.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }
}
