import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// The signed-in panel: the dashboard and the comments panel side by side.
Item {
    id: root
    required property ContentViewModel viewModel

    SplitView {
        id: split
        objectName: "contentSplit"
        anchors.fill: parent
        orientation: Qt.Horizontal
        handle: Rectangle {
            implicitWidth: 3
            color: SplitHandle.pressed || SplitHandle.hovered ? Theme.borderLight : Theme.borderDark
        }

        DashboardView {
            objectName: "dashboardPane"
            environment: root.viewModel.environment
            SplitView.minimumWidth: root.viewModel.minimumPaneWidth
            SplitView.preferredWidth: root.viewModel.dashboardIdealWidth(root.width)
        }
        CommentsPanelView {
            objectName: "commentsPane"
            environment: root.viewModel.environment
            SplitView.minimumWidth: root.viewModel.minimumPaneWidth
            SplitView.preferredWidth: root.viewModel.commentsIdealWidth(root.width)
            SplitView.fillWidth: true
        }
    }

    Component.onCompleted: root.viewModel.appeared()
}
