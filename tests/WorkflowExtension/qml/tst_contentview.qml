import QtQuick
import QtTest
import Quorvella.Extension
import QuorvellaTest

// The split view: both panes get the environment and the ideal widths of the panel's width.
TestCase {
    id: test
    name: "ContentView"
    when: windowShown
    visible: true // the split view lays its panes out only while shown
    width: 1200
    height: 700

    Component {
        id: contentView
        ContentView {}
    }

    function init() { Fakes.reset() }

    function makeView(width) {
        const vm = Fakes.make("ContentViewModel")
        const view = createTemporaryObject(contentView, test, { viewModel: vm, width: width, height: 600 })
        verify(view !== null)
        return view
    }

    function test_panesShareTheEnvironment() {
        const view = makeView(1200)
        const dashboard = findChild(view, "dashboardPane")
        const comments = findChild(view, "commentsPane")
        verify(dashboard.environment !== null)
        compare(dashboard.environment, view.viewModel.environment)
        compare(comments.environment, view.viewModel.environment)
    }

    function test_idealWidths_data() {
        return [
            { tag: "wide", width: 1200, dashboard: 840 },
            { tag: "narrow", width: 999, dashboard: 696 },
        ]
    }
    function test_idealWidths(data) {
        const view = makeView(data.width)
        tryCompare(findChild(view, "dashboardPane"), "width", data.dashboard)
    }

    // The ideal widths give way so that both panes stay whole inside the panel.
    function test_bothPanesInsideThePanel_data() {
        return [620, 800, 999, 1000, 1400].map(width => ({ tag: "" + width, width: width }))
    }
    function test_bothPanesInsideThePanel(data) {
        const view = makeView(data.width)
        const dashboard = findChild(view, "dashboardPane")
        const comments = findChild(view, "commentsPane")
        tryVerify(() => comments.width > 0 && comments.x > dashboard.x)
        for (const pane of [dashboard, comments]) {
            const left = pane.mapToItem(view, 0, 0).x
            verify(left >= 0, pane.objectName + " starts at " + left)
            verify(left + pane.width <= data.width, pane.objectName + " ends at " + (left + pane.width))
            verify(pane.width >= view.viewModel.minimumPaneWidth, pane.objectName + " is " + pane.width + " wide")
        }
    }

    function test_dragMovesTheDivider() {
        const view = makeView(1000)
        const dashboard = findChild(view, "dashboardPane")
        const comments = findChild(view, "commentsPane")
        tryCompare(dashboard, "width", 697)
        const y = view.height / 2
        const divider = dashboard.width + 1

        mouseDrag(view, divider, y, -150, 0)
        tryCompare(dashboard, "width", 547)
        compare(comments.x + comments.width, 1000)
        // Kept when the panel's width changes, as long as both panes fit.
        view.width = 1100
        tryCompare(comments, "width", 1100 - 547 - 3)
        compare(dashboard.width, 547)

        // Neither pane goes below its minimum.
        mouseDrag(view, 548, y, -400, 0)
        tryCompare(dashboard, "width", 300)
        mouseDrag(view, 301, y, 900, 0)
        tryCompare(comments, "width", 300)
        compare(comments.x + comments.width, 1100)
    }

    // A failed load of the comments is no dead end: clicking the selected proof's tile again, once
    // the service answers, loads them.
    function test_choosingTheProofAgainRetriesAFailedCommentsLoad() {
        Fakes.script("loadProofComments", "fail")
        const view = makeView(1200)
        const panel = view.viewModel.commentsPanel
        const pane = findChild(view, "commentsPane")
        const list = findChild(view, "proofList")
        tryVerify(() => list.count > 0)
        const tile = list.itemAtIndex(0)
        // The pointer comes over the tile before it clicks, as a user's does.
        mouseMove(tile, 40, 40)
        mouseClick(tile, 40, 40)
        tryVerify(() => Fakes.callCount("loadProofComments") >= 1 && !panel.isLoading)
        compare(panel.content, CommentsPanelViewModel.LoadFailed)
        compare(findChild(pane, "emptyMessage").text,
                "The comments could not be loaded. Choose the proof again to retry.")

        Fakes.script("loadProofComments", "answer")
        verify(tile.isSelected)
        mouseMove(tile, 50, 50)
        mouseClick(tile, 50, 50)
        tryVerify(() => findChild(pane, "commentCards") !== null)
        compare(panel.content, CommentsPanelViewModel.List)
    }

    function test_notReadyAtFirst() {
        const view = makeView(1200)
        compare(view.viewModel.environment.mainAppState.isReady, false)
    }
}
