import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// One comment group's card: the main comment, its replies under dividers, and the reply
// composer when the proof allows replies. A tap on an unselected card selects its comment and
// moves the editor's playhead there; the selected card has a green border, a hovered one a lighter
// fill.
Item {
    id: card

    // The group's key in the panel's groups.
    required property string groupId
    // The panel (its groups, write-back) and the list (its selected comment).
    property CommentsPanelViewModel commentsPanel
    property CommentsListViewModel commentsList
    readonly property alias viewModel: model
    readonly property alias commentView: commentView
    readonly property int replyCount: model.replyCount
    readonly property bool selected: model.selected

    objectName: "commentCard_" + groupId
    implicitHeight: content.implicitHeight + 32

    CommentCardViewModel {
        id: model
        panel: card.commentsPanel
        list: card.commentsList
        groupId: card.groupId
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: hover.hovered ? Theme.backgroundLight : Theme.backgroundDark
    }

    HoverHandler {
        id: hover
    }
    TapHandler {
        onTapped: model.tap()
    }

    ColumnLayout {
        id: content
        y: 16
        width: card.width
        spacing: 0

        CommentView {
            id: commentView
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            card: model
        }

        // Replies: each under a divider, indented.
        Repeater {
            model: card.viewModel.replies
            delegate: ColumnLayout {
                id: replyRow
                required property var modelData
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 6
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.borderDark
                }
                Label {
                    Layout.fillWidth: true
                    Layout.leftMargin: 28
                    Layout.rightMargin: 16
                    Layout.topMargin: 4
                    text: replyRow.modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.primaryText
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            implicitHeight: 1
            color: Theme.borderDark
        }

        Item {
            objectName: "composerPlace"
            visible: model.canReply
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            implicitHeight: 1
        }
    }

    Rectangle {
        objectName: "selectionBorder"
        anchors.fill: parent
        visible: model.selected
        radius: 10
        color: "transparent"
        border.width: 2
        border.color: Theme.quorvellaGreen
    }
}
