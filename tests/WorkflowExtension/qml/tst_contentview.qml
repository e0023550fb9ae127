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
            { tag: "wide", width: 1200, dashboard: 840, comments: 360 },
            { tag: "narrow", width: 999, dashboard: 700, comments: 299 },
        ]
    }
    function test_idealWidths(data) {
        const view = makeView(data.width)
        const dashboard = findChild(view, "dashboardPane")
        const comments = findChild(view, "commentsPane")

        tryCompare(dashboard, "width", data.dashboard)
        // The comments pane fills what is left, never less than its minimum.
        verify(comments.width >= Math.min(data.comments, 300) - 1)
    }

    function test_notReadyAtFirst() {
        const view = makeView(1200)
        compare(view.viewModel.environment.mainAppState.isReady, false)
    }
}
