import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension
import Quorvella.Platform

// The reply composer at the foot of a card. Closed: the reply button at the trailing edge. Open:
// a box reaching the card's sides and bottom with the user's address and the close button, the
// text with its placeholder, the picked files as chips, and the attach, privacy and send buttons.
// While a reply is sent a translucent layer with "Sending..." covers the box and takes its clicks.
// Keys: Tab leaves the text for the buttons, Ctrl+Return sends, Escape puts the composer away with
// its text and files, which the reply button brings back ("Close reply" empties it).
Item {
    id: composer

    required property CommentViewModel card
    // The card's composer model: it outlives this view while the card's view-model keeps it.
    readonly property ReplyCommentViewModel viewModel: card.composer

    // Open, the box reaches 16 beyond this item on every side. The box is made only while open.
    implicitHeight: composer.viewModel.showReply ? (boxPlace.item ? boxPlace.item.implicitHeight - 32 : 0)
                                                 : closed.implicitHeight

    // The list around the card scrolls the item into view.
    signal revealRequested(Item item)
    // The list keeps the item in view, unless the user scrolled what has the keys out of view.
    signal keepInSightRequested(Item item)

    // Opened: the text takes the keys at once and the whole box comes into view; it stays in view
    // while it grows (laid out, or written in).
    readonly property bool isOpen: composer.viewModel.showReply
    // A reply sent from the keys (Ctrl+Return, or Send pressed with Space or Return), or the box
    // closed from the keys: once it closes the keys go on at the reply button.
    property bool sentFromKeys: false
    // Opened by the user (not a card made again with its composer open): the box takes the keys
    // once it is made.
    property bool takesKeysWhenMade: false
    // Made whole. Until then the composer only takes the state it is made with: a card made again
    // while the list lays it out neither takes the keys nor scrolls the list.
    property bool made: false
    Component.onCompleted: made = true
    onIsOpenChanged: {
        if (!made)
            return
        if (!isOpen) {
            // The keys that were in the box go on at the reply button, not into the gone box's place.
            if (sentFromKeys || boxPlace.activeFocus)
                replyButton.forceActiveFocus(Qt.TabFocusReason)
            sentFromKeys = false
            takesKeysWhenMade = false
            return
        }
        takesKeysWhenMade = true
        composer.takeKeysInBox()
    }
    function takeKeysInBox() {
        const box = boxPlace.item
        if (!composer.takesKeysWhenMade || !box)
            return
        composer.takesKeysWhenMade = false
        box.editor.forceActiveFocus()
        composer.revealRequested(box)
    }
    // Grown (laid out, written in, files added, narrowed): what has the keys in the box stays in
    // view, the whole box while the text has them, else the focused control; typed in, it comes
    // back into view.
    onHeightChanged: composer.revealFocus(false)
    function revealFocus(typed: bool) {
        const box = boxPlace.item
        if (!composer.made || !composer.isOpen || !box)
            return
        let item = box.editor.activeFocus ? box : null
        for (let inside = composer.Window.activeFocusItem; !item && inside; inside = inside.parent) {
            if (inside === box)
                item = composer.Window.activeFocusItem
        }
        if (item && typed)
            composer.revealRequested(item)
        else if (item)
            composer.keepInSightRequested(item)
    }

    // Ctrl+Return in the text sends, when Send could be pressed; a plain Return is a new line.
    function sendFromKeys(event: KeyEvent) {
        if (!(event.modifiers & Qt.ControlModifier)) {
            event.accepted = false
            return
        }
        if (!composer.viewModel.sendEnabled)
            return
        composer.sentFromKeys = true
        composer.viewModel.send()
    }

    // A plain button showing one symbol at its default size; Tab reaches it, Space or Return presses it.
    component SymbolButton: AbstractButton {
        id: button
        property string symbol
        property real symbolRotation: 0
        property string toolTip
        implicitWidth: 20
        implicitHeight: 20
        hoverEnabled: true
        focusPolicy: Qt.TabFocus
        padding: 0
        Keys.onReturnPressed: button.clicked()
        Keys.onEnterPressed: button.clicked()
        FocusRing {
            inset: -2
        }
        background: Rectangle {
            radius: 4
            color: button.hovered && button.enabled ? Theme.backgroundLightest : "transparent"
        }
        contentItem: Item {
            Image {
                anchors.centerIn: parent
                width: 14
                height: 14
                sourceSize: Qt.size(28, 28)
                fillMode: Image.PreserveAspectFit
                rotation: button.symbolRotation
                source: button.symbol.length > 0 ? Theme.icon(button.symbol) : ""
                opacity: button.enabled ? 1 : 0.35
            }
        }
        PlainToolTip.visible: button.hovered && button.toolTip.length > 0
        PlainToolTip.text: button.toolTip
        PlainToolTip.delay: 600
    }

    RowLayout {
        id: closed
        visible: !composer.viewModel.showReply
        width: composer.width
        Item {
            Layout.fillWidth: true
        }
        SymbolButton {
            id: replyButton
            objectName: "replyButton"
            symbol: "arrowshape.turn.up.left.2.fill"
            toolTip: "Reply to comment"
            enabled: !composer.viewModel.isReplying
            onClicked: composer.viewModel.open()
        }
    }

    Loader {
        id: boxPlace
        active: composer.viewModel.showReply
        onLoaded: composer.takeKeysInBox()
        sourceComponent: Item {
            id: box
            objectName: "composerBox"
            // The text, for the composer's keys.
            readonly property alias editor: editor

            // A chip removed from the keys goes with its button: the keys go on at the chip that
            // took its place, else the one before, else "Add attachments".
            function focusAfterRemoval(index: int) {
                const count = chipRepeater.count
                const chip = count > 0 ? chipRepeater.itemAt(Math.min(index, count - 1)) : null
                const target = chip ? chip.removeButton : addAttachmentsButton
                target.forceActiveFocus(Qt.TabFocusReason)
            }
            x: -16
            y: -16
            width: composer.width + 32
            height: implicitHeight
            implicitHeight: column.implicitHeight + 32

            // From the text or any button of the box; not while a send covers it.
            Keys.onEscapePressed: {
                if (composer.viewModel.isReplying)
                    return
                composer.viewModel.showReply = false
                replyButton.forceActiveFocus(Qt.TabFocusReason)
            }

            ColumnLayout {
                id: column
                x: 16
                y: 16
                width: box.width - 32
                spacing: 8

                // The header.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Label {
                        objectName: "composerEmail"
                        Layout.fillWidth: true
                        text: composer.viewModel.userEmail
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: Theme.font.body.family
                        font.pixelSize: Theme.font.body.pixelSize
                        font.weight: Font.Light
                        color: Theme.primaryText
                    }
                    SymbolButton {
                        objectName: "closeReplyButton"
                        symbol: "xmark"
                        toolTip: "Close reply"
                        onClicked: {
                            if (activeFocus)
                                composer.sentFromKeys = true
                            composer.viewModel.close()
                        }
                    }
                }

                // The editor with its placeholder.
                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 100
                    implicitHeight: Math.max(36, editor.implicitHeight)

                    TextArea {
                        id: editor
                        objectName: "replyEditor"
                        anchors.fill: parent
                        padding: 4
                        leftPadding: 8
                        topPadding: 4
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        readOnly: composer.viewModel.isReplying // covered: no typing either
                        font.pixelSize: 12
                        color: Theme.primaryText
                        selectionColor: Theme.quorvellaGreen
                        text: composer.viewModel.replyText
                        // A box made again over a draft goes on at the draft's end.
                        Component.onCompleted: cursorPosition = length
                        onTextChanged: {
                            if (text !== composer.viewModel.replyText)
                                composer.viewModel.replyText = text
                            // Typed in out of sight (the list scrolled away): back into sight.
                            if (editor.activeFocus)
                                composer.revealFocus(true)
                        }
                        Keys.onReturnPressed: (event) => composer.sendFromKeys(event)
                        Keys.onEnterPressed: (event) => composer.sendFromKeys(event)
                        Keys.onTabPressed: editor.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                        Keys.onBacktabPressed: editor.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                        background: Rectangle {
                            color: "transparent"
                            radius: 8
                            border.width: 1
                            border.color: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, 0.5)
                        }
                        FocusRing {
                            always: true
                            radius: 10
                        }
                    }
                    Label {
                        objectName: "replyPlaceholder"
                        x: 8
                        y: 4
                        visible: composer.viewModel.replyText.length === 0
                        text: "Write a reply"
                        font.pixelSize: 12
                        color: Theme.secondaryText
                        opacity: 0.6
                        enabled: false // clicks go to the editor beneath
                    }
                }

                // The chips and the buttons.
                RowLayout {
                    id: footRow
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    spacing: 8

                    GridLayout {
                        id: chips
                        objectName: "chips"
                        // What the buttons leave of the row (known before the chips are laid out).
                        readonly property real room: column.width - buttons.implicitWidth - footRow.spacing
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                        columns: 2
                        columnSpacing: 6
                        rowSpacing: 6
                        Repeater {
                            id: chipRepeater
                            model: composer.viewModel.attachments
                            // Two columns that share the row by need: a chip shows its whole name
                            // whenever the row holds both, and never gets less than half the row
                            // unless its name is shorter.
                            delegate: Item {
                                id: chip
                                required property var modelData
                                required property int index
                                readonly property alias removeButton: removeButton
                                readonly property real naturalWidth: chipRow.implicitWidth + 16
                                readonly property real halfRow: Math.floor((chips.room - chips.columnSpacing) / 2)
                                objectName: "chip_" + chip.modelData.id
                                Layout.fillWidth: true
                                Layout.minimumWidth: Math.max(10, Math.min(naturalWidth, halfRow))
                                Layout.preferredWidth: naturalWidth
                                implicitHeight: chipRow.implicitHeight + 8
                                Rectangle {
                                    anchors.fill: chip
                                    radius: 8
                                    color: "transparent"
                                    border.width: 1
                                    border.color: Qt.rgba(Theme.primaryText.r, Theme.primaryText.g, Theme.primaryText.b, 0.7)
                                }
                                RowLayout {
                                    id: chipRow
                                    x: 8
                                    y: 4
                                    width: chip.width - 16
                                    spacing: 4
                                    Label {
                                        objectName: "chipName"
                                        Layout.fillWidth: true
                                        bottomPadding: 1
                                        text: chip.modelData.name
                                        textFormat: Text.PlainText
                                        elide: Text.ElideMiddle
                                        maximumLineCount: 1
                                        color: Theme.primaryText
                                    }
                                    SymbolButton {
                                        id: removeButton
                                        objectName: "removeAttachment_" + chip.modelData.id
                                        // As wide as the cross itself: the name keeps the room.
                                        implicitWidth: 12
                                        implicitHeight: 16
                                        symbol: "xmark"
                                        toolTip: "Remove attachment"
                                        onClicked: {
                                            // Taken first: the removal ends this button and its scope.
                                            const fromKeys = activeFocus
                                            const at = chip.index
                                            const refocus = box.focusAfterRemoval
                                            composer.viewModel.removeFileFromUpload(chip.modelData.id)
                                            if (fromKeys)
                                                Qt.callLater(refocus, at)
                                        }
                                    }
                                }
                            }
                        }
                    }

                    RowLayout {
                        id: buttons
                        Layout.alignment: Qt.AlignRight | Qt.AlignBottom
                        spacing: 6
                        SymbolButton {
                            id: addAttachmentsButton
                            objectName: "addAttachmentsButton"
                            symbol: "paperclip"
                            toolTip: "Add attachments"
                            onClicked: composer.viewModel.addFilesToUpload()
                        }
                        SymbolButton {
                            objectName: "privateButton"
                            visible: composer.viewModel.canTogglePrivate
                            symbol: composer.viewModel.privateSymbol
                            toolTip: composer.viewModel.privateHelp
                            enabled: !composer.viewModel.isMainCommentPrivate
                            onClicked: composer.viewModel.togglePrivate()
                        }
                        SymbolButton {
                            objectName: "sendButton"
                            symbol: "paperplane.fill"
                            symbolRotation: 45
                            toolTip: "Send reply"
                            enabled: composer.viewModel.sendEnabled
                            onClicked: {
                                if (activeFocus)
                                    composer.sentFromKeys = true
                                composer.viewModel.send()
                            }
                            // Disabled by its own press: the keys wait in the (read-only) text until
                            // the reply is sent, then go on at the reply button.
                            FocusHandOver {
                                to: [editor]
                                orNext: false
                            }
                        }
                    }
                }
            }

            // While a reply is sent: covers the composer and takes its clicks, not the wheel, which
            // goes on to the list. Square at the top, rounded at the bottom like the card.
            Item {
                objectName: "sendingLayer"
                anchors.fill: parent
                visible: composer.viewModel.isReplying
                clip: true
                Rectangle {
                    y: -10
                    width: parent.width
                    height: parent.height + 10
                    radius: 10
                    color: Qt.rgba(0, 0, 0, 0.3)
                }
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.AllButtons
                }
                // On its own plate, so that it reads clearly over the reply's text beneath.
                Rectangle {
                    objectName: "sendingPlate"
                    anchors.centerIn: parent
                    width: sending.implicitWidth + 24
                    height: sending.implicitHeight + 16
                    radius: 8
                    color: Theme.backgroundDark
                    border.width: 1
                    border.color: Theme.borderLight
                }
                Column {
                    id: sending
                    anchors.centerIn: parent
                    spacing: 4
                    BusyIndicator {
                        objectName: "sendingIndicator"
                        anchors.horizontalCenter: sending.horizontalCenter
                        running: composer.viewModel.isReplying
                        // Light on the dark pane, whichever style draws it.
                        palette.text: Theme.primaryText
                        palette.dark: Theme.primaryText
                        implicitWidth: 24
                        implicitHeight: 24
                    }
                    Label {
                        text: "Sending..."
                        color: Theme.primaryText
                        font: Theme.font.subheadline
                    }
                }
            }
        }
    }
}
