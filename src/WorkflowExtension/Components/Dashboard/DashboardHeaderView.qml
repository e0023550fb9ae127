import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// The dashboard's top row: the logo (opens the web application), the folder picker with each
// folder's count, and the proof search. Disabled while proofs load.
Rectangle {
    id: root

    required property DashboardViewModel dashboard
    readonly property DashboardHeaderViewModel viewModel: dashboard.header

    color: Theme.backgroundDark
    implicitHeight: row.implicitHeight + 8
    enabled: !dashboard.isLoadingProofs

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 4
        anchors.rightMargin: 12
        spacing: 8

        Image {
            id: logo
            objectName: "logo"
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            source: Theme.image("Logo")
            sourceSize.width: 72
            sourceSize.height: 72
            fillMode: Image.PreserveAspectFit
            activeFocusOnTab: true
            Keys.onReturnPressed: root.viewModel.openWebApplication()
            Keys.onEnterPressed: root.viewModel.openWebApplication()
            Keys.onSpacePressed: root.viewModel.openWebApplication()
            ClickHandler {
                onClicked: root.viewModel.openWebApplication()
            }
            FocusRing {}
        }

        ComboBox {
            id: pickerBox
            objectName: "folderPicker"
            Layout.preferredWidth: 120
            model: root.viewModel.folderTexts
            currentIndex: root.viewModel.selectedFolderIndex
            palette.highlight: Theme.quorvellaGreen
            delegate: PickerEntry {
                picker: pickerBox
            }
            palette.buttonText: Theme.primaryText
            palette.button: Theme.backgroundLight
            palette.text: Theme.primaryText
            palette.windowText: Theme.primaryText
            palette.window: Theme.backgroundLight
            palette.base: Theme.backgroundLight
            onActivated: index => root.viewModel.pickFolder(index)
            // A new list of texts (a folder's count changed) puts the box back on its first row;
            // the picked folder's row comes back at once.
            onModelChanged: currentIndex = Qt.binding(() => root.viewModel.selectedFolderIndex)
            FocusRing {}
        }

        SearchTextField {
            objectName: "searchField"
            Layout.fillWidth: true
            placeholder: "Search proof..."
            text: root.dashboard.filterOptions.searchText
            onTextEdited: root.dashboard.filterOptions.searchText = text
        }
    }
}
