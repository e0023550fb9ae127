import QtQuick
import QtTest
import Quorvella.Extension
import QuorvellaTest

// A card with its reply, its composer and the reply's attachments sheet, on fakes.
TestCase {
    id: test
    name: "ReplyViews"
    when: windowShown
    visible: true
    width: 420
    height: 700

    property var scene

    Component {
        id: cardComponent
        CommentCardView {}
    }

    function init() { Fakes.reset() }

    function makeCard(replyAttachments, names) {
        scene = Fakes.make("ReplyScene")
        scene.load(replyAttachments, names || [])
        tryVerify(() => scene.groupCount() > 0)
        const card = createTemporaryObject(cardComponent, test,
                                           { groupId: "c1", commentsPanel: scene.panel, commentsList: scene.list, width: 400 })
        verify(card !== null)
        return card
    }

    // The open composer's box and text: made while the composer is open, none while it is closed.
    function boxOf(composer) { return findChild(composer, "composerBox") }
    function editorOf(composer) { return findChild(composer, "replyEditor") }
    function shown(item) { return item !== null && item.visible }

    function composerOf(card) {
        const place = findChild(card, "composerPlace")
        tryVerify(() => place.item !== null)
        return place.item
    }

    function test_composerOpensAndCloses() {
        const card = makeCard(0)
        const composer = composerOf(card)
        const replyButton = findChild(composer, "replyButton")
        verify(replyButton.visible)
        compare(boxOf(composer), null)
        mouseClick(replyButton)
        tryVerify(() => shown(boxOf(composer)))
        compare(findChild(composer, "composerEmail").text, "alice@northwind.example")

        const placeholder = findChild(composer, "replyPlaceholder")
        const send = findChild(composer, "sendButton")
        verify(placeholder.visible)
        compare(placeholder.text, "Write a reply")
        verify(!send.enabled)

        const editor = findChild(composer, "replyEditor")
        const editorY = editor.y
        editor.forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(composer.viewModel.replyText, " ")
        verify(!placeholder.visible)
        compare(editor.y, editorY)
        verify(send.enabled)
        keyClick(Qt.Key_Backspace)
        verify(placeholder.visible)
        verify(!send.enabled)

        // Close keeps the privacy choice and drops the text and files.
        mouseClick(findChild(composer, "privateButton"))
        compare(findChild(composer, "privateButton").toolTip, "Make public")
        scene.pickFiles(["a.pdf", "b.pdf"])
        mouseClick(findChild(composer, "addAttachmentsButton"))
        tryVerify(() => findChild(composer, "chip_1") !== null)
        editor.forceActiveFocus()
        keyClick(Qt.Key_A)
        mouseClick(findChild(composer, "closeReplyButton"))
        verify(!shown(boxOf(composer)))
        mouseClick(replyButton)
        verify(shown(boxOf(composer)))
        compare(editorOf(composer).text, "")
        compare(composer.viewModel.attachments.length, 0)
        compare(findChild(composer, "privateButton").symbol, "eye.slash.fill")
    }

    function test_sendingLayerTakesTheClicks() {
        const card = makeCard(0)
        const composer = composerOf(card)
        mouseClick(findChild(composer, "replyButton"))
        scene.pickFiles(["cut.mov"])
        mouseClick(findChild(composer, "addAttachmentsButton"))
        tryVerify(() => findChild(composer, "chip_0") !== null)
        scene.holdReplies()
        const editor = findChild(composer, "replyEditor")
        editor.forceActiveFocus()
        keyClick(Qt.Key_O)
        keyClick(Qt.Key_K)
        mouseClick(findChild(composer, "sendButton"))

        const layer = findChild(composer, "sendingLayer")
        verify(layer.visible)
        // "Sending..." on an opaque plate of its own, not drawn straight over the reply's text.
        const plate = findChild(layer, "sendingPlate")
        verify(plate.visible)
        compare(plate.color.a, 1)
        const indicator = findChild(layer, "sendingIndicator")
        tryVerify(() => indicator.contentItem.opacity === 1) // the indicator has faded in
        waitForRendering(card)
        grabImage(card).save(scene.screenshot("sending"))
        // Covered: neither close nor remove nor send reaches the composer.
        mouseClick(findChild(composer, "closeReplyButton"))
        mouseClick(findChild(composer, "removeAttachment_0"))
        keyClick(Qt.Key_X)
        verify(findChild(composer, "composerBox").visible)
        compare(composer.viewModel.attachments.length, 1)
        compare(composer.viewModel.replyText, "ok")
        compare(scene.operations().filter(op => op === "sendReply").length, 1)

        scene.releaseReplies()
        tryVerify(() => !shown(findChild(composer, "sendingLayer")))
        tryVerify(() => scene.replyCount() === 2) // the sent reply joins the group
    }

    function test_replyFoldsAway() {
        const card = makeCard(2)
        const reply = findChild(card, "replyText")
        const fold = findChild(card, "foldButton")
        verify(reply.visible)
        compare(fold.symbol, "chevron.down")
        compare(fold.toolTip, "Hide reply")
        verify(findChild(card, "bottomRow").visible)
        mouseClick(fold)
        verify(!reply.visible)
        verify(!findChild(card, "bottomRow").visible)
        compare(fold.symbol, "chevron.up")
        compare(fold.toolTip, "Show reply")
        mouseClick(fold)
        verify(reply.visible)
    }

    function test_sheetButtons() {
        const card = makeCard(2)
        const rows = findChild(card, "bottomRow")
        // The reply's own attachments button (the main comment has none).
        const button = findChild(rows, "attachmentsButton")
        verify(button.visible)
        compare(button.label, "Attachments (2)")
        compare(button.width, 115)
        mouseClick(button)
        const loader = findChild(card, "sheetLoader")
        tryVerify(() => loader.item !== null)
        const sheet = loader.item
        compare(sheet.width, 505)
        compare(sheet.height, 400)
        tryVerify(() => sheet.visible)
        const download = findChild(sheet.contentItem, "downloadButton")
        verify(!download.enabled)
        mouseClick(findChild(sheet.contentItem, "selectAllButton"))
        verify(download.enabled)
        mouseClick(findChild(sheet.contentItem, "unselectAllButton"))
        verify(!download.enabled)
        const table = findChild(sheet.contentItem, "attachmentsTable")
        tryVerify(() => findChild(table, "nameCell") !== null)
        tryVerify(() => table.height > 0) // the table is laid out
        mouseClick(findChild(table, "nameCell"))
        verify(download.enabled, "a tap on a name checks its row")
        mouseClick(findChild(table, "typeCell"))
        verify(!download.enabled, "a tap on its type unchecks it")
        // The panel's own controls on the dark sheet: flat fills in the tints, the mark check box.
        verify(Qt.colorEqual(findChild(download, "fill").color, Theme.quorvellaGreen))
        verify(Qt.colorEqual(findChild(findChild(sheet.contentItem, "cancelButton"), "fill").color, "gray"))
        const box = findChild(table, "fileCheckBox")
        mouseClick(box)
        verify(box.shownChecked && download.enabled, "the check box checks its row")
        mouseClick(box)
        verify(!box.shownChecked && !download.enabled, "and unchecks it")
        mouseClick(findChild(sheet.contentItem, "cancelButton"))
        tryVerify(() => loader.item === null)
    }

    // Names from the service are shown as they are saved: on one line, in their own order, with
    // no hidden name.
    function test_sheetShowsNamesVisibly() {
        const card = makeCard(3, ["invoice\u202Egnp.exe", "two\nlines.txt", ".bash_profile"])
        mouseClick(findChild(findChild(card, "bottomRow"), "attachmentsButton"))
        const loader = findChild(card, "sheetLoader")
        tryVerify(() => loader.item !== null)
        const table = findChild(loader.item.contentItem, "attachmentsTable")
        tryVerify(() => table.count === 3 && table.height > 0)
        const shown = []
        for (let row = 0; row < 3; ++row) {
            table.positionViewAtIndex(row, ListView.Contain)
            const item = table.itemAtIndex(row)
            verify(item !== null)
            const name = findChild(item, "nameLabel")
            const type = findChild(item, "typeLabel")
            compare(name.lineCount, 1)
            shown.push(name.text + "|" + type.text)
        }
        compare(shown, ["invoice_gnp|EXE", "two_lines|TXT", "_bash_profile|"])
    }

    // Two chips share their row by need: a name is cut only when the row cannot hold both, and
    // then the longer one still gets half of it.
    function test_chipsShareTheRowByNeed_data() {
        const longName = "a very long file name for the first attachment of this reply.mov"
        return [
            { tag: "two short names", names: ["notes.txt", "proofs.json"], cut: [false, false] },
            { tag: "a long name beside a short one", names: ["notes.txt", longName], cut: [false, true] },
            { tag: "two long names", names: [longName, longName + ".bak"], cut: [true, true] },
        ]
    }
    function test_chipsShareTheRowByNeed(data) {
        scene = Fakes.make("ReplyScene")
        scene.load(0)
        tryVerify(() => scene.groupCount() > 0)
        // As wide as a card in the comments pane beside a dashboard of 700.
        const card = createTemporaryObject(cardComponent, test, { groupId: "c1", commentsPanel: scene.panel,
                                                                  commentsList: scene.list, width: 307 })
        const composer = composerOf(card)
        mouseClick(findChild(composer, "replyButton"))
        scene.pickFiles(data.names)
        mouseClick(findChild(composer, "addAttachmentsButton"))
        tryVerify(() => findChild(composer, "chip_1") !== null)
        const chips = [findChild(composer, "chip_0"), findChild(composer, "chip_1")]
        const grid = findChild(composer, "chips")
        tryVerify(() => chips[1].x > chips[0].x && chips[1].width > 0)
        for (let i = 0; i < 2; ++i)
            compare(findChild(chips[i], "chipName").truncated, data.cut[i], data.names[i])
        verify(chips[1].x + chips[1].width <= grid.width + 0.5, "the chips stay inside their row")
        const half = Math.floor((grid.width - grid.columnSpacing) / 2)
        for (let i = 0; i < 2; ++i) {
            if (data.cut[i])
                verify(chips[i].width >= half, "a cut name still gets half the row")
        }
    }

    // Pictures of the open composer with two chips and of the attachments sheet, to look at.
    function test_screens() {
        const card = makeCard(3)
        const composer = composerOf(card)
        mouseClick(findChild(composer, "replyButton"))
        scene.pickFiles(["a very long file name for the first attachment of this reply.mov", "notes.pdf"])
        mouseClick(findChild(composer, "addAttachmentsButton"))
        tryVerify(() => findChild(composer, "chip_1") !== null)
        findChild(composer, "replyEditor").forceActiveFocus()
        for (const key of [Qt.Key_L, Qt.Key_O, Qt.Key_O, Qt.Key_K, Qt.Key_S])
            keyClick(key)
        waitForRendering(card)
        tryVerify(() => card.height > 200)
        const picture = grabImage(card)
        verify(picture.width >= 400)
        picture.save(scene.screenshot("composer")) // throws when it cannot write

        mouseClick(findChild(findChild(card, "bottomRow"), "attachmentsButton"))
        const loader = findChild(card, "sheetLoader")
        tryVerify(() => loader.item !== null)
        const sheet = loader.item
        const table = findChild(sheet.contentItem, "attachmentsTable")
        tryVerify(() => table.height > 0)
        tryVerify(() => findChild(table, "nameCell") !== null)
        mouseClick(findChild(table, "nameCell"))
        waitForRendering(sheet.contentItem)
        const sheetPicture = grabImage(sheet.contentItem)
        compare(sheetPicture.width, 505)
        sheetPicture.save(scene.screenshot("sheet"))
    }

    function focused() { return test.Window.activeFocusItem }
    function ringOf(item) {
        for (let i = 0; i < item.children.length; ++i)
            if (item.children[i].objectName === "focusRing")
                return item.children[i]
        return null
    }
    function openByKeys(composer) {
        const replyButton = findChild(composer, "replyButton")
        replyButton.forceActiveFocus(Qt.TabFocusReason)
        verify(ringOf(replyButton).visible)
        keyClick(Qt.Key_Return)
        verify(findChild(composer, "composerBox").visible)
        const editor = findChild(composer, "replyEditor")
        mouseClick(editor)
        verify(editor.activeFocus)
        verify(ringOf(editor).visible, "the text where the keys type shows the ring, clicked or not")
    }

    // In the text Return is a new line and Ctrl+Return sends; Tab goes on to the buttons.
    function test_composerKeys() {
        const card = makeCard(0)
        const composer = composerOf(card)
        openByKeys(composer)
        keyClick(Qt.Key_O)
        keyClick(Qt.Key_K)
        keyClick(Qt.Key_Return)
        compare(composer.viewModel.replyText, "ok\n")
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Tab)
        compare(focused(), findChild(composer, "addAttachmentsButton"))
        verify(ringOf(focused()).visible)
        waitForRendering(card)
        grabImage(card).save(scene.screenshot("keyboard-composer"))
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        compare(focused(), findChild(composer, "replyEditor"))
        compare(composer.viewModel.replyText, "ok")
        compare(scene.operations().filter(op => op === "sendReply").length, 0)

        keyClick(Qt.Key_Return, Qt.ControlModifier)
        compare(scene.operations().filter(op => op === "sendReply").length, 1)
        verify(scene.replyCount() === 2, "the sent reply joins the group")
        tryVerify(() => !shown(boxOf(composer)))
        compare(focused(), findChild(composer, "replyButton"))
        // Sent: the composer opens empty; nothing to send, Ctrl+Return does nothing.
        openByKeys(composer)
        compare(findChild(composer, "replyEditor").text, "")
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        compare(scene.operations().filter(op => op === "sendReply").length, 1)
    }

    // A chip removed from the keys goes with its button: the keys go on at the chip that took its
    // place, then the one before, then "Add attachments", each with its ring.
    function test_chipRemovedByKeys() {
        const card = makeCard(0)
        const composer = composerOf(card)
        openByKeys(composer)
        scene.pickFiles(["a.pdf", "b.pdf", "c.pdf"])
        mouseClick(findChild(composer, "addAttachmentsButton"))
        tryVerify(() => findChild(composer, "chip_2") !== null)
        findChild(composer, "removeAttachment_1").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        verify(focused() && focused().objectName === "removeAttachment_2", "the keys on removeAttachment_2")
        verify(ringOf(focused()).visible)
        keyClick(Qt.Key_Return)
        verify(focused() && focused().objectName === "removeAttachment_0", "the keys on removeAttachment_0")
        keyClick(Qt.Key_Space)
        verify(focused() && focused().objectName === "addAttachmentsButton", "the keys on addAttachmentsButton")
        verify(ringOf(focused()).visible)
        compare(composer.viewModel.attachments.length, 0)
    }

    // Escape puts the composer away, from the text or a button, with its text and picked files: the
    // reply button brings them back and the focus goes on in the text. The focus waits on the reply
    // button meanwhile; while a send covers the composer Escape does nothing.
    function test_escapeKeepsTheDraft() {
        const card = makeCard(0)
        const composer = composerOf(card)
        openByKeys(composer)
        keyClick(Qt.Key_X)
        scene.pickFiles(["a.pdf"])
        mouseClick(findChild(composer, "addAttachmentsButton"))
        tryVerify(() => findChild(composer, "chip_0") !== null)
        editorOf(composer).forceActiveFocus()
        keyClick(Qt.Key_Escape)
        verify(!shown(boxOf(composer)))
        compare(focused(), findChild(composer, "replyButton"))
        verify(ringOf(focused()).visible)

        keyClick(Qt.Key_Return)
        verify(shown(boxOf(composer)))
        compare(editorOf(composer).text, "x")
        compare(composer.viewModel.attachments.length, 1)
        tryVerify(() => editorOf(composer).activeFocus)
        keyClick(Qt.Key_Y)
        compare(composer.viewModel.replyText, "xy")

        keyClick(Qt.Key_Tab)
        compare(focused(), findChild(composer, "removeAttachment_0"))
        keyClick(Qt.Key_Escape)
        verify(!shown(boxOf(composer)))
        mouseClick(findChild(composer, "replyButton"))
        compare(editorOf(composer).text, "xy")
        compare(composer.viewModel.attachments.length, 1)

        scene.holdReplies()
        editorOf(composer).forceActiveFocus()
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        verify(findChild(composer, "sendingLayer").visible)
        keyClick(Qt.Key_Escape)
        verify(shown(boxOf(composer)))
        compare(composer.viewModel.replyText, "xy")
        scene.releaseReplies()
        tryVerify(() => !shown(boxOf(composer))) // the sent reply closes the composer
        mouseClick(findChild(composer, "replyButton"))
        compare(editorOf(composer).text, "")
        compare(composer.viewModel.attachments.length, 0)
    }

    // The attachments sheet by keyboard: Return opens it, Tab and Space tick a file, Return presses
    // a button, Escape closes it and the focus is back on the attachments button.
    function test_sheetByKeyboard() {
        const card = makeCard(2)
        const button = findChild(findChild(card, "bottomRow"), "attachmentsButton")
        button.forceActiveFocus(Qt.TabFocusReason)
        verify(ringOf(button).visible)
        keyClick(Qt.Key_Return)
        const loader = findChild(card, "sheetLoader")
        tryVerify(() => loader.item !== null)
        const sheet = loader.item
        tryVerify(() => sheet.active) // the sheet takes the keys, as the window system activates it
        const download = findChild(sheet.contentItem, "downloadButton")
        const table = findChild(sheet.contentItem, "attachmentsTable")
        tryVerify(() => findChild(table, "fileCheckBox") !== null)
        keyClick(Qt.Key_Tab)
        const box = findChild(table, "fileCheckBox")
        compare(sheet.activeFocusItem, box)
        // Its ring lies whole inside the table, which clips what lies beyond its edges.
        const ring = ringOf(box)
        verify(ring.visible)
        const shown = ring.mapToItem(table, 0, 0)
        verify(shown.x >= 0 && shown.y >= 0, "the ring is cut at " + shown.x + "," + shown.y)
        keyClick(Qt.Key_Space)
        verify(download.enabled)
        const unselect = findChild(sheet.contentItem, "unselectAllButton")
        unselect.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        verify(!download.enabled)

        keyClick(Qt.Key_Escape)
        tryVerify(() => loader.item === null)
        // A desktop takes the keys from the panel's window while the sheet is up and hands them back
        // when it goes, as the window does it (offscreen, no window manager does).
        const root = test.Window.window.contentItem
        root.focus = false
        verify(!button.activeFocus)
        root.forceActiveFocus(Qt.ActiveWindowFocusReason)
        verify(button.activeFocus)
        verify(ringOf(button).visible, "the focus back on the button shows")
        keyClick(Qt.Key_Return)
        verify(loader.item !== null, "the keys go on from the button")
        keyClick(Qt.Key_Escape)
        tryVerify(() => loader.item === null)
    }
}
