import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// One comment group in the list. A stand-in card: the author, the main comment's text and state
// and the number of replies, until the full comment card replaces this file.
Rectangle {
    id: card
    // The group's row in the panel's groups (CommentGroupsModel roles).
    required property int index
    required property string groupId
    required property string authorEmail
    required property string text
    required property string commentState
    required property bool isPrivate
    required property int replyCount
    // The panel (its groups, write-back) and the list (its selected comment).
    property CommentsPanelViewModel commentsPanel
    property CommentsListViewModel commentsList

    objectName: "commentCard_" + groupId
    implicitHeight: content.implicitHeight + 32
    radius: 10
    color: Theme.backgroundDark

    Column {
        id: content
        x: 16
        y: 16
        width: card.width - 32
        spacing: 6

        Label {
            width: parent.width
            text: card.authorEmail + (card.isPrivate ? "  (private)" : "")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.secondaryText
            font: Theme.font.subheadline
        }
        Label {
            width: parent.width
            text: card.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.primaryText
        }
        Label {
            width: parent.width
            text: card.commentState + (card.replyCount === 1 ? "  ·  1 reply" : "  ·  " + card.replyCount + " replies")
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font: Theme.font.caption
        }
    }
}
