import QtQuick
import QtQuick.Controls
import QtTest
import Quorvella.Extension
import QuorvellaTest
import QuorvellaTest.Shots

// The dashboard on the fake service: header with the folder picker and search, the proofs of the
// picked folder, and the footer with its menus and marks.
TestCase {
    id: test
    name: "DashboardView"
    when: windowShown
    visible: true
    width: 760
    height: 560

    Component {
        id: dashboardView
        DashboardView {}
    }

    function init() { Fakes.reset() }

    function makeView(dashboard) {
        const view = createTemporaryObject(dashboardView, test,
                                           { viewModel: Fakes.make(dashboard || "Dashboard"),
                                             width: 760, height: 560 })
        verify(view !== null)
        tryCompare(view.viewModel, "isLoadingProofs", false)
        return view
    }

    function entry(menu, objectName) {
        for (let i = 0; i < menu.count; ++i)
            if (menu.itemAt(i).objectName === objectName)
                return menu.itemAt(i)
        return null
    }

    function test_folderPicker() {
        const view = makeView()
        const picker = findChild(view, "folderPicker")
        compare(picker.count, 3)
        verify(/^Inbox \(\d+\)$/.test(picker.textAt(0)), picker.textAt(0))
        verify(/^Outbox \(\d+\)$/.test(picker.textAt(1)), picker.textAt(1))
        verify(/^Sent \(\d+\)$/.test(picker.textAt(2)), picker.textAt(2))
        compare(picker.displayText, picker.textAt(0))
        compare(picker.width, 120)
        const list = findChild(view, "proofList")
        compare(list.count, view.viewModel.proofsModel.filtered.count)
        verify(list.count > 0)

        picker.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(view.viewModel.filterOptions.selectedFolder.id, 2)
        compare(picker.displayText, picker.textAt(2))
        Shots.save(view, "sent-folder")
    }

    // The picker stays on the picked folder when a count changes: the folder's own fetch after the
    // pick, then a reload, each bring one proof fewer.
    function test_pickSurvivesCountChanges_data() {
        return [{ tag: "Outbox", row: 1 }, { tag: "Sent", row: 2 }]
    }
    function test_pickSurvivesCountChanges(data) {
        const view = makeView()
        const served = Fakes.make("ServedFolders")
        const header = view.viewModel.header
        const picker = findChild(view, "folderPicker")
        const list = findChild(view, "proofList")

        const loaded = header.folderTexts[data.row]
        served.dropFirst(data.row)
        picker.forceActiveFocus(Qt.TabFocusReason)
        for (let i = 0; i < data.row; ++i)
            keyClick(Qt.Key_Down)
        compare(view.viewModel.filterOptions.selectedFolder.id, data.row)
        tryVerify(() => header.folderTexts[data.row] !== loaded, 5000, "the fetch brings a new count")
        compare(picker.currentIndex, data.row)
        compare(picker.displayText, header.folderTexts[data.row])
        compare(list.count, view.viewModel.proofsModel.filtered.count)

        const fetched = header.folderTexts[data.row]
        served.dropFirst(data.row)
        mouseClick(findChild(view, "reloadButton"))
        tryVerify(() => header.folderTexts[data.row] !== fetched, 5000, "the reload brings a new count")
        compare(picker.currentIndex, data.row)
        compare(picker.displayText, header.folderTexts[data.row])
        compare(view.viewModel.filterOptions.selectedFolder.id, data.row)
    }

    function focused() { return test.Window.activeFocusItem }
    function isInside(item, ancestor) {
        for (let i = item; i; i = i.parent)
            if (i === ancestor)
                return true
        return false
    }
    // The focus ring an item draws for itself, if any.
    function ringOf(item) {
        for (let i = 0; i < item.children.length; ++i)
            if (item.children[i].objectName === "focusRing")
                return item.children[i]
        return null
    }

    // Tab walks the header, the grid (one stop, on its current tile) and the footer, each with a
    // visible mark; Shift+Tab walks back.
    function test_tabReachesEveryControl() {
        Fakes.storeSession("u-alice")
        const view = makeView("ReadyDashboard")
        const list = findChild(view, "proofList")
        verify(findChild(view, "uploadNewProofButton").enabled)
        const stops = [findChild(view, "logo"), findChild(view, "folderPicker"), findChild(view, "searchField"),
                       list.itemAtIndex(0), findChild(view, "profileMenuButton").button,
                       findChild(view, "uploadNewProofButton"), findChild(view, "filtersMenuButton").button,
                       findChild(view, "reloadButton")]
        test.forceActiveFocus()
        for (const stop of stops) {
            keyClick(Qt.Key_Tab)
            verify(focused() === stop, "Tab reaches " + stop.objectName + ", not " + focused())
            const ring = ringOf(stop)
            verify(ring !== null && ring.visible, "the focus ring shows on " + stop.objectName)
        }
        verify(ringOf(stops[0]) !== null && !ringOf(stops[0]).visible)
        for (let i = stops.length - 2; i >= 0; --i) {
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(focused() === stops[i], "Shift+Tab reaches " + stops[i].objectName + ", not " + focused())
        }
    }

    SignalSpy {
        id: enabledSpy
        signalName: "enabledChanged"
    }

    // Reload pressed from the keys: the button is disabled while the proofs load, and then has the
    // focus again with its ring, and the keys go on from it.
    function test_reloadByKeysKeepsTheFocus() {
        const view = makeView()
        const reload = findChild(view, "reloadButton")
        findChild(view, "filtersMenuButton").button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        compare(focused(), reload)
        verify(ringOf(reload).visible)
        enabledSpy.target = reload
        keyClick(Qt.Key_Space)
        tryCompare(enabledSpy, "count", 2, 5000, "disabled while the proofs load, then enabled")
        verify(reload.enabled)
        tryCompare(reload, "activeFocus", true)
        verify(ringOf(reload).visible, "the ring shows again")
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        compare(focused(), findChild(view, "filtersMenuButton").button)
        verify(ringOf(focused()).visible)
    }

    // In the grid the arrows move the focus from tile to tile, keeping it in sight; Return and Space
    // select; Tab then reaches the selected tile's actions and leaves the grid for the footer.
    function test_keysInTheGrid() {
        const view = makeView()
        const list = findChild(view, "proofList")
        const columns = list.columns
        verify(columns >= 2 && list.count > 2 * columns)
        const selected = () => view.environment.selectedProofModel.proofId
        findChild(view, "searchField").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        compare(focused(), list.itemAtIndex(0))
        verify(ringOf(list.itemAtIndex(0)).visible)

        keyClick(Qt.Key_Right)
        compare(focused(), list.itemAtIndex(1))
        verify(!ringOf(list.itemAtIndex(0)).visible)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        const far = list.itemAtIndex(1 + 2 * columns)
        compare(focused(), far)
        tryVerify(() => far.y >= list.contentY && far.y + far.height <= list.contentY + list.height,
                  2000, "the focused tile is in sight")
        keyClick(Qt.Key_Return)
        compare(selected(), far.proofId)
        verify(far.isSelected)
        Shots.save(view, "keyboard-grid")
        keyClick(Qt.Key_Left)
        keyClick(Qt.Key_Space)
        compare(selected(), list.itemAtIndex(2 * columns).proofId)

        const tile = list.itemAtIndex(2 * columns)
        const overlay = findChild(tile, "actionsOverlay")
        keyClick(Qt.Key_Tab)
        verify(overlay !== null && isInside(focused(), overlay), "Tab goes on to the tile's actions")
        for (let i = 0; i < 3 && focused() !== findChild(view, "profileMenuButton").button; ++i)
            keyClick(Qt.Key_Tab)
        compare(focused(), findChild(view, "profileMenuButton").button)
    }

    function test_searchFilters() {
        const view = makeView()
        const field = findChild(view, "searchField")
        compare(field.placeholderText, "Search proof...")
        const before = view.viewModel.proofsModel.filtered.count
        mouseClick(field)
        keyClick(Qt.Key_Q)
        keyClick(Qt.Key_Q)
        compare(view.viewModel.filterOptions.searchText, "qq")
        compare(view.viewModel.proofsModel.filtered.count, 0)
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Backspace)
        compare(view.viewModel.proofsModel.filtered.count, before)
        keyClick(Qt.Key_Q)
        keyClick(Qt.Key_Escape)
        compare(view.viewModel.filterOptions.searchText, "")
        compare(view.viewModel.proofsModel.filtered.count, before)
    }

    function test_headerDisabledWhileLoading() {
        const view = makeView()
        const header = findChild(view, "dashboardHeader")
        const reload = findChild(view, "reloadButton")
        verify(header.enabled)
        verify(reload.enabled)
        view.viewModel.isLoadingProofs = true
        verify(!header.enabled)
        verify(!reload.enabled)
        view.viewModel.isLoadingProofs = false
        verify(header.enabled)
    }

    function test_filtersMenu() {
        const view = makeView()
        const button = findChild(view, "filtersMenuButton")
        const dot = findChild(view, "filterDot")
        verify(!dot.visible)
        mouseClick(button)
        tryCompare(button.menu, "opened", true)
        const menu = button.menu
        const texts = []
        for (let i = 0; i < menu.count; ++i)
            texts.push(menu.itemAt(i).text === undefined ? "" : menu.itemAt(i).text)
        compare(texts.filter(t => t.length > 0),
                ["STATUS", "New", "In proofing", "With gatekeeper or approver", "To-dos requested",
                 "Awaiting new version", "ORDER BY", "Priority (default)", "Creation date", "Due date", "Name",
                 "No. of comments", "No. of versions", "Status", "Reverse order", "Reset order", "Clear filters"])
        const mark = item => findChild(item, "symbol").opacity
        const todos = entry(menu, "status To-dos requested")
        compare(mark(todos), 0)
        compare(mark(entry(menu, "order Priority (default)")), 1)
        compare(mark(entry(menu, "order Due date")), 0)
        compare(mark(entry(menu, "reverseOrder")), 0)
        compare(mark(entry(menu, "resetOrder")), 1)
        compare(findChild(entry(menu, "resetOrder"), "symbol").source.toString().endsWith("xmark.svg"), true)
        Shots.save(view, "filters-menu")

        mouseClick(todos)
        compare(view.viewModel.filterOptions.trigger, "0--priority-false-50")
        verify(dot.visible)
        compare(mark(todos), 1)
        mouseClick(button)
        tryCompare(menu, "opened", true)
        mouseClick(entry(menu, "status New"))
        compare(mark(todos), 0)
        compare(mark(entry(menu, "status New")), 1)
        mouseClick(button)
        tryCompare(menu, "opened", true)
        mouseClick(entry(menu, "clearFilters"))
        compare(mark(entry(menu, "status New")), 0)
        verify(!dot.visible)
    }

    function test_profileMenu() {
        const view = makeView()
        const button = findChild(view, "profileMenuButton")
        verify(!findChild(view, "updateDot").visible)
        mouseClick(button)
        tryCompare(button.menu, "opened", true)
        const menu = button.menu
        compare(entry(menu, "emailEntry").text, "Unknown")
        verify(!entry(menu, "emailEntry").enabled)
        compare(entry(menu, "updateEntry").text, "Up to date")
        verify(!entry(menu, "updateEntry").enabled)
        compare(entry(menu, "versionEntry").text, "v1.0.0")
        verify(!entry(menu, "versionEntry").enabled)
        Shots.save(view, "profile-menu")
        menu.close()
    }

    function test_uploadButton() {
        const view = makeView()
        const upload = findChild(view, "uploadNewProofButton")
        compare(upload.width, 16)
        compare(upload.rotation, 180)
        verify(!upload.enabled) // not ready, nobody signed in
        Shots.save(view, "dashboard")
    }

    // One ring per stored upload, in stored order, each with its truncated percentage.
    function test_uploadRings() {
        const view = makeView("DashboardWithUploads")
        const footer = findChild(view, "dashboardFooter")
        const rings = []
        const walk = item => {
            for (let i = 0; i < item.children.length; ++i) {
                if (item.children[i].objectName === "uploadRing")
                    rings.push(item.children[i])
                walk(item.children[i])
            }
        }
        walk(footer)
        compare(rings.length, 2)
        rings.sort((a, b) => a.x - b.x)
        compare(rings[0].tooltip, "Upload progress 42%")
        compare(rings[0].progress, 42.9)
        compare(rings[1].tooltip, "Upload progress 100%")
        compare(rings[0].width, 16)
        // The rings paint once their canvases have been drawn in a frame.
        verify(waitForRendering(view), "no frame drawn")
        Shots.save(view, "uploads")
    }
}
