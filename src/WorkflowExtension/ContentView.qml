import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// The signed-in panel: the dashboard and the comments panel side by side, with a divider the user
// can drag. The comments pane takes what the dashboard leaves.
Item {
    id: root
    required property ContentViewModel viewModel
    readonly property int dividerWidth: 3

    SplitView {
        id: split
        objectName: "contentSplit"
        anchors.fill: parent
        orientation: Qt.Horizontal
        handle: Rectangle {
            objectName: "paneDivider"
            implicitWidth: root.dividerWidth
            color: SplitHandle.pressed || SplitHandle.hovered ? Theme.borderLight : Theme.borderDark
        }
        // Where the user leaves the divider is kept through later changes of the panel's width.
        onResizingChanged: if (!resizing) root.viewModel.chosenDashboardWidth = dashboard.width

        DashboardView {
            id: dashboard
            objectName: "dashboardPane"
            viewModel: root.viewModel.dashboard
            SplitView.minimumWidth: root.viewModel.minimumPaneWidth
            SplitView.preferredWidth: root.viewModel.dashboardWidth(split.width, root.dividerWidth,
                                                                    root.viewModel.chosenDashboardWidth)
        }
        CommentsPanelView {
            objectName: "commentsPane"
            viewModel: root.viewModel.commentsPanel
            SplitView.minimumWidth: root.viewModel.minimumPaneWidth
            SplitView.fillWidth: true
        }
    }

    Component.onCompleted: root.viewModel.appeared()
}
