pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// The comments panel (right pane): header, the list or a message, footer.
Rectangle {
    id: root
    // The panel's state, for the views below and for tests.
    required property CommentsPanelViewModel viewModel
    readonly property Environment environment: viewModel.environment

    color: Theme.backgroundDarkest

    // The content goes with the keys' focus in it (Done on the last card of the To-do view gives
    // way to the empty view): the focus would fall to the window, with no ring, and the next Tab
    // start again at the top. The state picker, which stays, takes it with its ring.
    property bool focusInContent: false
    // The last item in the content that had the keys: it went, or only the window lost them (the
    // attachments sheet, another application) and they come back to it.
    property Item lastHolder: null
    function holds(outer: Item, item: Item): bool {
        for (let inside = item; inside; inside = inside.parent) {
            if (inside === outer)
                return true
        }
        return false
    }
    // Nothing took the focus: it is nowhere, or on a scope around the content.
    function focusFell(): bool {
        const holder = root.Window.activeFocusItem
        return !holder || holder === root.Window.contentItem
               || (holder !== content && !root.holds(content, holder) && root.holds(holder, content))
    }
    function keepKeysInPanel() {
        const left = root.lastHolder
        // A control disabled or hidden in place hands its focus over itself (FocusHandOver).
        const gone = !left || !root.holds(content, left)
        root.lastHolder = null
        if (gone && root.focusFell() && header.statePicker.enabled && header.statePicker.visible)
            header.statePicker.forceActiveFocus(Qt.TabFocusReason)
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const holder = root.Window.activeFocusItem
            const inContent = holder !== null && root.holds(content, holder)
            const fell = root.focusInContent && !inContent && root.focusFell()
            root.focusInContent = inContent
            if (inContent)
                root.lastHolder = holder
            if (fell)
                Qt.callLater(root.keepKeysInPanel)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        CommentsHeaderView {
            id: header
            objectName: "commentsHeader"
            Layout.fillWidth: true
            panel: root.viewModel
            enabled: root.viewModel.headerEnabled
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: "black"
        }
        // One of four contents; each is made anew whenever it comes on screen.
        Item {
            id: content
            objectName: "commentsContent"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Repeater {
                model: root.viewModel.content === CommentsPanelViewModel.NoProof ? 1 : 0
                delegate: Item {
                    id: noProof
                    width: content.width
                    height: content.height
                    Label {
                        objectName: "noProofText"
                        anchors.centerIn: noProof
                        text: "No proof selected"
                        textFormat: Text.PlainText
                        color: Theme.primaryText
                        font.weight: Font.Light
                    }
                }
            }
            Repeater {
                model: root.viewModel.content === CommentsPanelViewModel.Loading ? 1 : 0
                delegate: Item {
                    id: loading
                    width: content.width
                    height: content.height
                    Column {
                        id: loadingColumn
                        anchors.centerIn: loading
                        spacing: 8
                        BusyIndicator {
                            anchors.horizontalCenter: loadingColumn.horizontalCenter
                            running: true
                            // Light on the dark pane, whichever style draws it.
                            palette.text: Theme.primaryText
                            palette.dark: Theme.primaryText
                        }
                        Label {
                            objectName: "loadingText"
                            anchors.horizontalCenter: loadingColumn.horizontalCenter
                            text: "Loading comments..."
                            textFormat: Text.PlainText
                            color: Theme.primaryText
                            font.weight: Font.Light
                        }
                    }
                }
            }
            // No comments, none left by the filters, or a failed load: the proof's card and why.
            Repeater {
                model: root.viewModel.content === CommentsPanelViewModel.Empty
                       || root.viewModel.content === CommentsPanelViewModel.LoadFailed ? 1 : 0
                delegate: ColumnLayout {
                    width: content.width
                    height: content.height
                    spacing: 8
                    Item {
                        id: cardPlace
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.margins: 8
                        Layout.bottomMargin: 0
                        ProofDetailsCardView {
                            anchors.top: cardPlace.top
                            width: cardPlace.width
                            environment: root.environment
                        }
                    }
                    Item {
                        id: messagePlace
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.margins: 8
                        Layout.topMargin: 0
                        Label {
                            objectName: "emptyMessage"
                            anchors.top: messagePlace.top
                            anchors.horizontalCenter: messagePlace.horizontalCenter
                            width: Math.min(implicitWidth, messagePlace.width)
                            text: root.viewModel.message
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            color: Theme.primaryText
                            font.weight: Font.Light
                        }
                    }
                }
            }
            Repeater {
                model: root.viewModel.content === CommentsPanelViewModel.List ? 1 : 0
                delegate: CommentsListView {
                    width: content.width
                    height: content.height
                    panel: root.viewModel
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: "black"
        }
        CommentsFooterView {
            objectName: "commentsFooter"
            Layout.fillWidth: true
            panel: root.viewModel
            enabled: root.viewModel.footerEnabled
        }
    }
}
