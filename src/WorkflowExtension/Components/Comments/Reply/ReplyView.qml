import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension
import Quorvella.Platform

// One reply under the card's main comment: the header (private marker, author, age, fold button)
// and, while unfolded, the text and the row of the attachments button and the agrees badge. A
// click outside the two buttons goes to the card. Its view-model is its row's in the card's replies,
// so a reply view made again keeps the fold, the sheet and the download.
ColumnLayout {
    id: view
    objectName: "reply_" + viewModel.replyId

    // The row's view-model, as ReplyRowsModel's rows carry it.
    required property ReplyViewModel viewModel
    required property Environment environment
    // The width its text wraps at: the view's own, known before the layouts arrange.
    required property real textWidth
    // A click on the reply's text, which the card takes as its own tap.
    signal tapped()

    spacing: 6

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
                Loader {
                    active: view.viewModel.isPrivate
                    visible: active
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 12
                    sourceComponent: Image {
                        objectName: "privateMarker"
                        sourceSize: Qt.size(32, 24)
                        source: Theme.icon("eye.slash.fill")
                        HoverHandler {
                            id: privateHover
                        }
                        PlainToolTip.visible: privateHover.hovered
                        PlainToolTip.text: "Private reply"
                        PlainToolTip.delay: 600
                    }
                }
                Label {
                    objectName: "authorEmail"
                    Layout.fillWidth: true
                    bottomPadding: 1
                    text: view.viewModel.authorEmail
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
                    PlainToolTip.visible: emailHover.hovered && view.viewModel.authorEmail.length > 0
                    PlainToolTip.text: view.viewModel.authorEmail
                    PlainToolTip.delay: 600
                }
            }
            Label {
                objectName: "ageText"
                Layout.fillWidth: true
                text: view.viewModel.ageText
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
            symbol: view.viewModel.foldSymbol
            symbolWidth: 10
            symbolHeight: 6
            toolTip: view.viewModel.foldHelp
            highlightWhen: false
            onClicked: view.viewModel.toggleReply()
        }
    }

    // Wraps at the width the card gives, as the main comment's text does (see CommentView).
    Item {
        visible: view.viewModel.showReply
        Layout.fillWidth: true
        implicitHeight: replyText.implicitHeight
        HTMLTextView {
            id: replyText
            objectName: "replyText"
            width: view.textWidth
            environment: view.environment
            htmlText: view.viewModel.htmlText
            text: view.viewModel.text
            onTapped: view.tapped()
        }
    }

    // Attachments and agrees.
    RowLayout {
        objectName: "bottomRow"
        visible: view.viewModel.showReply
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: 6

        // Each part is made only while the reply has it.
        Loader {
            active: view.viewModel.attachmentCount >= 1
            visible: active
            sourceComponent: AttachmentsButton {
                objectName: "attachmentsButton"
                label: view.viewModel.attachmentsLabel
                labelWidth: view.viewModel.attachmentsLabelWidth
                downloading: view.viewModel.isDownloadingAttachments
                progress: view.viewModel.downloadProgress
                onClicked: view.viewModel.showAttachmentsSheet = !view.viewModel.showAttachmentsSheet
            }
        }
        Item {
            Layout.fillWidth: true
        }
        Loader {
            active: view.viewModel.agreeCount >= 1
            visible: active
            sourceComponent: AgreesBadge {
                objectName: "agreesBadge"
                count: view.viewModel.agreeCount
            }
        }
    }

    Loader {
        objectName: "sheetLoader"
        active: view.viewModel.showAttachmentsSheet
        sourceComponent: AttachmentsSheet {
            host: view.viewModel
            environment: view.environment
            sheetWidth: view.viewModel.attachmentsSheetWidth
        }
    }
}
