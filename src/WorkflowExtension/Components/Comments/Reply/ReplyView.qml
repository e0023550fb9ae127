import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// One reply under the card's main comment: the header (private marker, author, age, fold button)
// and, while unfolded, the text and the row of the attachments button and the agrees badge. A
// click outside the two buttons goes to the card.
ColumnLayout {
    id: view
    objectName: "reply_" + replyModel.replyId

    // The reply record, as ReplyRowsModel's rows carry it.
    required property var reply
    required property Environment environment
    // The width its text wraps at: the view's own, known before the layouts arrange.
    required property real textWidth
    readonly property alias viewModel: replyModel
    // A click on the reply's text, which the card takes as its own tap.
    signal tapped()

    spacing: 6

    ReplyViewModel {
        id: replyModel
        reply: view.reply
    }

    // The header.
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Image {
                    objectName: "privateMarker"
                    visible: replyModel.isPrivate
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 12
                    sourceSize: Qt.size(32, 24)
                    source: Theme.icon("eye.slash.fill")
                    HoverHandler {
                        id: privateHover
                    }
                    PlainToolTip {
                        visible: privateHover.hovered
                        text: "Private reply"
                        delay: 600
                    }
                }
                Label {
                    objectName: "authorEmail"
                    Layout.fillWidth: true
                    bottomPadding: 1
                    text: replyModel.authorEmail
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.font.body.family
                    font.pixelSize: Theme.font.body.pixelSize
                    font.weight: Font.Light
                    color: Theme.primaryText
                    HoverHandler {
                        id: emailHover
                    }
                    PlainToolTip {
                        visible: emailHover.hovered && replyModel.authorEmail.length > 0
                        text: replyModel.authorEmail
                        delay: 600
                    }
                }
            }
            Label {
                objectName: "ageText"
                Layout.fillWidth: true
                text: replyModel.ageText
                textFormat: Text.PlainText
                font.family: Theme.font.subheadline.family
                font.pixelSize: Theme.font.subheadline.pixelSize
                font.weight: Font.Light
                color: Theme.secondaryText
            }
        }
        RowButton {
            objectName: "foldButton"
            implicitWidth: 12
            implicitHeight: 12
            symbol: replyModel.foldSymbol
            symbolWidth: 10
            symbolHeight: 6
            toolTip: replyModel.foldHelp
            highlightWhen: false
            onClicked: replyModel.toggleReply()
        }
    }

    // Wraps at the width the card gives, as the main comment's text does (see CommentView).
    Item {
        visible: replyModel.showReply
        Layout.fillWidth: true
        implicitHeight: replyText.implicitHeight
        HTMLTextView {
            id: replyText
            objectName: "replyText"
            width: view.textWidth
            environment: view.environment
            htmlText: replyModel.htmlText
            text: replyModel.text
            onTapped: view.tapped()
        }
    }

    // Attachments and agrees.
    RowLayout {
        objectName: "bottomRow"
        visible: replyModel.showReply
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: 6

        AttachmentsButton {
            objectName: "attachmentsButton"
            visible: replyModel.attachmentCount >= 1
            label: replyModel.attachmentsLabel
            labelWidth: replyModel.attachmentsLabelWidth
            downloading: replyModel.isDownloadingAttachments
            progress: replyModel.downloadProgress
            onClicked: replyModel.showAttachmentsSheet = !replyModel.showAttachmentsSheet
        }
        Item {
            Layout.fillWidth: true
        }
        AgreesBadge {
            objectName: "agreesBadge"
            visible: replyModel.agreeCount >= 1
            count: replyModel.agreeCount
        }
    }

    Loader {
        objectName: "sheetLoader"
        active: replyModel.showAttachmentsSheet
        sourceComponent: AttachmentsSheet {
            host: replyModel
            environment: view.environment
            sheetWidth: replyModel.attachmentsSheetWidth
        }
    }
}
