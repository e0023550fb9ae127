import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// One comment group's card: the main comment, its replies under dividers, and the reply
// composer when the proof allows replies. A tap on an unselected card selects its comment and
// moves the editor's playhead there; the selected card has a green border, a hovered one a lighter
// fill. Tab reaches the card itself, then its controls; with the card focused, Return or Space does
// what a tap does.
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

    // The list around the card scrolls the item (a part of the card) into view.
    signal revealRequested(Item item)

    objectName: "commentCard_" + groupId
    implicitHeight: content.implicitHeight + 32
    activeFocusOnTab: true

    function tapFromKeys(event: KeyEvent) {
        if (card.activeFocus)
            model.tap()
        else
            event.accepted = false
    }
    Keys.onReturnPressed: (event) => card.tapFromKeys(event)
    Keys.onEnterPressed: (event) => card.tapFromKeys(event)
    Keys.onSpacePressed: (event) => card.tapFromKeys(event)

    CommentViewModel {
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
            textWidth: card.width - 16 - 16
            viewModel: model
            attachmentsSheet: Component {
                AttachmentsSheet {
                    host: card.viewModel
                    environment: card.viewModel.environment
                    sheetWidth: card.viewModel.attachmentsSheetWidth
                }
            }
        }

        // Replies: each under a divider, indented; a row lasts while its reply stays the same.
        Repeater {
            model: card.viewModel.replyRows
            delegate: ColumnLayout {
                id: replyRow
                required property var reply
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 6
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.borderDark
                }
                ReplyView {
                    Layout.fillWidth: true
                    Layout.leftMargin: 28
                    Layout.rightMargin: 16
                    Layout.topMargin: 4
                    textWidth: card.width - 28 - 16
                    reply: replyRow.reply
                    environment: card.viewModel.environment
                    onTapped: card.viewModel.tap()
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

        // A new composer, with fresh state, whenever replies become allowed again.
        Loader {
            id: composerPlace
            objectName: "composerPlace"
            active: model.canReply
            visible: active
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            sourceComponent: ReplyCommentView {
                card: model
            }
        }
        Connections {
            target: composerPlace.item
            function onRevealRequested(item) {
                card.revealRequested(item)
            }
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
    // Inside the selection border, which it must not hide.
    FocusRing {
        inset: 4
        radius: 7
    }
}
