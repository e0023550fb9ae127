pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// The proof's card, its messages to owners and editors, and one card per listed comment group in
// a scrolling column. Every card is made at once (no lazy loading) and keyed by its group, so it
// keeps its state while groups around it come, go or move. The up and down arrows move the focus
// from card to card, and whatever in the column takes the focus is scrolled into sight with the row
// it stands in.
ColumnLayout {
    id: listView
    required property CommentsPanelViewModel panel
    readonly property alias viewModel: listModel
    readonly property alias flickable: scroll

    spacing: 8

    CommentsListViewModel {
        id: listModel
        panel: listView.panel
    }

    ProofDetailsCardView {
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        environment: listView.panel.environment
    }
    SpecialMessage {
        objectName: "ownerMessage"
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        visible: listModel.showsOwnerMessage
        message: listModel.ownerMessage
        type: "owner"
        onCloseClicked: listModel.closeOwnerMessage()
    }
    SpecialMessage {
        objectName: "editorMessage"
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        visible: listModel.showsEditorMessage
        message: listModel.editorMessage
        type: "editor"
        onCloseClicked: listModel.closeEditorMessage()
    }

    Flickable {
        id: scroll
        objectName: "commentCards"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.bottomMargin: 8
        clip: true
        contentWidth: width
        contentHeight: cards.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
        }

        Column {
            id: cards
            x: 8
            width: scroll.width - 20
            spacing: 8

            Repeater {
                id: cardRepeater
                model: listView.panel.groups
                delegate: CommentCardView {
                    required property int index
                    width: cards.width
                    commentsPanel: listView.panel
                    commentsList: listModel
                    onRevealRequested: (item) => listView.reveal(item)
                    Keys.onUpPressed: listView.focusCard(index - 1)
                    Keys.onDownPressed: listView.focusCard(index + 1)
                }
            }
        }
    }

    // Scrolls just enough to show the item whole (its top when it is taller than the list).
    function reveal(item) {
        const top = item.mapToItem(cards, 0, 0).y + cards.y
        const bottom = top + item.height
        let y = scroll.contentY
        if (bottom > y + scroll.height)
            y = bottom - scroll.height
        if (top < y)
            y = top
        scroll.contentY = Math.max(0, y)
    }

    // The row of controls an item of a card stands in (a reply's header for its fold button), or the
    // item itself outside any row.
    function rowOf(item) {
        for (let inside = item.parent; inside && inside !== cards; inside = inside.parent) {
            if (inside instanceof RowLayout || inside instanceof Row)
                return inside
        }
        return item
    }

    function focusCard(index: int) {
        const card = cardRepeater.itemAt(index)
        if (card)
            card.forceActiveFocus(Qt.TabFocusReason)
    }

    Connections {
        target: listView.panel
        function onScrollToTopRequested() {
            scroll.contentY = 0
        }
    }
    // The keys' focus inside the column stays in sight, with its row.
    Connections {
        target: listView.Window.window
        function onActiveFocusItemChanged() {
            const item = listView.Window.activeFocusItem
            for (let inside = item; inside; inside = inside.parent) {
                if (inside === cards) {
                    listView.reveal(listView.rowOf(item))
                    return
                }
            }
        }
    }
}
