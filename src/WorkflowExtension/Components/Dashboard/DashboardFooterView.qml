import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// The dashboard's bottom bar: profile menu, uploads in progress, "Upload new proof", the proof
// filters menu and "Reload proofs".
Rectangle {
    id: root

    required property DashboardViewModel dashboard
    readonly property DashboardFooterViewModel viewModel: dashboard.footer

    color: Theme.backgroundDark
    implicitHeight: 32

    RowLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        MenuIconButton {
            id: profileMenu
            objectName: "profileMenuButton"
            icon: "person.fill"
            toolTip: "User profile menu"

            MenuEntry {
                text: "About Quorvella"
                symbol: ""
                onTriggered: root.viewModel.aboutQuorvella()
            }
            MenuSeparator {}
            MenuEntry {
                text: "Install Quorvella Shared Destination"
                symbol: ""
                onTriggered: root.viewModel.installShareDestination()
            }
            MenuSeparator {}
            MenuEntry {
                objectName: "emailEntry"
                text: root.viewModel.emailText
                symbol: ""
                enabled: false
            }
            MenuEntry {
                text: "Logout"
                symbol: ""
                onTriggered: root.viewModel.logout()
            }
            MenuSeparator {}
            MenuEntry {
                objectName: "updateEntry"
                text: root.viewModel.updateText
                symbol: ""
                textColor: root.viewModel.newVersionAvailable ? Theme.red : Theme.primaryText
                enabled: root.viewModel.newVersionAvailable
                onTriggered: root.viewModel.downloadUpdate()
            }
            MenuEntry {
                objectName: "versionEntry"
                text: root.viewModel.versionText
                symbol: ""
                enabled: false
            }
        }
        StateDot {
            objectName: "updateDot"
            parent: profileMenu
            color: Theme.red
            visible: root.viewModel.newVersionAvailable
        }

        Item {
            Layout.fillWidth: true
        }

        Repeater {
            model: root.viewModel.uploads
            delegate: UploadProgressView {
                objectName: "uploadRing"
                required property double ringValue
                progress: ringValue // the ring's clamped value; `tooltip` comes from its role
            }
        }

        IconButton {
            objectName: "uploadNewProofButton"
            symbol: "square.and.arrow.down"
            iconRotation: 180
            toolTip: "Upload new proof"
            enabled: root.viewModel.uploadNewProofEnabled
            onClicked: root.viewModel.uploadNewProof()
        }

        Rectangle {
            Layout.preferredWidth: 1
            Layout.preferredHeight: 16
            color: Theme.borderLight
        }

        FiltersMenuButton {
            id: filtersMenu
            objectName: "filtersMenuButton"
            viewModel: root.viewModel.filtersMenu
            toolTip: "Filter proofs"
        }
        StateDot {
            objectName: "filterDot"
            parent: filtersMenu
            color: Theme.quorvellaGreen
            visible: root.viewModel.filterBadgeVisible
        }

        IconButton {
            objectName: "reloadButton"
            symbol: "arrow.clockwise"
            toolTip: "Reload proofs"
            enabled: !root.dashboard.isLoadingProofs
            onClicked: root.viewModel.reload()
            // Disabled by its own press until the proofs are in (the header and the grid with it):
            // the keys wait on the filters button beside it, and come back once the proofs are in.
            FocusHandOver {
                to: [filtersMenu.button]
                orNext: false
                returns: true
            }
        }
    }
}
