import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// The attachments button of a comment or reply: a paperclip (or the download's ring while the
// files download) and "Attachment" / "Attachments (n)", in a frame whose width follows the count.
// It opens the attachments sheet; disabled while a download runs, highlighted on hover even then.
// Tab reaches it; Space or Return presses it.
AbstractButton {
    id: button

    required property string label
    required property int labelWidth
    property bool downloading: false
    // Percent, or undefined before the first report.
    property var progress

    implicitWidth: labelWidth
    implicitHeight: 20
    enabled: !downloading
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    padding: 0

    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    FocusRing {
        inset: -2
    }
    // Disabled while the download that its sheet started runs: the keys go on at the next control,
    // and come back when the download ends if they still wait there.
    FocusHandOver {
        returns: true
    }

    HoverHandler {
        id: hover // follows the pointer while the button is disabled, too
    }
    background: Rectangle {
        radius: 4
        color: hover.hovered ? Theme.backgroundLightest : "transparent"
    }
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 6
            Item {
                width: 12
                height: 12
                anchors.verticalCenter: parent.verticalCenter
                Image {
                    anchors.fill: parent
                    visible: !button.downloading
                    sourceSize: Qt.size(24, 24)
                    source: Theme.icon("paperclip")
                }
                DownloadRing {
                    objectName: "attachmentsRing"
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    visible: button.downloading
                    value: button.progress
                }
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                textFormat: Text.PlainText
                font: Theme.font.subheadline
                color: Theme.primaryText
            }
        }
    }
}
