import QtQuick
import QtTest
import Quorvella.Extension

// One tile on its own: backgrounds and border for hover and selection, the info strip's marks,
// and the download ring.
TestCase {
    id: test
    name: "ProofCardTile"
    when: windowShown
    visible: true
    width: 240
    height: 260

    Component {
        id: tileComponent
        ProofCardTileView {
            proofId: "p-1"
            name: "Launch teaser"
            status: 10
            statusName: "In proofing"
            commentCount: 0
            canDownload: true
            thumbnailUrl: ""
            isHovering: false
            hasDownloadProgress: false
            downloadProgress: undefined
            uploadNewVersionEnabled: false
            isSelected: false
        }
    }

    function makeTile(properties) {
        const tile = createTemporaryObject(tileComponent, test, Object.assign({ width: 220, height: 236 }, properties))
        verify(tile !== null)
        return tile
    }

    function test_looks_data() {
        return [
            { tag: "plain", hovering: false, selected: false, background: Theme.tileBackground,
              strip: Theme.backgroundDark, decorated: false },
            { tag: "hovered", hovering: true, selected: false, background: Theme.backgroundDark,
              strip: Theme.backgroundLight, decorated: true, border: Theme.borderLight, borderWidth: 1 },
            { tag: "selected", hovering: false, selected: true, background: Theme.tileBackground,
              strip: Theme.backgroundDark, decorated: true, border: Theme.quorvellaGreen, borderWidth: 2 },
            { tag: "selected and hovered", hovering: true, selected: true, background: Theme.backgroundDark,
              strip: Theme.backgroundLight, decorated: true, border: Theme.quorvellaGreen, borderWidth: 2 },
        ]
    }

    function test_looks(data) {
        const tile = makeTile({ isHovering: data.hovering, isSelected: data.selected })
        compare(findChild(tile, "tileBackground").color, data.background)
        compare(Qt.colorEqual(findChild(tile, "tileBackground").color, "#101010"), !data.hovering)
        compare(findChild(tile, "infoStrip").color, data.strip)
        // Neither the action row nor the border exists on a plain tile.
        compare(findChild(tile, "selectionDecoration") !== null, data.decorated)
        compare(findChild(tile, "actionsOverlay") !== null, data.decorated)
        if (data.decorated) {
            verify(findChild(tile, "actionsOverlay").visible)
            compare(findChild(tile, "tileBorder").border.color, data.border)
            compare(findChild(tile, "tileBorder").border.width, data.borderWidth)
        }
    }

    function test_infoStrip_data() {
        return [
            { tag: "in proofing, no comments", status: 10, name: "In proofing", comments: 0, green: true },
            { tag: "with gatekeeper", status: 30, name: "In proofing", comments: 3, green: true },
            { tag: "to-dos", status: 50, name: "To-dos requested", comments: 3, green: false },
            { tag: "unknown", status: 20, name: "Unknown", comments: 1, green: false },
        ]
    }

    function test_infoStrip(data) {
        const tile = makeTile({ status: data.status, statusName: data.name, commentCount: data.comments })
        const status = findChild(tile, "statusName")
        compare(status.text, data.name)
        compare(Qt.colorEqual(status.color, Theme.quorvellaGreen), data.green)
        compare(findChild(tile, "commentDot").visible, data.comments > 0)
        compare(findChild(tile, "commentCount").visible, data.comments > 0)
    }

    function test_longNameStopsAfterTwoLines() {
        const longName = "A very long proof name that goes on and on past the second line of the tile for sure"
        const tile = makeTile({ name: longName })
        const label = findChild(tile, "proofName")
        compare(label.maximumLineCount, 2)
        compare(label.elide, Text.ElideRight)
        compare(label.textFormat, Text.PlainText)
        verify(label.truncated)
        compare(label.toolTip, longName)
    }

    function test_ring_data() {
        return [
            { tag: "no download", has: false, percent: undefined, shown: false },
            { tag: "started", has: true, percent: 0, shown: true, progress: 0 },
            { tag: "half", has: true, percent: 50, shown: true, progress: 0.5 },
        ]
    }

    function test_ring(data) {
        const tile = makeTile({ hasDownloadProgress: data.has, downloadProgress: data.percent })
        compare(findChild(tile, "downloadOverlay") !== null, data.shown)
        if (data.shown) {
            verify(findChild(tile, "downloadOverlay").visible)
            const ring = findChild(tile, "downloadRing")
            compare(ring.progress, data.progress)
            compare(ring.rotation, 180)
            compare(ring.systemImage, "square.and.arrow.up")
        }
    }

    function test_buttonsFollowTheProof() {
        const tile = makeTile({ isSelected: true, canDownload: false, uploadNewVersionEnabled: true })
        verify(!findChild(tile, "downloadButton").enabled)
        verify(findChild(tile, "openButton").enabled)
        verify(findChild(tile, "uploadNewVersionButton").enabled)
        compare(findChild(tile, "downloadButton").toolTip, "Download")
        compare(findChild(tile, "openButton").toolTip, "Open in Quorvella")
        compare(findChild(tile, "uploadNewVersionButton").toolTip, "Upload new version")
    }

    function test_clickAndHoverAreReported() {
        const tile = makeTile({})
        const taps = signalSpy.createObject(test, { target: tile, signalName: "tapped" })
        const hovers = signalSpy.createObject(test, { target: tile, signalName: "hoverChanged" })
        mouseMove(tile, 50, 50)
        tryCompare(hovers, "count", 1)
        compare(hovers.signalArguments[0][0], true)
        mouseClick(tile, 50, 50)
        compare(taps.count, 1)
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
