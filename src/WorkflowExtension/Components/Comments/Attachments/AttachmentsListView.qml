import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// The attachments of a comment or reply in a table (check box, name, type) with Cancel, Select
// All, Unselect All and Download. Download asks for a folder; the sheet closes once it is chosen
// and the download goes on, shown by the host's ring. Return, like Space, presses the focused button.
Item {
    id: view

    required property Environment environment
    required property AttachmentsHost host
    readonly property alias viewModel: listModel

    // A flat button filled with its tint, drawn like the panel's own controls on the dark sheet.
    component SheetButton: AbstractButton {
        id: button
        property color tint: "gray"
        hoverEnabled: true
        leftPadding: 12
        rightPadding: 12
        topPadding: 4
        bottomPadding: 4
        contentItem: Label {
            text: button.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            opacity: button.enabled ? 1 : 0.5
        }
        background: Rectangle {
            objectName: "fill"
            radius: 5
            color: button.down ? Qt.darker(button.tint, 1.2) : button.hovered ? Qt.lighter(button.tint, 1.15) : button.tint
            opacity: button.enabled ? 1 : 0.4
        }
        Keys.onReturnPressed: button.clicked()
        Keys.onEnterPressed: button.clicked()
        FocusRing {
            radius: 7
        }
    }

    AttachmentsListViewModel {
        id: listModel
        environment: view.environment
        host: view.host
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        Label {
            objectName: "sheetTitle"
            Layout.fillWidth: true
            padding: 16
            horizontalAlignment: Text.AlignHCenter
            text: "Attachments"
            font: Theme.font.title
            color: Theme.primaryText
        }

        // The column titles.
        Row {
            Layout.leftMargin: 8
            spacing: 8
            Item {
                width: 15
                height: 1
            }
            Label {
                width: 360
                text: "Name"
                font: Theme.font.subheadline
                color: Theme.secondaryText
            }
            Label {
                width: 60
                horizontalAlignment: Text.AlignHCenter
                text: "Type"
                font: Theme.font.subheadline
                color: Theme.secondaryText
            }
        }

        ListView {
            id: table
            objectName: "attachmentsTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The rows start where they did, inside the view by the width of a check box's focus
            // ring, which the view's clipping would otherwise cut.
            Layout.leftMargin: 8 - table.ringRoom
            leftMargin: table.ringRoom
            readonly property int ringRoom: 4
            clip: true
            model: listModel
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: Row {
                id: row
                required property int index
                required property string fileName
                required property string fileExtention
                required property bool checked
                height: 26
                spacing: 8

                MarkCheckBox {
                    objectName: "fileCheckBox"
                    width: 15
                    anchors.verticalCenter: row.verticalCenter
                    shownChecked: row.checked
                    onToggledTo: (isOn) => listModel.setChecked(row.index, isOn)
                }
                Item {
                    id: nameCell
                    objectName: "nameCell"
                    width: 360
                    height: row.height
                    Label {
                        objectName: "nameLabel"
                        anchors.verticalCenter: nameCell.verticalCenter
                        width: nameCell.width
                        text: row.fileName
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: Theme.primaryText
                    }
                    MouseArea {
                        anchors.fill: nameCell
                        onClicked: listModel.toggle(row.index)
                    }
                }
                Item {
                    id: typeCell
                    objectName: "typeCell"
                    width: 60
                    height: row.height
                    Label {
                        objectName: "typeLabel"
                        anchors.centerIn: typeCell
                        text: row.fileExtention
                        textFormat: Text.PlainText
                        color: Theme.primaryText
                    }
                    MouseArea {
                        anchors.fill: typeCell
                        onClicked: listModel.toggle(row.index)
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            SheetButton {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: listModel.cancel()
            }
            SheetButton {
                objectName: "selectAllButton"
                text: "Select All"
                onClicked: listModel.selectAll()
            }
            SheetButton {
                objectName: "unselectAllButton"
                text: "Unselect All"
                onClicked: listModel.unselectAll()
            }
            SheetButton {
                objectName: "downloadButton"
                Layout.rightMargin: 16
                text: "Download"
                tint: Theme.quorvellaGreen
                enabled: listModel.downloadEnabled
                onClicked: listModel.download()
            }
        }
    }
}
