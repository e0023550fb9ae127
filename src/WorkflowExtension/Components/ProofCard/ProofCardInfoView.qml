import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// The tile's info strip: the name (two lines at most, the whole name as tooltip), then the status,
// green while in proofing, and the comment count when there are comments.
Rectangle {
    id: root
    objectName: "infoStrip"

    required property string name
    required property int status
    required property string statusName
    required property int commentCount
    required property bool isHovering

    implicitHeight: column.implicitHeight + 16
    color: isHovering ? Theme.backgroundLight : Theme.backgroundDark

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 8
        spacing: 0

        Label {
            objectName: "proofName"
            Layout.fillWidth: true
            Layout.minimumHeight: 30
            text: root.name
            textFormat: Text.PlainText
            font: Theme.font.body
            color: Theme.primaryText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            verticalAlignment: Text.AlignTop
            horizontalAlignment: Text.AlignHCenter

            HoverHandler {
                id: nameHover
            }
            // The whole name, however it is cut.
            readonly property string toolTip: root.name
            ToolTip.visible: nameHover.hovered
            ToolTip.text: toolTip
            ToolTip.delay: 600
        }
        Item {
            Layout.fillHeight: true
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8

            Label {
                objectName: "statusName"
                text: root.statusName
                textFormat: Text.PlainText
                font: Theme.font.body
                color: root.status === 10 || root.status === 30 ? Theme.quorvellaGreen : "gray"
            }
            Image {
                objectName: "commentDot"
                visible: root.commentCount > 0
                Layout.preferredWidth: 4
                Layout.preferredHeight: 4
                source: Theme.icon("circle.fill")
                sourceSize.width: 8
                sourceSize.height: 8
                opacity: 0.5
            }
            RowLayout {
                objectName: "commentCount"
                visible: root.commentCount > 0
                spacing: 4
                Label {
                    text: root.commentCount
                    font: Theme.font.body
                    color: "gray"
                }
                Image {
                    Layout.preferredWidth: 10
                    Layout.preferredHeight: 10
                    source: Theme.icon("bubble.right.fill")
                    sourceSize.width: 20
                    sourceSize.height: 20
                    opacity: 0.5
                }
            }
        }
    }
}
