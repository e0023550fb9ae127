pragma ComponentBehavior: Bound

import QtQml.Models
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// The proof's card, its messages to owners and editors, and one card per listed comment group in
// a scrolling list. Only the cards in and near the view are built; a card keeps its group's
// view-model (kept by the list's view-model) when it is dropped and built again. Cards are keyed
// by their group, so a built card stays while groups around it come, go or move. Tab, Shift+Tab
// and the up and down arrows go from card to card in the list's order, building the card they
// reach; whatever in the list takes the focus is scrolled into sight with the row it stands in
// and the margin its focus ring takes. The card that has the keys stays made while it is out of
// sight, so that the keys (and what they were writing) stay where they were. Once the user has
// scrolled them out of sight, only typing or the keys moving bring them back: a resize, a composer
// that grows, or the keys coming back to the panel leave the list where the user reads. While they
// are in sight, a resize or a growth keeps them there.
ColumnLayout {
    id: listView
    required property CommentsPanelViewModel panel
    readonly property alias viewModel: listModel
    readonly property alias flickable: scroll

    // Room kept in sight around a revealed row: the focus ring's reach outside it, and a little.
    readonly property real revealMargin: 4

    spacing: 8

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

    ListView {
        id: scroll
        objectName: "commentCards"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.bottomMargin: 8
        clip: true
        spacing: 8
        // About a screen's worth of cards beyond each edge, built ahead while the list rests.
        cacheBuffer: Math.max(400, height)
        boundsBehavior: Flickable.StopAtBounds
        // The cards take their own keys (see the relay below).
        keyNavigationEnabled: false
        // No current row: a view keeps its current row's card built wherever it scrolls.
        currentIndex: -1
        model: DelegateModel {
            id: cards
            model: listView.panel.groups
            delegate: CommentCardView {
                id: delegateCard
                required property int index
                // Through the id: the list model may go first when the list is torn down.
                viewModel: listModel.card(groupId, delegateCard)
                x: 8
                width: scroll.width - 20
                commentsPanel: listView.panel
                commentsList: listModel
                onRevealRequested: (item) => listView.reveal(listView.rowOf(item))
                onKeepInSightRequested: (item) => listView.keepInSight(item)
                Keys.onUpPressed: listView.focusCard(index - 1, Qt.BacktabFocusReason)
                Keys.onDownPressed: listView.focusCard(index + 1, Qt.TabFocusReason)
                // Moved or grown by a resize of the pane: what has the keys in it stays in sight.
                onYChanged: listView.followResize(delegateCard)
                onHeightChanged: listView.followResize(delegateCard)
            }
        }
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
            onPressedChanged: pressed ? listView.userScrolls() : listView.userScrolled()
        }
        onMovementStarted: listView.userScrolls()
        onMovementEnded: listView.userScrolled()
        onContentYChanged: if (listView.letGo.length > 0) Qt.callLater(listView.releaseDropped)
        onWidthChanged: listView.resizedWithKeys()
        onHeightChanged: listView.resizedWithKeys()

        // The list's top is an estimate until the first card is built; when that card comes after
        // the thumb, the wheel or a key took the view to the estimated top, the top moves and the
        // view would rest inside the first card. A view at the top when the top moves follows it,
        // unless something scrolls it first.
        property real knownTop: 0
        property real heldAt: 0
        onOriginYChanged: {
            // contentY may already be the scroll that built the card (its signal comes later).
            if (contentY <= knownTop + 0.5) {
                heldAt = contentY
                Qt.callLater(followTop)
            }
            knownTop = originY
        }
        function followTop() {
            if (contentY === heldAt && contentY !== originY)
                contentY = originY
        }
    }

    // Scrolls just enough to show the item whole with its ring's margin (its top when it is taller
    // than the list).
    function reveal(item) {
        // A card kept out of sight for the keys is placed by the list first.
        const card = listView.cardOf(item)
        if (card && scroll.itemAtIndex(card.index) !== card)
            scroll.positionViewAtIndex(card.index, ListView.Contain)
        const top = item.mapToItem(scroll.contentItem, 0, 0).y - listView.revealMargin
        const bottom = top + item.height + 2 * listView.revealMargin
        let y = scroll.contentY
        if (bottom > y + scroll.height)
            y = bottom - scroll.height
        if (top < y)
            y = top
        scroll.contentY = Math.max(scroll.originY, y)
        listView.keysAway = false
    }

    // The row of controls an item of a card stands in (a reply's header for its fold button), or the
    // item itself outside any row.
    function rowOf(item) {
        for (let inside = item.parent; inside && inside !== scroll.contentItem; inside = inside.parent) {
            if (inside instanceof RowLayout || inside instanceof Row)
                return inside
        }
        return item
    }

    function isInside(item, ancestor) {
        for (let inside = item; inside; inside = inside.parent) {
            if (inside === ancestor)
                return true
        }
        return false
    }

    // The card at that position, built (and brought near the view) when it was not.
    function cardAt(index: int): Item {
        if (index < 0 || index >= scroll.count)
            return null
        let card = scroll.itemAtIndex(index)
        if (!card) {
            scroll.positionViewAtIndex(index, ListView.Contain)
            card = scroll.itemAtIndex(index)
        }
        return card
    }

    function focusCard(index: int, reason: int) {
        const card = listView.cardAt(index)
        if (card)
            card.forceActiveFocus(reason)
    }

    // The card's last stop for the keys: itself, or its last control.
    function lastStopOf(card: Item): Item {
        let last = card
        for (let next = card.nextItemInFocusChain(true); next && next !== card && listView.isInside(next, card);
             next = next.nextItemInFocusChain(true))
            last = next
        return last
    }

    // The card that holds the item, or null.
    function cardOf(item: Item): Item {
        for (let inside = item; inside && inside.parent; inside = inside.parent) {
            if (inside.parent === scroll.contentItem)
                return inside.commentsList === undefined ? null : inside
        }
        return null
    }

    // Leaves the list from `item` the way the keys go: the first stop outside it.
    function leave(item: Item, forward: bool): bool {
        let next = item
        for (let steps = 0; steps < 10000; ++steps) {
            next = next.nextItemInFocusChain(forward)
            if (!next || next === item)
                return false
            if (!listView.isInside(next, scroll.contentItem)) {
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return true
            }
        }
        return false
    }

    // Tab and Shift+Tab inside the list: within a card the usual chain; out of a card, to the next
    // card in the list's order (built when it was not), or out of the list past its first or last card.
    function stepFocus(from: Item, forward: bool): bool {
        const card = listView.cardOf(from)
        if (!card)
            return false
        if (forward) {
            const next = from.nextItemInFocusChain(true)
            if (next && next !== card && listView.isInside(next, card))
                return false
            if (card.index + 1 < scroll.count) {
                listView.focusCard(card.index + 1, Qt.TabFocusReason)
                return true
            }
            return listView.leave(from, true)
        }
        if (from !== card)
            return false
        if (card.index > 0) {
            const previous = listView.cardAt(card.index - 1)
            if (previous) {
                listView.lastStopOf(previous).forceActiveFocus(Qt.BacktabFocusReason)
                return true
            }
        }
        return listView.leave(from, false)
    }

    // Into the list from outside it: the first card in sight, or the last stop of the last card in
    // sight going back.
    function enter(forward: bool): bool {
        const y = forward ? scroll.contentY + 1 : scroll.contentY + scroll.height - 1
        let index = scroll.indexAt(20, y)
        if (index < 0)
            index = forward ? 0 : scroll.count - 1
        const card = listView.cardAt(index)
        if (!card)
            return false
        if (forward)
            card.forceActiveFocus(Qt.TabFocusReason)
        else
            listView.lastStopOf(card).forceActiveFocus(Qt.BacktabFocusReason)
        return true
    }

    TabKeysRelay {
        id: tabKeys
        scope: scroll.contentItem
        onTabPressed: (forward, from) => tabKeys.accepted = listView.stepFocus(from, forward)
        onEntering: (forward) => tabKeys.accepted = listView.enter(forward)
    }

    Connections {
        target: listView.panel
        function onScrollToTopRequested() {
            scroll.positionViewAtBeginning()
            listView.keysAway = !listView.keysInSight()
        }
    }

    // A card that leaves the list with the keys' focus (Done in the To-do view) hands the focus to
    // the card that takes its place, or to the one before it at the end of the list.
    property int focusFromRow: -1
    Connections {
        target: listView.panel.groups
        function onRowsAboutToBeRemoved(parent, first: int, last: int) {
            const focused = listView.Window.activeFocusItem
            const card = focused ? listView.cardOf(focused) : null
            if (card && card.index >= first && card.index <= last)
                listView.focusFromRow = first
        }
        function onRowsRemoved() {
            if (listView.focusFromRow >= 0)
                Qt.callLater(listView.refocusAfterRemoval)
        }
    }
    function refocusAfterRemoval() {
        const row = listView.focusFromRow
        listView.focusFromRow = -1
        scroll.forceLayout() // the removal reaches the built cards first
        if (row >= 0 && scroll.count > 0)
            listView.focusCard(Math.min(row, scroll.count - 1), Qt.TabFocusReason)
    }

    // The keys' focus inside the list stays in sight, with its row, and its card stays made. Keys
    // that come back to where they were (the window or the panel shown again) leave the list as it is.
    Connections {
        target: listView.Window.window
        function onActiveFocusItemChanged() {
            const item = listView.Window.activeFocusItem
            // Without a focus item the window is only inactive: the keys come back to the same place.
            if (!item)
                return
            const back = item === listView.keysAt
            listView.keysAt = item
            listView.keepCard(listView.cardOf(item))
            if (listView.isInside(item, scroll.contentItem) && !(back && listView.keysAway))
                listView.reveal(listView.rowOf(item))
        }
    }
    // The item that has the keys, or had them last while the window has none.
    property Item keysAt: null

    // The card that has the keys, kept made by the model while the list would drop it out of sight
    // (not drawn there); null when the keys are outside the cards.
    property CommentCardView keptCard: null
    // Cards the keys left, kept until the list drops them: the model would destroy one it lets go
    // of while the list still places it.
    property var letGo: []
    // Whether the card's group is still in the list. A card whose group left (a search, a filter,
    // the service) has lost its model entry: its index is -1 until it is deleted, and undefined
    // after. Its DelegateModel attachment must not be touched then: it throws once the card is
    // deleted, and crashes before.
    function listed(card: Item): bool {
        return card !== null && card.index >= 0
    }
    function keepCard(card: CommentCardView) {
        if (card === listView.keptCard)
            return
        const before = listView.keptCard
        listView.keptCard = card
        listView.resized = false
        if (listView.listed(card))
            card.DelegateModel.inPersistedItems = true
        if (before)
            listView.letGo = listView.letGo.concat([before])
        listView.releaseDropped()
    }
    function releaseDropped() {
        const kept = []
        for (const card of listView.letGo) {
            // A card whose group left the list goes with it.
            if (!listView.listed(card) || card === listView.keptCard)
                continue
            if (scroll.itemAtIndex(card.index) === card)
                kept.push(card)
            else
                card.DelegateModel.inPersistedItems = false
        }
        listView.letGo = kept
    }

    // The user scrolled the keys out of sight: nothing but typing or the keys moving brings them back.
    property bool keysAway: false
    function userScrolls() {
        listView.resized = false
        listView.keysAway = true
    }
    function userScrolled() {
        listView.keysAway = !listView.keysInSight()
    }
    // Whether the row that has the keys in a card is shown whole (or fills the list when taller).
    function keysInSight(): bool {
        const item = listView.keysAt
        const card = listView.keptCard
        if (!item || !card || !listView.isInside(item, card) || scroll.itemAtIndex(card.index) !== card)
            return false
        const row = listView.rowOf(item)
        const top = row.mapToItem(scroll.contentItem, 0, 0).y
        const shown = Math.min(top + row.height, scroll.contentY + scroll.height) - Math.max(top, scroll.contentY)
        return shown >= Math.min(row.height, scroll.height) - 1
    }
    // A part of the card that has the keys grew or moved: kept in sight unless the user scrolled away.
    function keepInSight(item: Item) {
        if (!listView.keysAway)
            listView.reveal(listView.rowOf(item))
    }

    // The pane resized while the keys are in a card in sight: what has them is kept in sight as the
    // cards settle to the new size, until the user scrolls.
    property bool resized: false
    function resizedWithKeys() {
        if (!listView.keptCard || listView.keysAway)
            return
        listView.resized = true
        Qt.callLater(listView.revealFocus)
    }
    function followResize(card: CommentCardView) {
        if (listView.resized && !listView.keysAway && card === listView.keptCard)
            Qt.callLater(listView.revealFocus)
    }
    function revealFocus() {
        const item = listView.Window.activeFocusItem
        if (item && listView.keptCard && listView.isInside(item, listView.keptCard))
            listView.reveal(listView.rowOf(item))
    }

    // Last, so that it goes after the cards that read it when the list is torn down.
    CommentsListViewModel {
        id: listModel
        panel: listView.panel
    }
}
