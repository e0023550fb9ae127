import QtQuick
import QtTest
import Quorvella.Extension
import QuorvellaTest

// The comment cards of a loaded proof: what they show, and what a click does.
TestCase {
    id: test
    name: "CommentCard"
    when: windowShown
    visible: true
    width: 420
    height: 700

    Component {
        id: listView
        CommentsListView {}
    }

    function init() { Fakes.reset() }

    function shown(item) { return item !== null && item.visible }

    function makeList(height) {
        const panel = Fakes.make("CardsPanel")
        const list = createTemporaryObject(listView, test, { panel: panel, width: 400, height: height || 680 })
        verify(list !== null)
        tryCompare(panel.groups, "count", 2)
        const first = findChild(list, "commentCard_c1")
        const second = findChild(list, "commentCard_c2")
        verify(first !== null && second !== null)
        waitForRendering(list)
        return { list: list, first: first, second: second }
    }

    function test_cardShowsItsParts() {
        const cards = makeList()
        const row = findChild(cards.first, "navigationRow")
        compare(findChild(cards.first, "attachmentsButton").label, "Attachments (2)")
        compare(findChild(cards.first, "attachmentsButton").implicitWidth, 115)
        compare(findChild(cards.first, "pinCounter").text, "1 / 3")
        verify(findChild(cards.first, "rangePair").visible)
        verify(findChild(cards.first, "agreesBadge").visible)
        verify(findChild(cards.first, "todoCheckBox_c1").shownChecked)
        verify(!findChild(cards.first, "todoCheckBox_c1").enabled)
        verify(findChild(cards.first, "doneCheckBox_c1").enabled) // no proof workflow: Done is open
        verify(!shown(findChild(cards.first, "privateMarker")))

        verify(shown(findChild(cards.second, "privateMarker")))
        verify(!findChild(cards.second, "doneCheckBox_c2").visible)
        compare(findChild(cards.second, "attachmentsButton").label, "Attachment")
        compare(findChild(cards.second, "attachmentsButton").implicitWidth, 95)
        verify(!shown(findChild(cards.second, "pinsRow")))
        verify(!shown(findChild(cards.second, "agreesBadge")))
        // What the card does not show, it does not make.
        for (const name of ["pinsRow", "rangePair", "agreesBadge", "previousPin", "rangeEnd"])
            compare(findChild(cards.second, name), null, name)
    }

    function test_clickOnTextSelectsTheCard() {
        const cards = makeList()
        const text = findChild(cards.second, "commentText")
        verify(!findChild(cards.second, "selectionBorder").visible)
        mouseClick(text, 20, text.height / 2)
        tryVerify(() => findChild(cards.second, "selectionBorder").visible)
        compare(cards.second.viewModel.selected, true)

        mouseClick(cards.first, 8, 8) // the card's padding
        tryVerify(() => findChild(cards.first, "selectionBorder").visible)
        verify(!findChild(cards.second, "selectionBorder").visible)
    }

    function test_clickOnAMentionDoesNotSelect() {
        const cards = makeList()
        const text = findChild(cards.first, "commentText")
        const first = cards.first.viewModel
        let selectedOnce = false
        const watch = () => { selectedOnce = selectedOnce || first.selected }
        first.selectedChanged.connect(watch)
        mouseClick(text, 6, 8) // "@Bob", a mailto link
        // A later click that does select: whatever the first one set going has run by then.
        const other = findChild(cards.second, "commentText")
        mouseClick(other, 20, other.height / 2)
        tryVerify(() => cards.second.viewModel.selected)
        first.selectedChanged.disconnect(watch)
        verify(!selectedOnce)
        verify(!first.selected)
    }

    function test_doneTicksAtOnce() {
        const cards = makeList()
        const done = findChild(cards.first, "doneCheckBox_c1")
        mouseClick(done)
        verify(done.shownChecked)
        verify(!findChild(cards.first, "todoCheckBox_c1").shownChecked)
    }

    function test_screenshot() {
        const cards = makeList()
        mouseClick(cards.first, 8, 8)
        tryVerify(() => cards.first.viewModel.selected)
        waitForRendering(cards.list)
        const picture = grabImage(cards.list)
        picture.save(screenshotsDir + "/cards.png")
    }

    function focused() { return test.Window.activeFocusItem }
    function ringOf(item) {
        for (let i = 0; i < item.children.length; ++i)
            if (item.children[i].objectName === "focusRing")
                return item.children[i]
        return null
    }

    // Tab reaches each card in the order shown (c2 has no pins and comes first), then the card's
    // enabled controls, then the next card; each shows its ring.
    function test_tabWalksCardsAndTheirControls() {
        const cards = makeList()
        const c1 = cards.first, c2 = cards.second
        verify(c2.y < c1.y)
        const stops = [c2, findChild(c2, "attachmentsButton"), findChild(c2, "replyButton"),
                       c1, findChild(c1, "doneCheckBox_c1"), findChild(c1, "attachmentsButton"),
                       findChild(c1, "nextPin"), findChild(c1, "rangeEnd"), findChild(c1, "foldButton"),
                       findChild(c1, "replyButton")]
        findChild(cards.list, "collapseButton").forceActiveFocus(Qt.TabFocusReason)
        for (const stop of stops) {
            keyClick(Qt.Key_Tab)
            verify(focused() === stop, "Tab reaches " + stop.objectName + ", not " + focused())
            verify(ringOf(stop).visible, "the focus shows on " + stop.objectName)
        }
        verify(!ringOf(c2).visible)
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        compare(focused(), findChild(c1, "rangeEnd"))
        waitForRendering(cards.list)
        grabImage(cards.list).save(screenshotsDir + "/keyboard.png")
    }

    // On a focused card Return and Space do what a tap does; the arrows go from card to card, also
    // from a control inside one; a control takes its own keys.
    function test_keysOnCards() {
        const cards = makeList()
        const top = cards.second, bottom = cards.first
        top.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Down)
        compare(focused(), bottom)
        keyClick(Qt.Key_Return)
        verify(bottom.viewModel.selected)
        keyClick(Qt.Key_Down) // the last card stays
        compare(focused(), bottom)
        keyClick(Qt.Key_Up)
        compare(focused(), top)
        keyClick(Qt.Key_Space)
        verify(top.viewModel.selected)
        verify(!bottom.viewModel.selected)

        bottom.forceActiveFocus(Qt.TabFocusReason)
        const done = findChild(bottom, "doneCheckBox_c1")
        keyClick(Qt.Key_Tab)
        compare(focused(), done)
        keyClick(Qt.Key_Space)
        verify(done.shownChecked)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab)
        compare(focused(), findChild(bottom, "nextPin"))
        keyClick(Qt.Key_Return)
        compare(findChild(bottom, "pinCounter").text, "2 / 3")
        keyClick(Qt.Key_Up)
        compare(focused(), top)
    }

    // What takes the focus in the column is scrolled into sight.
    function test_focusScrollsIntoSight() {
        const cards = makeList(300)
        const top = cards.second, bottom = cards.first
        const flickable = cards.list.flickable
        compare(flickable.contentY, 0)
        const inSight = item => {
            const y = item.mapToItem(flickable, 0, 0).y
            return y >= 0 && y + Math.min(item.height, flickable.height - 8) <= flickable.height
        }
        verify(!inSight(bottom))
        top.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Down)
        compare(focused(), bottom)
        verify(inSight(bottom))
        keyClick(Qt.Key_Up)
        verify(inSight(top))
        findChild(bottom, "replyButton").forceActiveFocus(Qt.TabFocusReason)
        verify(inSight(findChild(bottom, "replyButton")))
    }

    // Shift+Tab up onto a reply's fold button brings the reply's whole header row into sight, its
    // author line above the button included.
    function test_backTabShowsTheWholeRow() {
        const cards = makeList(300)
        const card = cards.first
        const flickable = cards.list.flickable
        const reply = findChild(card, "reply_r1")
        const fold = findChild(reply, "foldButton")
        const author = findChild(reply, "authorEmail")
        const row = fold.parent
        verify(author.mapToItem(row, 0, 0).y < fold.mapToItem(row, 0, 0).y, "the author line starts above the button")
        findChild(card, "replyButton").forceActiveFocus(Qt.TabFocusReason)
        // The reply's header just out of sight above.
        flickable.contentY = row.mapToItem(flickable.contentItem, 0, 0).y + row.height
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        compare(focused(), fold)
        verify(ringOf(fold).visible)
        for (const item of [author, fold]) {
            const y = item.mapToItem(flickable, 0, 0).y
            verify(y >= 0 && y + item.height <= flickable.height, item.objectName + " lies at " + y)
        }
    }
}
