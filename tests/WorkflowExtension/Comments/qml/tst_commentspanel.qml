import QtQuick
import QtQuick.Controls
import QtTest
import Quorvella.Extension
import Quorvella.Platform
import QuorvellaTest

// The comments panel as the user sees it: which content shows, the header and footer, the list
// with its details card and banners.
TestCase {
    id: test
    name: "CommentsPanel"
    when: windowShown
    visible: true
    width: 420
    height: 800

    Component {
        id: panelView
        CommentsPanelView {}
    }

    property var fixture

    function init() {
        Fakes.reset()
        fixture = Fakes.make("CommentsFixture")
    }

    function makePanel(width) {
        const view = createTemporaryObject(panelView, test,
                                           { viewModel: fixture.panel, width: width || 420, height: 800 })
        verify(view !== null)
        return view
    }

    function content(view) {
        return findChild(view, "commentsContent").item
    }

    function test_contentFollowsTheLoad() {
        const view = makePanel()
        const header = findChild(view, "commentsHeader")
        const footer = findChild(view, "commentsFooter")
        compare(findChild(view, "noProofText").text, "No proof selected")
        verify(!header.enabled)
        verify(!footer.enabled)

        fixture.holdComments(true)
        fixture.select("p-1001")
        compare(findChild(view, "loadingText").text, "Loading comments...")
        verify(!header.enabled)
        verify(footer.enabled)
        verify(!findChild(view, "filterButton").acting)

        compare(fixture.releaseComments(), 1)
        tryVerify(() => findChild(view, "commentCards") !== null)
        verify(header.enabled)
        tryVerify(() => findChild(view, "commentCard_c-101") !== null)
        verify(findChild(view, "commentCard_c-106") !== null)
        verify(findChild(view, "commentCard_c-104") === null) // done: not a to-do
    }

    function test_proofWithoutComments() {
        const view = makePanel()
        fixture.select("p-1004")
        tryVerify(() => findChild(view, "emptyMessage") !== null)
        compare(findChild(view, "emptyMessage").text, "There are no comments.")
        compare(findChild(view, "proofName").text, "Interview B-roll")
    }

    function test_searchAndStateChangeTheList() {
        const view = makePanel()
        fixture.select("p-1001")
        tryVerify(() => findChild(view, "commentCard_c-101") !== null)
        const card = findChild(view, "commentCard_c-106")

        const search = findChild(view, "commentSearch")
        compare(search.placeholderText, "Search comment...")
        search.forceActiveFocus()
        keyClick(Qt.Key_J)
        keyClick(Qt.Key_U)
        tryVerify(() => findChild(view, "commentCard_c-101") === null)
        // A card that stays listed is the same card.
        compare(findChild(view, "commentCard_c-106"), card)
        compare(view.viewModel.searchText, "ju")

        search.clear()
        search.textEdited()
        tryVerify(() => findChild(view, "commentCard_c-101") !== null)
        const picker = findChild(view, "statePicker")
        compare(picker.currentText, "To-do")
        picker.currentIndex = 3
        picker.activated(3)
        compare(view.viewModel.selectedStateOption, "Done")
        tryVerify(() => findChild(view, "commentCard_c-104") !== null)
        tryVerify(() => findChild(view, "commentCard_c-101") === null)
        picker.activated(0)
        tryVerify(() => findChild(view, "commentCard_c-101") !== null)
    }

    function test_pickerKeepsItsWidth() {
        const view = makePanel(260)
        const picker = findChild(view, "statePicker")
        const search = findChild(view, "commentSearch")
        compare(picker.width, 100)
        verify(search.width < 160)
        verify(search.x + search.width <= view.width)
    }

    // The item's own tooltip.
    function toolTipOf(item) {
        return item.PlainToolTip
    }

    function test_detailsCardCollapses() {
        const view = makePanel()
        fixture.select("p-1001")
        tryVerify(() => findChild(view, "collapseButton") !== null)
        const collapse = findChild(view, "collapseButton")
        const rows = findChild(view, "detailsRows")
        verify(rows.visible)
        compare(toolTipOf(collapse).text, "Hide proof details")
        compare(findChild(view, "value0").text, "In proofing")
        compare(findChild(view, "value3").text, "MOV")
        mouseClick(collapse)
        verify(!rows.visible)
        verify(!findChild(view, "detailsDivider").visible)
        compare(toolTipOf(collapse).text, "Show proof details")
        verify(findChild(view, "proofName").visible)
        mouseClick(collapse)
        verify(rows.visible)
    }

    function test_uploadButtonFollowsTheRule() {
        const view = makePanel()
        fixture.signIn("u-alice")
        fixture.select("p-2001") // status 60, Alice owns and edits it
        tryVerify(() => findChild(view, "uploadNewVersion") !== null)
        const upload = findChild(view, "uploadNewVersion")
        verify(!upload.enabled)
        fixture.setReady(true)
        verify(upload.enabled)
        compare(toolTipOf(upload).text, "Upload new version")
    }

    function test_bannersClose() {
        const view = makePanel()
        fixture.signIn("u-alice")
        fixture.setReady(true)
        view.viewModel.selectedStateOption = "All"
        fixture.select("p-2001")
        tryVerify(() => findChild(view, "ownerMessage") !== null && findChild(view, "ownerMessage").visible)
        const owners = findChild(view, "ownerMessage")
        const editors = findChild(view, "editorMessage")
        verify(editors.visible)
        compare(findChild(owners, "title").text, "Message to owner")
        compare(findChild(editors, "title").text, "Message to editor")
        compare(findChild(owners, "message").text, "Waiting for the revised voice-over.")
        compare(findChild(owners, "message").textFormat, Text.PlainText)

        mouseClick(findChild(owners, "message")) // anywhere but the button: nothing
        verify(owners.visible)
        mouseClick(findChild(owners, "closeButton"))
        verify(!owners.visible)
        verify(editors.visible)
    }

    function test_footerMenu() {
        const view = makePanel()
        fixture.select("p-1004") // no comments: nobody to offer
        tryVerify(() => findChild(view, "emptyMessage") !== null)
        const footer = findChild(view, "commentsFooter")
        const menu = footer.menu
        const texts = []
        for (let i = 0; i < menu.count; ++i)
            texts.push(menu.itemAt(i).text || "")
        compare(texts.slice(0, 7), ["FILTER BY", "Attachments", "Replies", "Private comments", "Mentions",
                                    "Commented by", "Agrees"])
        compare(texts.slice(8), ["ORDER BY", "Commented by", "Date", "Latest reply", "Timecode (default)", "",
                                 "Reverse order", "", "Reset order", "Clear filters"])
        verify(!menu.itemAt(4).enabled)
        verify(!menu.itemAt(5).enabled)
        verify(menu.itemAt(1).enabled)

        const dot = findChild(view, "filterDot")
        verify(!dot.visible)
        menu.itemAt(10).triggered() // "Date"
        verify(dot.visible)
        compare(view.viewModel.filterTrigger, "To-do--date-false-0")
        menu.itemAt(16).triggered() // "Reset order"
        verify(!dot.visible)
        menu.itemAt(2).triggered() // "Replies"
        verify(dot.visible)
        menu.itemAt(17).triggered() // "Clear filters"
        verify(!dot.visible)
    }

    function menuTexts(menu) {
        const texts = []
        for (let i = 0; i < menu.count; ++i)
            texts.push(menu.itemAt(i).text)
        return texts
    }

    // The users' sub-menu opens from the footer's menu with the pointer and lists the commenters
    // after its title; a pick filters, and the sub-menu then marks it. The panel goes (at the end)
    // while the sub-menu is open, and touches nothing freed.
    function test_usersSubMenu() {
        const view = makePanel()
        view.viewModel.selectedStateOption = "All"
        fixture.select("p-1001")
        tryVerify(() => findChild(view, "commentCards") !== null)
        const button = findChild(view, "filterButton")
        const menu = findChild(view, "commentsFooter").menu
        tryVerify(() => menu.itemAt(4).enabled) // Mentions, once a look-up has answered
        const authors = ["USERS", "bruno@northwind.example", "alice@northwind.example", "eli@northwind.example",
                         "dana@harbour.example", "chen@northwind.example"]

        // A menu's entries take their places once it is open and laid out.
        function laidOut(popup) {
            return popup.opened && !isPolishScheduled(popup.contentItem)
        }
        function openCommentedBy() {
            mouseClick(button)
            tryVerify(() => laidOut(menu))
            const entry = menu.itemAt(5)
            compare(entry.text, "Commented by")
            mouseClick(entry)
            tryVerify(() => laidOut(entry.subMenu))
            return entry.subMenu
        }

        let users = openCommentedBy()
        compare(menuTexts(users), authors)
        mouseClick(users.itemAt(2))
        compare(view.viewModel.filterTrigger, "All--timecode-false-1")
        tryVerify(() => !menu.visible && !users.visible)
        verify(menu.itemAt(5).marked)
        verify(findChild(view, "filterDot").visible)

        users = openCommentedBy()
        compare(menuTexts(users), authors)
        verify(users.itemAt(2).marked)
        verify(!users.itemAt(1).marked)
    }

    function test_scrollsBackToTheFirstCardOnAFilterChange() {
        const view = createTemporaryObject(panelView, test,
                                           { viewModel: fixture.panel, width: 420, height: 560 })
        view.viewModel.selectedStateOption = "All"
        fixture.select("p-1001")
        tryVerify(() => findChild(view, "commentCards") !== null && findChild(view, "commentCards").count === 4)
        const cards = findChild(view, "commentCards")
        tryVerify(() => cards.contentHeight > cards.height)
        const firstCardTop = () => cards.itemAtIndex(0) ? cards.itemAtIndex(0).mapToItem(cards, 0, 0).y : NaN
        cards.contentY = cards.originY + 40
        view.viewModel.pickFilterUser(2, "bruno@northwind.example") // 2: Commented by, now selected
        compare(firstCardTop(), 0)
        cards.contentY = cards.originY + 20
        const scrolled = cards.contentY
        view.viewModel.pickFilterUser(2, "dana@harbour.example") // one user more: the trigger stays
        compare(cards.contentY, scrolled)
    }

    // The last card's composer opens below the list's end: the list scrolls it into view whole,
    // and what the user types at once lands in it.
    function test_replyComposerComesIntoViewAndTakesTheKeys() {
        const view = createTemporaryObject(panelView, test,
                                           { viewModel: fixture.panel, width: 420, height: 560 })
        view.viewModel.selectedStateOption = "All"
        fixture.select("p-1001")
        tryVerify(() => findChild(view, "commentCards") !== null && findChild(view, "commentCards").count === 4)
        const cards = findChild(view, "commentCards")
        tryVerify(() => cards.contentHeight > cards.height)
        cards.positionViewAtEnd() // at the end, where the user sees its reply button
        const last = cards.itemAtIndex(cards.count - 1)
        verify(last !== null)

        mouseClick(findChild(last, "replyButton"))
        const box = findChild(last, "composerBox")
        const editor = findChild(last, "replyEditor")
        verify(box.visible)
        tryVerify(() => editor.activeFocus)
        tryVerify(() => {
            const top = box.mapToItem(cards, 0, 0).y
            return top >= 0 && top + box.height <= cards.height
        }, 5000, "the open composer lies inside the list")

        keyClick(Qt.Key_O)
        keyClick(Qt.Key_K)
        compare(editor.text, "ok")
        compare(findChild(last, "composerPlace").item.viewModel.replyText, "ok")
    }

    // A draft put away with Escape is still there when the same proof is chosen again (its comments
    // load again and the cards come back); another proof's comments start without it.
    function test_draftStaysWithTheProof() {
        const view = makePanel()
        view.viewModel.selectedStateOption = "All"
        fixture.select("p-1001")
        tryVerify(() => findChild(view, "commentCard_c-101") !== null)
        const composerOf = () => findChild(findChild(view, "commentCard_c-101"), "composerPlace").item
        mouseClick(findChild(composerOf(), "replyButton"))
        tryVerify(() => findChild(composerOf(), "replyEditor").activeFocus)
        keyClick(Qt.Key_O)
        keyClick(Qt.Key_K)
        keyClick(Qt.Key_Escape)

        fixture.select("p-1001")
        verify(view.viewModel.isLoading)
        tryVerify(() => findChild(view, "commentCard_c-101") !== null)
        mouseClick(findChild(composerOf(), "replyButton"))
        compare(findChild(composerOf(), "replyEditor").text, "ok")

        fixture.select("p-1002")
        tryVerify(() => findChild(view, "commentCard_c-101") === null)
        fixture.select("p-1001")
        tryVerify(() => findChild(view, "commentCard_c-101") !== null)
        mouseClick(findChild(composerOf(), "replyButton"))
        compare(findChild(composerOf(), "replyEditor").text, "")
    }

    // At every width of the pane, a comment's text and its replies' texts end above the rows
    // below them, also where the text wraps to more lines than at the width the card began with.
    function test_textsKeepClearOfTheRowsBelow_data() {
        return [420, 330, 300].map(width => ({ tag: "" + width, width: width }))
    }
    function test_textsKeepClearOfTheRowsBelow(data) {
        const view = makePanel(data.width)
        view.viewModel.selectedStateOption = "All"
        fixture.select("p-1001")
        tryVerify(() => findChild(view, "commentCard_c-101") !== null)
        const card = findChild(view, "commentCard_c-101")
        const pairs = [[findChild(card, "commentText"), findChild(card, "navigationRow")]]
        for (const id of ["c-102", "c-103"]) {
            const reply = findChild(card, "reply_" + id)
            verify(reply !== null, id)
            pairs.push([findChild(reply, "replyText"), findChild(reply, "bottomRow")])
        }
        // What each text needs, from its top, against where the row below it begins.
        for (const [text, row] of pairs) {
            tryVerify(() => text.implicitHeight > 0)
            tryVerify(() => text.mapToItem(card, 0, text.implicitHeight).y <= row.mapToItem(card, 0, 0).y,
                      2000, text.objectName + " of " + card.objectName + " ends above the row below it")
        }
    }

    // Another proof: the list with its details card goes and comes again for that proof (the card
    // that goes leaves no warning behind).
    function test_detailsCardFollowsAnotherProof() {
        const view = makePanel()
        fixture.select("p-1001")
        tryVerify(() => findChild(view, "commentCard_c-101") !== null)
        compare(findChild(view, "proofName").text, "Launch teaser")
        fixture.select("p-1002")
        tryVerify(() => findChild(view, "commentCard_c-101") === null)
        tryVerify(() => findChild(view, "proofName") !== null
                        && findChild(view, "proofName").text === "Brand film director's cut")
        compare(findChild(findChild(view, "detailsRows"), "value0").text, "To-dos requested")
    }
}
