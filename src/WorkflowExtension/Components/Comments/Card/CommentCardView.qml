import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// One comment group's card: the main comment, its replies under dividers, and the reply
// composer when the proof allows replies. A tap on an unselected card selects its comment and
// moves the editor's playhead there; the selected card has a green border, a hovered one a lighter
// fill. Tab reaches the card itself, then its controls; with the card focused, Return or Space does
// what a tap does. The card's view-model is the list's for its group: what the user changed in the
// card outlives the card when the list drops it out of sight.
Item {
    id: card

    // The group's key in the panel's groups.
    required property string groupId
    // The panel (its groups, write-back) and the list (its selected comment).
    property CommentsPanelViewModel commentsPanel
    property CommentsListViewModel commentsList
    // The list's model for the group, held by this card while it stays. A view that may let its
    // list model go before its cards (a list view) hands it over by an id instead.
    property CommentViewModel viewModel: commentsList ? commentsList.card(groupId, card) : null
    readonly property alias commentView: commentView
    readonly property int replyCount: viewModel ? viewModel.replyCount : 0
    readonly property bool selected: viewModel ? viewModel.selected : false

    // The list around the card scrolls the item (a part of the card) into view.
    signal revealRequested(Item item)
    // The list keeps the item in view, unless the user scrolled what has the keys out of view.
    signal keepInSightRequested(Item item)

    objectName: "commentCard_" + groupId
    implicitHeight: content.implicitHeight + 32
    activeFocusOnTab: true

    function tapFromKeys(event: KeyEvent) {
        if (card.activeFocus)
            card.viewModel.tap()
        else
            event.accepted = false
    }
    Keys.onReturnPressed: (event) => card.tapFromKeys(event)
    Keys.onEnterPressed: (event) => card.tapFromKeys(event)
    Keys.onSpacePressed: (event) => card.tapFromKeys(event)

    Component.onDestruction: {
        if (card.commentsList)
            card.commentsList.releaseCard(card.groupId)
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: hover.hovered ? Theme.backgroundLight : Theme.backgroundDark
    }

    HoverHandler {
        id: hover
    }
    ClickHandler {
        onClicked: card.viewModel.tap()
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
            viewModel: card.viewModel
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
                required property ReplyViewModel replyModel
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
                    viewModel: replyRow.replyModel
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
            active: card.viewModel.canReply
            visible: active
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            // The card's model under a name the composer's own `card` does not hide.
            readonly property CommentViewModel cardModel: card.viewModel
            sourceComponent: ReplyCommentView {
                card: composerPlace.cardModel
            }
        }
        Connections {
            target: composerPlace.item
            function onRevealRequested(item) {
                card.revealRequested(item)
            }
            function onKeepInSightRequested(item) {
                card.keepInSightRequested(item)
            }
        }
    }

    Rectangle {
        objectName: "selectionBorder"
        anchors.fill: parent
        visible: card.selected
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
