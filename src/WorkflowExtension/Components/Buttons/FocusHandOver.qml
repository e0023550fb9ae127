import QtQuick

// Keeps the keys' place when its parent control is disabled or hidden while it has the focus, as
// a control does that disables or hides itself when pressed (the last pin's ›, a range button, a
// close button). Left alone the focus falls to the window (or stays on the hidden control), nothing
// shows a ring and the next Tab starts again at the top; here it goes, with its ring, to the first
// of `to` that can take it, or else (with `orNext`) to the control after the parent in the Tab order.
Item {
    id: handOver

    // Where the focus goes, in order of preference.
    property list<Item> to
    property bool orNext: true
    // Whether the focus comes back once the parent can take it again, if it still waits where it went.
    property bool returns: false
    property Item handedTo: null
    readonly property bool parentCanTakeIt: parent !== null && parent.enabled && parent.visible
    onParentCanTakeItChanged: if (parentCanTakeIt && handedTo) giveBack()

    visible: false

    function canTake(item: Item): bool {
        return item !== null && item.visible && item.enabled
    }

    function around(holder: Item, control: Item): bool {
        for (let up = control; up; up = up.parent)
            if (up === holder)
                return true
        return false
    }

    function pass() {
        const control = handOver.parent
        if (!control || (control.enabled && control.visible) || !control.Window.window)
            return
        // Only where nothing took it meanwhile: the focus fell back to the window or a scope around
        // (a disabled control), or stayed on the hidden control.
        const holder = control.Window.activeFocusItem
        if (holder && holder !== control && holder !== control.Window.contentItem && !handOver.around(holder, control))
            return
        let target = null
        for (let i = 0; i < handOver.to.length && !target; ++i) {
            if (handOver.canTake(handOver.to[i]))
                target = handOver.to[i]
        }
        if (!target && handOver.orNext) {
            const next = control.nextItemInFocusChain(true)
            if (next && next !== control && handOver.canTake(next))
                target = next
        }
        if (!target)
            return
        target.forceActiveFocus(Qt.TabFocusReason)
        handOver.handedTo = target
    }

    function giveBack() {
        const control = handOver.parent
        const waiting = handOver.handedTo
        handOver.handedTo = null
        if (handOver.returns && waiting && waiting.activeFocus && control.enabled && control.visible)
            control.forceActiveFocus(Qt.TabFocusReason)
    }

    // The control had the keys when its window lost them (a sheet over the panel). Disabled or
    // hidden meanwhile, it cannot take them back: when the window gets them again, they stop at a
    // scope around it.
    property bool heldWhenWindowLeft: false
    Connections {
        target: handOver.heldWhenWindowLeft ? handOver.parent.Window.window : null
        function onActiveFocusItemChanged() {
            const holder = handOver.parent.Window.activeFocusItem
            if (!holder || holder === handOver.parent.Window.contentItem)
                return // still without them
            handOver.heldWhenWindowLeft = false
            if (!handOver.parentCanTakeIt)
                Qt.callLater(handOver.pass)
        }
    }

    // Disabled, the control loses the focus; hidden (itself or with what holds it), it keeps it.
    Connections {
        target: handOver.parent
        function onActiveFocusChanged() {
            const control = handOver.parent
            if (control.activeFocus) {
                handOver.heldWhenWindowLeft = false
                return
            }
            const holder = control.Window.activeFocusItem
            if (control.enabled && control.visible && control.Window.window
                    && (!holder || holder === control.Window.contentItem))
                handOver.heldWhenWindowLeft = true
            if (!(control.enabled && control.visible))
                Qt.callLater(handOver.pass)
        }
        function onVisibleChanged() {
            const control = handOver.parent
            if (control.activeFocus && !control.visible)
                Qt.callLater(handOver.pass)
        }
    }
}
