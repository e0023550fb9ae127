import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// The comments panel (right pane): header, the list or a message, footer.
Rectangle {
    id: root
    required property Environment environment
    // The panel's state, for the views below and for tests.
    readonly property alias viewModel: panel

    color: Theme.backgroundDarkest

    CommentsPanelViewModel {
        id: panel
        environment: root.environment
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        CommentsHeaderView {
            objectName: "commentsHeader"
            Layout.fillWidth: true
            panel: panel
            enabled: panel.headerEnabled
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: "black"
        }
        Loader {
            id: content
            objectName: "commentsContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: {
                switch (panel.content) {
                case CommentsPanelViewModel.NoProof: return noProof
                case CommentsPanelViewModel.Loading: return loading
                case CommentsPanelViewModel.List: return list
                default: return empty
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: "black"
        }
        CommentsFooterView {
            objectName: "commentsFooter"
            Layout.fillWidth: true
            panel: panel
            enabled: panel.footerEnabled
        }
    }

    Component {
        id: noProof
        Item {
            Label {
                objectName: "noProofText"
                anchors.centerIn: parent
                text: "No proof selected"
                textFormat: Text.PlainText
                color: Theme.primaryText
                font.weight: Font.Light
            }
        }
    }

    Component {
        id: loading
        Item {
            Column {
                anchors.centerIn: parent
                spacing: 8
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: true
                }
                Label {
                    objectName: "loadingText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Loading comments..."
                    textFormat: Text.PlainText
                    color: Theme.primaryText
                    font.weight: Font.Light
                }
            }
        }
    }

    // No comments, none left by the filters, or a failed load: the proof's card and why.
    Component {
        id: empty
        ColumnLayout {
            spacing: 8
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 8
                Layout.bottomMargin: 0
                ProofDetailsCardView {
                    anchors.top: parent.top
                    width: parent.width
                    environment: root.environment
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 8
                Layout.topMargin: 0
                Label {
                    objectName: "emptyMessage"
                    anchors.top: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, parent.width)
                    text: panel.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.primaryText
                    font.weight: Font.Light
                }
            }
        }
    }

    Component {
        id: list
        CommentsListView {
            panel: panel
        }
    }
}
