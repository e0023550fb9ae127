import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension
import Quorvella.Platform

// One main comment: the header (private marker or the To-do and Done marks, author, time line),
// its text, and the row of attachments, pins, range and agrees.
ColumnLayout {
    id: view

    // The card's comment view-model.
    required property CommentViewModel viewModel
    // The attachments sheet's place; the sheet itself is laid in by the attachments list.
    property Component attachmentsSheet
    // The width its text wraps at: the view's own, known before the layouts arrange (the card's
    // width less its margins).
    required property real textWidth

    spacing: 6

    // The header.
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
                PlainToolTip.text: "Private comment"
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
        MarkCheckBox {
            objectName: "todoCheckBox_" + view.viewModel.groupId
            visible: !view.viewModel.isPrivate
            text: "To-do"
            shownChecked: view.viewModel.todoChecked
            accent: Theme.red
            enabled: false
        }
        MarkCheckBox {
            objectName: "doneCheckBox_" + view.viewModel.groupId
            visible: !view.viewModel.isPrivate
            text: "Done"
            shownChecked: view.viewModel.doneChecked
            accent: Theme.quorvellaGreen
            enabled: !view.viewModel.doneDisabled
            onToggledTo: (isOn) => view.viewModel.setDone(isOn)
        }
    }

    // The time line: the selected pin's time and the comment's age, or a blank that keeps the height.
    Row {
        objectName: "timeLine_" + view.viewModel.groupId
        Layout.fillWidth: true
        spacing: 6
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: view.viewModel.hasPins ? view.viewModel.pinTimeText : " "
            textFormat: Text.PlainText
            font.family: Theme.font.subheadline.family
            font.pixelSize: Theme.font.subheadline.pixelSize
            font.weight: Font.Light
            color: Theme.secondaryText
        }
        Rectangle {
            visible: view.viewModel.hasPins
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            height: 4
            radius: 2
            color: Theme.secondaryText
        }
        Label {
            visible: view.viewModel.hasPins
            anchors.verticalCenter: parent.verticalCenter
            text: view.viewModel.ageText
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
            environment: view.viewModel.environment
            htmlText: view.viewModel.htmlText
            text: view.viewModel.text
            onTapped: view.viewModel.tap()
        }
    }

    // Attachments, pins, range and agrees.
    RowLayout {
        objectName: "navigationRow"
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: 6

        // Each part is made only while the comment has it.
        Loader {
            active: view.viewModel.attachmentCount >= 1
            visible: active
            Layout.rightMargin: -4
            sourceComponent: AttachmentsButton {
                objectName: "attachmentsButton"
                label: view.viewModel.attachmentsLabel
                labelWidth: view.viewModel.attachmentsLabelWidth
                downloading: view.viewModel.isDownloadingAttachments
                progress: view.viewModel.downloadProgress
                onClicked: view.viewModel.showAttachmentsSheet = !view.viewModel.showAttachmentsSheet
            }
        }
        Loader {
            active: view.viewModel.showsPinsRow
            visible: active
            Layout.rightMargin: -4
            sourceComponent: Row {
                objectName: "pinsRow"
                spacing: 2
                RowButton {
                    id: previousPin
                    objectName: "previousPin"
                    symbol: "chevron.left"
                    toolTip: "Previous pin"
                    enabled: view.viewModel.previousPinEnabled
                    onClicked: view.viewModel.previousPin()
                    // At the first pin it disables itself: the keys go on at Next.
                    FocusHandOver {
                        to: [nextPin]
                    }
                }
                Label {
                    objectName: "pinCounter"
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.viewModel.pinCounterText
                    textFormat: Text.PlainText
                    font.family: Theme.font.subheadline.family
                    font.pixelSize: Theme.font.subheadline.pixelSize
                    font.weight: Font.Light
                    color: Theme.primaryText
                }
                RowButton {
                    id: nextPin
                    objectName: "nextPin"
                    symbol: "chevron.right"
                    toolTip: "Next pin"
                    enabled: view.viewModel.nextPinEnabled
                    onClicked: view.viewModel.nextPin()
                    FocusHandOver {
                        to: [previousPin]
                    }
                }
            }
        }
        Loader {
            active: view.viewModel.showsRangePair
            visible: active
            sourceComponent: Row {
                objectName: "rangePair"
                spacing: 0
                RowButton {
                    id: rangeStart
                    objectName: "rangeStart"
                    symbol: "arrow.left.to.line"
                    symbolWidth: 11
                    symbolHeight: 9
                    toolTip: "Go to range\u2019s start"
                    enabled: !view.viewModel.isRangeStart
                    onClicked: view.viewModel.goToRangeStart()
                    // Only one of the pair is enabled: the keys go over to the other.
                    FocusHandOver {
                        to: [rangeEnd]
                    }
                }
                RowButton {
                    id: rangeEnd
                    objectName: "rangeEnd"
                    symbol: "arrow.right.to.line"
                    symbolWidth: 11
                    symbolHeight: 9
                    toolTip: "Go to range\u2019s end"
                    enabled: view.viewModel.isRangeStart
                    onClicked: view.viewModel.goToRangeEnd()
                    FocusHandOver {
                        to: [rangeStart]
                    }
                }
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
        active: view.viewModel.showAttachmentsSheet && view.attachmentsSheet !== null
        sourceComponent: view.attachmentsSheet
    }
}
