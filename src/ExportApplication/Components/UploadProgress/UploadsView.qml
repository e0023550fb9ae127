import QtQuick
import QtQuick.Controls
import Quorvella.Platform

// One entry per upload: "Uploading <name>", its percentage or "Done", its bar while it runs, and a
// divider under every entry but the last upload's.
Column {
    id: view

    required property var uploads

    spacing: 6

    Repeater {
        model: view.uploads

        delegate: Column {
            id: entry

            required property string uploadId
            required property string fileName
            required property real progress
            required property bool done
            required property string statusText
            required property bool showsDivider

            width: view.width // qmllint disable unqualified
            spacing: 6

            Item {
                width: parent.width
                height: Math.max(name.implicitHeight, status.implicitHeight)

                Label {
                    id: name
                    anchors.left: parent.left
                    anchors.right: status.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Uploading " + entry.fileName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1

                    HoverHandler { id: hover }
                    PlainToolTip.visible: hover.hovered
                    PlainToolTip.text: name.text
                }

                Label {
                    id: status
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.statusText
                    textFormat: Text.PlainText
                }
            }

            ProgressBar {
                visible: !entry.done
                width: parent.width
                height: 12
                from: 0
                to: 100
                value: entry.progress
            }

            Item {
                visible: entry.showsDivider
                width: parent.width
                height: 5 // the line and 4 below it

                Rectangle {
                    width: parent.width
                    height: 1
                    color: palette.mid
                }
            }
        }
    }
}
