import QtQuick
import QtTest
import Quorvella.Extension
import QuorvellaTest

// A list of more cards than it builds at once (60 to-dos, m0 to m59 in the list's order): it builds
// the cards near its view, a card dropped and built again shows what the user left in it, and the
// keys go through every card in order, into cards not built yet.
TestCase {
    id: test
    name: "CommentsList"
    when: windowShown
    visible: true
    width: 420
    height: 600

    Component {
        id: listView
        CommentsListView {}
    }

    function init() { Fakes.reset() }

    function makeList() {
        const panel = Fakes.make("ManyCardsPanel")
        const list = createTemporaryObject(listView, test, { panel: panel, width: 400, height: 600 })
        verify(list !== null)
        tryCompare(panel.groups, "count", 60)
        tryVerify(() => card(list, 0) !== null)
        // A card built on its own turn lays itself out on the frame after: clicks go where it is drawn.
        waitForRendering(list)
        return list
    }

    function card(list, index) { return findChild(list, "commentCard_m" + index) }
    // The cards that exist now (dropped ones are gone once their deletion has run).
    function builtCards(list) {
        const items = list.flickable.contentItem.children
        const built = []
        for (let i = 0; i < items.length; ++i) {
            if (items[i].objectName.startsWith("commentCard_"))
                built.push(items[i])
        }
        return built
    }
    function focused() { return test.Window.activeFocusItem }
    function ringOf(item) {
        for (let i = 0; i < item.children.length; ++i)
            if (item.children[i].objectName === "focusRing")
                return item.children[i]
        return null
    }
    function bufferFilled(list) {
        const view = list.flickable
        let bottom = -Infinity
        let last = -1
        for (const built of builtCards(list)) {
            bottom = Math.max(bottom, built.y + built.height)
            last = Math.max(last, cardIndexOf(list, built))
        }
        return last === view.count - 1 || bottom + view.spacing > view.contentY + view.height + view.cacheBuffer
    }
    function cardIndexOf(list, item) {
        for (let inside = item; inside; inside = inside.parent) {
            if (inside.objectName.startsWith("commentCard_m"))
                return Number(inside.objectName.slice("commentCard_m".length))
        }
        return -1
    }

    function test_buildsTheCardsNearTheView() {
        const list = makeList()
        tryVerify(() => builtCards(list).length > 2)
        // The view's buffer fills ahead while it rests, until it reaches a buffer's length past the
        // view's foot.
        tryVerify(() => bufferFilled(list), 5000, "the buffer below the view never filled")
        const built = builtCards(list).length
        verify(built < 30, built + " cards built for a view of a few")
        verify(list.viewModel.keptCards() <= built)
        compare(card(list, 59), null)
        list.flickable.positionViewAtEnd()
        tryVerify(() => card(list, 59) !== null)
        tryVerify(() => card(list, 0) === null)
        tryVerify(() => list.viewModel.keptCards() < 30)
    }

    // A pin step, a folded reply, an open composer with its text: each still there when the card
    // comes back into view after the list dropped it (the keys gone elsewhere); a card left as it
    // was goes with its model.
    function test_aDroppedCardComesBackAsTheUserLeftIt() {
        const list = makeList()
        const first = card(list, 0)
        const model = first.viewModel
        mouseClick(findChild(first, "nextPin"))
        compare(findChild(first, "pinCounter").text, "2 / 2")
        mouseClick(findChild(first, "foldButton"))
        verify(!findChild(first, "replyText").visible)
        mouseClick(findChild(first, "replyButton"))
        tryVerify(() => findChild(first, "replyEditor").activeFocus)
        keyClick(Qt.Key_O)
        keyClick(Qt.Key_K)
        const untouched = card(list, 1).viewModel
        // The keys leave the card, which they would keep made.
        test.forceActiveFocus()

        list.flickable.positionViewAtEnd()
        tryVerify(() => card(list, 0) === null && card(list, 1) === null)
        tryVerify(() => list.viewModel.keptCards() < 30)
        list.flickable.positionViewAtBeginning()
        tryVerify(() => card(list, 0) !== null)
        const again = card(list, 0)
        verify(again !== first)
        compare(again.viewModel, model)
        compare(findChild(again, "pinCounter").text, "2 / 2")
        verify(!findChild(again, "replyText").visible)
        verify(findChild(again, "composerBox").visible)
        compare(findChild(again, "replyEditor").text, "ok")
        verify(card(list, 1).viewModel !== untouched, "a card at rest is made afresh")
    }

    // Tab goes through every stop of a card, then on to the next card, built when it was not; each
    // card is reached once, in the list's order. Shift+Tab comes back the same way.
    function test_tabGoesThroughCardsNotBuiltYet() {
        const list = makeList()
        compare(card(list, 20), null)
        card(list, 0).forceActiveFocus(Qt.TabFocusReason)
        let reached = [0]
        for (let presses = 0; presses < 400 && reached[reached.length - 1] < 20; ++presses) {
            keyClick(Qt.Key_Tab)
            const item = focused()
            verify(ringOf(item) === null || ringOf(item).visible, "the focus shows on " + item)
            const index = cardIndexOf(list, item)
            verify(index >= 0, "the keys stay in the list: " + item)
            if (index !== reached[reached.length - 1])
                reached.push(index)
        }
        compare(reached, Array.from({ length: 21 }, (_, i) => i))
        compare(focused(), card(list, 20))
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        compare(cardIndexOf(list, focused()), 19)
        compare(focused(), findChild(card(list, 19), "replyButton"))
        verify(ringOf(focused()).visible)
    }

    // The arrows go from card to card, building the cards they reach; the focused card is in sight.
    function test_arrowsBuildTheCardsTheyReach() {
        const list = makeList()
        compare(card(list, 30), null)
        card(list, 0).forceActiveFocus(Qt.TabFocusReason)
        for (let i = 1; i <= 30; ++i)
            keyClick(Qt.Key_Down)
        const reached = card(list, 30)
        verify(reached !== null)
        compare(focused(), reached)
        verify(ringOf(reached).visible)
        const y = reached.mapToItem(list.flickable, 0, 0).y
        verify(y >= 0 && y + Math.min(reached.height, list.flickable.height) <= list.flickable.height, "at " + y)
        keyClick(Qt.Key_Up)
        compare(focused(), card(list, 29))
    }

    // Done on a to-do takes its card out of the To-do list: the focus goes, with its ring, to the
    // card that takes its place, and the next Tab goes on from there.
    function test_doneHandsTheFocusToTheNextCard() {
        const list = makeList()
        const third = card(list, 2)
        third.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        compare(focused(), findChild(third, "doneCheckBox_m2"))
        keyClick(Qt.Key_Space)
        tryVerify(() => card(list, 2) === null)
        tryVerify(() => focused() === card(list, 3))
        verify(ringOf(card(list, 3)).visible)
        keyClick(Qt.Key_Tab)
        compare(focused(), findChild(card(list, 3), "doneCheckBox_m3"))
    }

    // A control the keys reach at the list's bottom edge comes into sight with its whole ring.
    function test_theRingOfARevealedRowIsInSight() {
        const list = makeList()
        const flickable = list.flickable
        card(list, 0).forceActiveFocus(Qt.TabFocusReason)
        for (let i = 0; i < 12; ++i) {
            keyClick(Qt.Key_Tab)
            const ring = ringOf(focused())
            if (ring === null)
                continue
            const top = ring.mapToItem(flickable, 0, 0).y
            verify(top >= 0 && top + ring.height <= flickable.height,
                   "the ring of " + focused().objectName + " lies at " + top + ".." + (top + ring.height))
        }
    }

    // A filter change brings the first card back to the top of the view.
    function test_filterChangeGoesBackToTheFirstCard() {
        const list = makeList()
        list.flickable.positionViewAtEnd()
        tryVerify(() => card(list, 0) === null)
        list.panel.searchText = "Comment"
        tryVerify(() => card(list, 0) !== null)
        compare(card(list, 0).mapToItem(list.flickable, 0, 0).y, 0)
    }
}
