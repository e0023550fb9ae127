import QtQuick
import QtQuick.Controls
import Quorvella.Extension
import Quorvella.Platform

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

    // What the grid's 236-point tiles leave below their 160-point thumbnails.
    implicitHeight: 76
    color: isHovering ? Theme.backgroundLight : Theme.backgroundDark

    // Anchors and a row rather than layouts, plain texts rather than controls, and text that is
    // not shaped where its script does not need it: a search lays out a screen of these again on
    // every keystroke.
    Text {
        id: nameLabel
        objectName: "proofName"
        x: 8
        y: 8
        width: root.width - 16
        // Set rather than taken from the text: a size from the text would lay each new name out a
        // second time, unwrapped.
        height: Math.max(30, bottomRow.y - 8 - y)
        text: root.name
        textFormat: Text.PlainText
        font: Theme.font.bodyUnshaped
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
        PlainToolTip.visible: nameHover.hovered
        PlainToolTip.text: nameLabel.toolTip
        PlainToolTip.delay: 600
    }
    Row {
        id: bottomRow
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        spacing: 8

        Text {
            objectName: "statusName"
            anchors.verticalCenter: parent.verticalCenter
            text: root.statusName
            textFormat: Text.PlainText
            font: Theme.font.bodyUnshaped
            color: root.status === 10 || root.status === 30 ? Theme.quorvellaGreen : "gray"
        }
        Image {
            objectName: "commentDot"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.commentCount > 0
            width: 4
            height: 4
            source: Theme.icon("circle.fill")
            sourceSize.width: 8
            sourceSize.height: 8
            opacity: 0.5
        }
        Row {
            objectName: "commentCount"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.commentCount > 0
            spacing: 4

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.commentCount
                font: Theme.font.bodyUnshaped
                color: "gray"
            }
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                source: Theme.icon("bubble.right.fill")
                sourceSize.width: 20
                sourceSize.height: 20
                opacity: 0.5
            }
        }
    }
}
