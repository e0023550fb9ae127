import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// The proof dashboard (left pane): header, proof grid and footer, over one proofs model and one set
// of filter options that live as long as the pane.
Rectangle {
    id: root

    required property DashboardViewModel viewModel
    readonly property Environment environment: viewModel.environment

    color: Theme.backgroundDarkest

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        DashboardHeaderView {
            objectName: "dashboardHeader"
            Layout.fillWidth: true
            dashboard: root.viewModel
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: "black"
        }
        InboxView {
            objectName: "proofGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            environment: root.environment
            dashboard: root.viewModel
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: "black"
        }
        DashboardFooterView {
            objectName: "dashboardFooter"
            Layout.fillWidth: true
            dashboard: root.viewModel
        }
    }
}
