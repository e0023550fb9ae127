import QtQuick
import QtQuick.Window
import Quorvella.Extension

// The attachments sheet of a comment or reply: a modal window over the panel holding the
// attachments list. The host (the comment's or reply's view-model) owns the sheet's flag and the
// download's state; closing the window, or Escape, clears the flag.
Window {
    id: sheet
    objectName: "attachmentsSheet"

    required property AttachmentsHost host
    required property Environment environment
    required property int sheetWidth

    title: "Attachments"
    width: sheetWidth
    height: 400
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    color: Theme.backgroundDark
    visible: true

    onClosing: (close) => { close.accepted = false; sheet.host.showAttachmentsSheet = false }

    Shortcut {
        sequence: "Esc"
        context: Qt.WindowShortcut
        onActivated: sheet.host.showAttachmentsSheet = false
    }

    AttachmentsListView {
        anchors.fill: parent
        environment: sheet.environment
        host: sheet.host
    }
}
