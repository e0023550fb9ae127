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

    function makeList() {
        const panel = Fakes.make("CommentsPanel")
        const list = createTemporaryObject(listView, test, { panel: panel, width: 400, height: 680 })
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
        verify(findChild(cards.first, "todoCheckBox").shownChecked)
        verify(!findChild(cards.first, "todoCheckBox").enabled)
        verify(findChild(cards.first, "doneCheckBox").enabled) // no proof workflow: Done is open
        verify(!findChild(cards.first, "privateMarker").visible)

        verify(findChild(cards.second, "privateMarker").visible)
        verify(!findChild(cards.second, "doneCheckBox").visible)
        compare(findChild(cards.second, "attachmentsButton").label, "Attachment")
        compare(findChild(cards.second, "attachmentsButton").implicitWidth, 95)
        verify(!findChild(cards.second, "pinsRow").visible)
        verify(!findChild(cards.second, "agreesBadge").visible)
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
        mouseClick(text, 6, 8) // "@Bob", a mailto link
        wait(50)
        verify(!cards.first.viewModel.selected)
    }

    function test_doneTicksAtOnce() {
        const cards = makeList()
        const done = findChild(cards.first, "doneCheckBox")
        mouseClick(done)
        verify(done.shownChecked)
        verify(!findChild(cards.first, "todoCheckBox").shownChecked)
    }

    function test_screenshot() {
        const cards = makeList()
        mouseClick(cards.first, 8, 8)
        tryVerify(() => cards.first.viewModel.selected)
        waitForRendering(cards.list)
        const picture = grabImage(cards.list)
        picture.save(screenshotsDir + "/cards.png")
    }
}
