import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// One main comment: the header (private marker or the To-do and Done marks, author, time line),
// its text, and the row of attachments, pins, range and agrees.
ColumnLayout {
    id: view

    required property CommentCardViewModel card
    readonly property alias viewModel: model
    // The attachments sheet's place; the sheet itself is laid in by the attachments list.
    property Component attachmentsSheet
    // The width its text wraps at: the view's own, known before the layouts arrange (the card's
    // width less its margins).
    required property real textWidth

    spacing: 6

    CommentViewModel {
        id: model
        card: view.card
    }

    // The header.
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Image {
            objectName: "privateMarker"
            visible: model.isPrivate
            Layout.preferredWidth: 16
            Layout.preferredHeight: 12
            sourceSize: Qt.size(32, 24)
            source: Theme.icon("eye.slash.fill")
            HoverHandler {
                id: privateHover
            }
            ToolTip.visible: privateHover.hovered
            ToolTip.text: "Private comment"
            ToolTip.delay: 600
        }
        Label {
            objectName: "authorEmail"
            Layout.fillWidth: true
            bottomPadding: 1
            text: model.authorEmail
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
            ToolTip.visible: emailHover.hovered && model.authorEmail.length > 0
            ToolTip.text: model.authorEmail
            ToolTip.delay: 600
        }
        MarkCheckBox {
            objectName: "todoCheckBox_" + view.card.groupId
            visible: !model.isPrivate
            text: "To-do"
            shownChecked: model.todoChecked
            accent: Theme.red
            enabled: false
        }
        MarkCheckBox {
            objectName: "doneCheckBox_" + view.card.groupId
            visible: !model.isPrivate
            text: "Done"
            shownChecked: model.doneChecked
            accent: Theme.quorvellaGreen
            enabled: !model.doneDisabled
            onToggledTo: (isOn) => model.setDone(isOn)
        }
    }

    // The time line: the selected pin's time and the comment's age, or a blank that keeps the height.
    Row {
        objectName: "timeLine_" + view.card.groupId
        Layout.fillWidth: true
        spacing: 6
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: model.hasPins ? model.pinTimeText : " "
            textFormat: Text.PlainText
            font.family: Theme.font.subheadline.family
            font.pixelSize: Theme.font.subheadline.pixelSize
            font.weight: Font.Light
            color: Theme.secondaryText
        }
        Rectangle {
            visible: model.hasPins
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            height: 4
            radius: 2
            color: Theme.secondaryText
        }
        Label {
            visible: model.hasPins
            anchors.verticalCenter: parent.verticalCenter
            text: model.ageText
            textFormat: Text.PlainText
            font.family: Theme.font.subheadline.family
            font.pixelSize: Theme.font.subheadline.pixelSize
            font.weight: Font.Light
            color: Theme.secondaryText
        }
    }

    // The text wraps at `textWidth`, not at the width the layout hands out: a height it took only
    // while the layouts arranged would be lost, and the text would run over the row below.
    Item {
        Layout.fillWidth: true
        implicitHeight: commentText.implicitHeight
        HTMLTextView {
            id: commentText
            width: view.textWidth
            environment: view.card.environment
            htmlText: model.htmlText
            text: model.text
            onTapped: view.card.tap()
        }
    }

    // Attachments, pins, range and agrees.
    RowLayout {
        objectName: "navigationRow"
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: 6

        AttachmentsButton {
            objectName: "attachmentsButton"
            visible: model.attachmentCount >= 1
            Layout.rightMargin: -4
            label: model.attachmentsLabel
            labelWidth: model.attachmentsLabelWidth
            downloading: model.isDownloadingAttachments
            progress: model.downloadProgress
            onClicked: model.showAttachmentsSheet = !model.showAttachmentsSheet
        }
        Row {
            objectName: "pinsRow"
            visible: model.showsPinsRow
            Layout.rightMargin: -4
            spacing: 2
            RowButton {
                objectName: "previousPin"
                symbol: "chevron.left"
                toolTip: "Previous pin"
                enabled: model.previousPinEnabled
                onClicked: model.previousPin()
            }
            Label {
                objectName: "pinCounter"
                anchors.verticalCenter: parent.verticalCenter
                text: model.pinCounterText
                textFormat: Text.PlainText
                font.family: Theme.font.subheadline.family
                font.pixelSize: Theme.font.subheadline.pixelSize
                font.weight: Font.Light
                color: Theme.primaryText
            }
            RowButton {
                objectName: "nextPin"
                symbol: "chevron.right"
                toolTip: "Next pin"
                enabled: model.nextPinEnabled
                onClicked: model.nextPin()
            }
        }
        Row {
            objectName: "rangePair"
            visible: model.showsRangePair
            spacing: 0
            RowButton {
                objectName: "rangeStart"
                symbol: "arrow.left.to.line"
                symbolWidth: 11
                symbolHeight: 9
                toolTip: "Go to range\u2019s start"
                enabled: !model.isRangeStart
                onClicked: model.goToRangeStart()
            }
            RowButton {
                objectName: "rangeEnd"
                symbol: "arrow.right.to.line"
                symbolWidth: 11
                symbolHeight: 9
                toolTip: "Go to range\u2019s end"
                enabled: model.isRangeStart
                onClicked: model.goToRangeEnd()
            }
        }
        Item {
            Layout.fillWidth: true
        }
        AgreesBadge {
            objectName: "agreesBadge"
            visible: model.agreeCount >= 1
            count: model.agreeCount
        }
    }

    Loader {
        active: model.showAttachmentsSheet && view.attachmentsSheet !== null
        sourceComponent: view.attachmentsSheet
    }
}
