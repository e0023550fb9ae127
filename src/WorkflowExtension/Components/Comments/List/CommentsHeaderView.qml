import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// The panel's top row: the comment state picker and the comment search.
Rectangle {
    id: header
    required property CommentsPanelViewModel panel
    readonly property alias statePicker: pickerBox

    color: Theme.backgroundDark
    implicitHeight: row.implicitHeight + 22

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 11
        spacing: 8

        ComboBox {
            id: pickerBox
            objectName: "statePicker"
            Layout.preferredWidth: 100
            Layout.minimumWidth: 100
            Layout.maximumWidth: 100
            model: header.panel.stateOptions
            currentIndex: header.panel.selectedStateIndex
            onActivated: index => header.panel.selectedStateOption = header.panel.stateOptions[index]
            palette.buttonText: Theme.quorvellaGreen
            palette.text: Theme.quorvellaGreen
            palette.button: Theme.backgroundLight
            palette.window: Theme.backgroundLight
            palette.windowText: Theme.primaryText
            palette.highlight: Theme.quorvellaGreen
            delegate: PickerEntry {
                picker: pickerBox
            }
            FocusRing {}
        }
        SearchTextField {
            id: search
            objectName: "commentSearch"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            placeholder: "Search comment..."
            text: header.panel.searchText
            onTextEdited: header.panel.searchText = text
        }
    }
}
