import QtQuick
import QtQuick.Controls
import QtTest
import Quorvella.Extension
import QuorvellaTest
import QuorvellaTest.GridProbe

// The grid inside the dashboard, on the fake service: it fills, thumbnails come in, a click
// selects, the pointer marks the tile under it, and a download shows its ring.
TestCase {
    id: test
    name: "ProofGrid"
    when: windowShown
    visible: true
    width: 700
    height: 620

    Component {
        id: dashboardView
        DashboardView {}
    }

    function init() { Fakes.reset() }

    function makeGrid() {
        const view = createTemporaryObject(dashboardView, test,
                                           { viewModel: Fakes.make("Dashboard"), width: 700, height: 620 })
        verify(view !== null)
        const grid = findChild(view, "proofGrid")
        tryCompare(view.viewModel, "isLoadingProofs", false)
        const list = findChild(grid, "proofList")
        tryVerify(() => list.count > 0)
        return { view: view, grid: grid, list: list, environment: view.environment }
    }

    function tile(list, index) {
        list.positionViewAtIndex(index, GridView.Contain)
        return list.itemAtIndex(index)
    }

    function test_columnsFollowTheWidth() {
        const g = makeGrid()
        // 700 - 16 = 684 points inside the padding: three columns of 200 and their spacing fit.
        compare(g.list.columns, 3)
        g.view.width = 400
        compare(g.list.columns, 1)
        g.view.width = 424
        compare(g.list.columns, 2)
    }

    function test_thumbnailsArriveAndShow() {
        const g = makeGrid()
        const first = tile(g.list, 0)
        const image = findChild(first, "thumbnail")
        tryCompare(image, "status", Image.Ready, 5000)
        tryCompare(image, "opacity", 1)
    }

    function test_clickSelects() {
        const g = makeGrid()
        const second = tile(g.list, 1)
        mouseClick(second, 40, 40)
        compare(g.environment.selectedProofModel.proofId, second.proofId)
        verify(second.isSelected)
        compare(findChild(second, "tileBorder").border.width, 2)
        verify(!tile(g.list, 0).isSelected)
    }

    // A tile's context menu opened with the pointer and closed with Escape gives the keys' focus
    // back to where it was, so Tab goes on from there instead of starting over.
    function test_contextMenuGivesTheFocusBack() {
        const g = makeGrid()
        const second = tile(g.list, 1)
        const search = findChild(g.view, "searchField")
        search.forceActiveFocus(Qt.TabFocusReason)
        mouseClick(second, 40, 40, Qt.RightButton)
        const menu = findChild(g.view, "proofContextMenu")
        tryCompare(menu, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(menu, "visible", false)
        tryCompare(search, "activeFocus", true)
        keyClick(Qt.Key_Tab)
        compare(test.Window.activeFocusItem, g.list.itemAtIndex(g.list.currentIndex))
    }

    function test_hoverMarksTheTileUnderThePointer() {
        const g = makeGrid()
        const first = tile(g.list, 0)
        mouseMove(first, 60, 60)
        tryVerify(() => first.isHovering)
        compare(findChild(first, "tileBackground").color, Theme.backgroundDark)
        verify(findChild(first, "actionsOverlay").visible)
        const second = tile(g.list, 1)
        mouseMove(second, 60, 60)
        tryVerify(() => !first.isHovering && second.isHovering)
    }

    function test_downloadRingAndScreenshot() {
        const g = makeGrid()
        tryCompare(findChild(tile(g.list, 0), "thumbnail"), "status", Image.Ready, 5000)
        tryCompare(findChild(tile(g.list, 1), "thumbnail"), "status", Image.Ready, 5000)
        mouseClick(tile(g.list, 0), 40, 40)
        const ringTile = tile(g.list, 1)
        GridProbe.setDownloadProgress(g.grid.viewModel.tiles, ringTile.proofId, 50)
        verify(findChild(ringTile, "downloadOverlay").visible)
        compare(findChild(ringTile, "downloadRing").progress, 0.5)
        mouseMove(tile(g.list, 2), 60, 60)
        tryVerify(() => tile(g.list, 2).isHovering)
        // The thumbnails' fade and the ring's sweep at their ends.
        const ring = findChild(ringTile, "downloadRing")
        tryVerify(() => [0, 1].every(index => findChild(tile(g.list, index), "thumbnail").opacity === 1)
                  && ring.arc === ring.drawnProgress)
        verify(GridProbe.save(g.view, "grid"))
        GridProbe.setDownloadProgress(g.grid.viewModel.tiles, ringTile.proofId, -1)
        tryVerify(() => findChild(ringTile, "downloadOverlay") === null)
    }

    // A reorder of many proofs hands the tiles other proofs in place: the tiles show the new
    // order, and the pointer's mark and a download's ring stay with their proofs.
    function test_largeReorderKeepsEachProofsState() {
        GridProbe.addInboxProofs(Fakes.proofService, 120)
        const g = makeGrid()
        const count = g.list.count
        verify(count > 120)
        const lastId = tile(g.list, count - 1).proofId
        const hovered = tile(g.list, 0)
        const hoveredId = hovered.proofId
        mouseMove(hovered, 60, 60)
        tryVerify(() => hovered.isHovering)
        const downloadingId = tile(g.list, 1).proofId
        GridProbe.setDownloadProgress(g.grid.viewModel.tiles, downloadingId, 50)
        verify(findChild(tile(g.list, 1), "downloadOverlay") !== null)

        g.view.viewModel.filterOptions.reverseOrder = true
        compare(tile(g.list, 0).proofId, lastId)
        tryVerify(() => tile(g.list, 0).isHovering)
        verify(tile(g.list, 1).proofId !== downloadingId)
        verify(!tile(g.list, 1).hasDownloadProgress)
        tryVerify(() => findChild(tile(g.list, 1), "downloadOverlay") === null)
        const ringTile = tile(g.list, count - 2)
        compare(ringTile.proofId, downloadingId)
        verify(ringTile.hasDownloadProgress)
        tryVerify(() => findChild(ringTile, "downloadOverlay") !== null)
        const formerlyHovered = tile(g.list, count - 1)
        compare(formerlyHovered.proofId, hoveredId)
        verify(!formerlyHovered.isHovering)
    }

    // A search shows the first matching tile at the top, whether the grid was scrolled down or
    // already at its top when matches came in before the first one shown.
    function test_searchShowsTheFirstMatchAtTheTop() {
        GridProbe.addInboxProofs(Fakes.proofService, 120)
        const g = makeGrid()
        const options = g.view.viewModel.filterOptions
        const topLeftIndex = () => g.list.indexAt(20, g.list.contentY + 20)
        g.list.positionViewAtIndex(90, GridView.Beginning)
        verify(!g.list.atYBeginning)

        options.searchText = "Bulk 2"
        tryVerify(() => g.list.atYBeginning && topLeftIndex() === 0)
        compare(g.list.itemAtIndex(0).proofId, "bulk-2")

        options.searchText = "Bulk"
        tryVerify(() => g.list.itemAtIndex(0) && g.list.itemAtIndex(0).proofId === "bulk-1")
        verify(g.list.atYBeginning)
        compare(topLeftIndex(), 0)
    }

    // A search that narrows the grid and widens it again hands the tiles in sight other proofs
    // instead of building new ones, and each tile shows the proof of its row.
    function test_searchRebindsTheTilesInSight() {
        GridProbe.addInboxProofs(Fakes.proofService, 120)
        const g = makeGrid()
        const options = g.view.viewModel.filterOptions
        const inSight = () => [0, 1, 2, 3, 4, 5].map(index => g.list.itemAtIndex(index))
        const before = inSight()
        const firstIds = before.map(tile => tile.proofId)
        const sameTiles = () => inSight().every((tile, i) => tile === before[i])

        options.searchText = "Bulk 2"
        tryVerify(() => g.list.itemAtIndex(0) && g.list.itemAtIndex(0).proofId === "bulk-2")
        verify(sameTiles(), "tiles in sight were built anew")
        const narrowed = inSight()
        for (const tile of narrowed)
            verify(tile.name.startsWith("Bulk 2"), tile.name)
        compare(new Set(narrowed.map(tile => tile.proofId)).size, narrowed.length)

        options.searchText = ""
        tryVerify(() => g.list.itemAtIndex(0) && g.list.itemAtIndex(0).proofId === firstIds[0])
        verify(sameTiles(), "tiles in sight were built anew")
        compare(inSight().map(tile => tile.proofId), firstIds)
    }

    // A search hands the tiles in sight other proofs in one go: each shows its own proof's thumbnail.
    function test_reboundTilesShowTheirOwnThumbnails() {
        GridProbe.addInboxProofs(Fakes.proofService, 40, true)
        const g = makeGrid()
        const inSight = () => [0, 1, 2, 3, 4, 5].map(index => g.list.itemAtIndex(index))
        const eachShowsItsOwn = () => inSight().every(
            tile => findChild(tile, "thumbnail").source.toString() === tile.thumbnailUrl.toString())
        tryVerify(eachShowsItsOwn, 20000, "the first screen's thumbnails")

        g.view.viewModel.filterOptions.searchText = "Bulk 2"
        tryVerify(() => g.list.itemAtIndex(0) && g.list.itemAtIndex(0).proofId === "bulk-2")
        const fileOf = tile => tile.proofId.replace("bulk-", "bulk-file-") + ".png"
        tryVerify(() => eachShowsItsOwn() && inSight().every(tile => tile.thumbnailUrl.toString().includes(fileOf(tile))),
                  20000, "the thumbnails after a search")
    }

    function test_emptyFolderMessage() {
        const g = makeGrid()
        g.view.viewModel.filterOptions.searchText = "no proof is called this"
        const message = findChild(g.grid, "emptyMessage")
        tryVerify(() => message.visible)
        compare(message.text, "No proofs match your search.")
        verify(!g.list.visible)
    }

    // "Loading proofs..." and its indicator are drawn light on the dark pane.
    function test_loadingIsVisibleOnTheDarkPane() {
        Fakes.script("loadAllProofs", "hold")
        const view = createTemporaryObject(dashboardView, test,
                                           { viewModel: Fakes.make("Dashboard"), width: 700, height: 620 })
        const loading = findChild(view, "loadingIndicator")
        tryVerify(() => loading.visible)
        const spinner = findChild(loading, "loadingSpinner")
        // Whichever colour role the style draws the indicator with.
        verify(Qt.colorEqual(spinner.palette.text, Theme.primaryText))
        verify(Qt.colorEqual(spinner.palette.dark, Theme.primaryText))
        tryVerify(() => spinner.contentItem.opacity === 1) // the indicator has faded in
        verify(GridProbe.save(view, "loading"))
    }

    // The scroll bar shows whenever the tiles scroll, and only then.
    function test_scrollBarOnlyWhenTheTilesScroll() {
        const g = makeGrid()
        const bar = findChild(g.grid, "proofScrollBar")
        g.view.height = 300
        tryVerify(() => g.list.contentHeight > g.list.height)
        compare(bar.policy, ScrollBar.AlwaysOn)
        g.view.height = 4000
        tryVerify(() => g.list.contentHeight <= g.list.height)
        tryCompare(bar, "policy", ScrollBar.AlwaysOff)
        g.view.viewModel.filterOptions.searchText = "no proof is called this"
        tryVerify(() => findChild(g.grid, "emptyMessage").visible)
        verify(!bar.visible)
    }

    // A failed load says so in the grid's place, and the footer's reload tries again.
    function test_failedLoadShowsInTheGridsPlace() {
        Fakes.script("loadAllProofs", "fail")
        Fakes.script("fetchProofsInFolder", "fail")
        const view = createTemporaryObject(dashboardView, test,
                                           { viewModel: Fakes.make("Dashboard"), width: 700, height: 620 })
        const grid = findChild(view, "proofGrid")
        const message = findChild(grid, "emptyMessage")
        tryVerify(() => !view.viewModel.isLoadingProofs && message.visible)
        compare(message.text, "The proofs could not be loaded. Reload to try again.")
        verify(GridProbe.save(view, "load-failed"))

        const reload = findChild(view, "reloadButton")
        verify(reload.enabled)
        mouseClick(reload) // fails again: still said
        tryVerify(() => !view.viewModel.isLoadingProofs)
        compare(message.text, "The proofs could not be loaded. Reload to try again.")
        Fakes.script("fetchProofsInFolder", "answer")
        mouseClick(reload)
        const list = findChild(grid, "proofList")
        tryVerify(() => list.count > 0)
        verify(!message.visible)
        verify(!findChild(grid, "failureBanner").visible)
    }

    // A failed reload keeps the proofs it had and says so above them until a reload succeeds.
    function test_failedReloadShowsAboveTheKeptProofs() {
        const g = makeGrid()
        const count = g.list.count
        const banner = findChild(g.grid, "failureBanner")
        verify(!banner.visible)
        Fakes.script("fetchProofsInFolder", "fail")
        const reload = findChild(g.view, "reloadButton")
        mouseClick(reload)
        tryVerify(() => banner.visible)
        compare(findChild(banner, "failureText").text, "The proofs could not be loaded. Reload to try again.")
        compare(g.list.count, count)
        verify(g.list.visible)
        verify(g.list.y >= banner.y + banner.height, "the tiles lie below the banner")
        verify(GridProbe.save(g.view, "reload-failed"))

        Fakes.script("fetchProofsInFolder", "answer")
        mouseClick(reload)
        tryVerify(() => !banner.visible)
        compare(g.list.y, 8)
    }
}
