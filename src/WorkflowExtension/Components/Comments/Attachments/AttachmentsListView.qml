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
    required property QtObject host
    readonly property alias viewModel: listModel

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
            Layout.leftMargin: 8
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

                CheckBox {
                    objectName: "fileCheckBox"
                    width: 15
                    anchors.verticalCenter: parent.verticalCenter
                    padding: 0
                    leftPadding: 3
                    bottomPadding: 3
                    checked: row.checked
                    onToggled: listModel.setChecked(row.index, checked)
                }
                Item {
                    objectName: "nameCell"
                    width: 360
                    height: row.height
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        text: row.fileName
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: Theme.primaryText
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: listModel.toggle(row.index)
                    }
                }
                Item {
                    objectName: "typeCell"
                    width: 60
                    height: row.height
                    Label {
                        anchors.centerIn: parent
                        text: row.fileExtention
                        textFormat: Text.PlainText
                        color: Theme.primaryText
                    }
                    MouseArea {
                        anchors.fill: parent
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
            Button {
                id: cancelButton
                objectName: "cancelButton"
                Keys.onReturnPressed: cancelButton.clicked()
                Keys.onEnterPressed: cancelButton.clicked()
                text: "Cancel"
                palette.button: "gray"
                onClicked: listModel.cancel()
            }
            Button {
                id: selectAllButton
                objectName: "selectAllButton"
                Keys.onReturnPressed: selectAllButton.clicked()
                Keys.onEnterPressed: selectAllButton.clicked()
                text: "Select All"
                palette.button: "gray"
                onClicked: listModel.selectAll()
            }
            Button {
                id: unselectAllButton
                objectName: "unselectAllButton"
                Keys.onReturnPressed: unselectAllButton.clicked()
                Keys.onEnterPressed: unselectAllButton.clicked()
                text: "Unselect All"
                palette.button: "gray"
                onClicked: listModel.unselectAll()
            }
            Button {
                id: downloadButton
                objectName: "downloadButton"
                Keys.onReturnPressed: downloadButton.clicked()
                Keys.onEnterPressed: downloadButton.clicked()
                Layout.rightMargin: 16
                text: "Download"
                highlighted: true
                palette.button: Theme.quorvellaGreen
                enabled: listModel.downloadEnabled
                onClicked: listModel.download()
            }
        }
    }
}
