pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// The proof grid: the filtered, ordered proofs of the selected folder as tiles, as many columns of
// at least 200 points as fit; "Loading proofs..." while loading; otherwise a message saying why it
// is empty. Loads every folder when it appears. Tab gives the grid the focus on its current tile (the
// last one clicked), the arrow keys move it from tile to tile, Return or Space selects.
Item {
    id: root

    required property Environment environment
    required property DashboardViewModel dashboard
    readonly property InboxViewModel viewModel: InboxViewModel {
        dashboard: root.dashboard
    }
    readonly property string selectedProofId: root.environment.selectedProofModel.proofId
    readonly property bool loading: root.dashboard.isLoadingProofs
    // From the model, not the grid: reading the grid's count makes it apply a change at once,
    // within the keystroke, instead of when it lays out for the next frame.
    readonly property int proofCount: root.dashboard.proofsModel.filtered.count
    readonly property bool showsList: !loading && proofCount > 0

    Component.onCompleted: viewModel.appear()

    Column {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        visible: root.loading
        spacing: 8

        BusyIndicator {
            objectName: "loadingSpinner"
            anchors.horizontalCenter: parent.horizontalCenter
            running: root.loading
            // Light on the dark pane, whichever style draws it.
            palette.text: Theme.primaryText
            palette.dark: Theme.primaryText
        }
        Label {
            text: "Loading proofs..."
            font.weight: Font.Light
            color: Theme.primaryText
        }
    }

    // Nothing to show: why, or that the proofs could not be loaded.
    Label {
        objectName: "emptyMessage"
        anchors.fill: parent
        anchors.margins: 16
        visible: !root.loading && root.proofCount === 0
        text: root.viewModel.failureMessage.length > 0 ? root.viewModel.failureMessage
                                                       : root.viewModel.emptyFilterMessage
        textFormat: Text.PlainText
        font.weight: Font.Light
        color: Theme.primaryText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    // A failed reload over the proofs kept from before.
    Rectangle {
        id: failureBanner
        objectName: "failureBanner"
        x: 8
        y: 8
        width: root.width - 16
        height: visible ? failureText.implicitHeight + 12 : 0
        visible: root.showsList && root.viewModel.failureMessage.length > 0
        radius: 6
        color: Theme.backgroundDark
        border.width: 1
        border.color: Theme.red
        Label {
            id: failureText
            objectName: "failureText"
            x: 10
            y: 6
            width: failureBanner.width - 20
            text: root.viewModel.failureMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.weight: Font.Light
            color: Theme.primaryText
        }
    }

    GridView {
        id: grid
        objectName: "proofList"
        readonly property int columns: root.viewModel.columnCount(width)
        readonly property real tileWidth: (width - (columns - 1) * 8) / columns

        anchors.fill: parent
        anchors.margins: 8
        anchors.topMargin: failureBanner.visible ? failureBanner.height + 16 : 8
        visible: root.showsList
        clip: true
        model: root.viewModel.tiles
        cellWidth: tileWidth + 8
        cellHeight: 236 + 8
        // Keeps the last column's spacing outside the view, so the tiles sit centred.
        rightMargin: -8
        boundsBehavior: Flickable.StopAtBounds
        // A tile that leaves the view waits to show the next proof that comes into it: a search or
        // a scroll then rebinds tiles instead of building them.
        reuseItems: true
        activeFocusOnTab: true
        // The tile the keys move to stays in sight, and takes the keys from an action button of the
        // tile they left (the arrows pressed there).
        onCurrentIndexChanged: {
            if (!activeFocus)
                return
            positionViewAtIndex(currentIndex, GridView.Contain)
            if (currentItem && !currentItem.activeFocus)
                currentItem.forceActiveFocus(Qt.TabFocusReason)
        }
        // Tab into the grid lands on the current tile, never on the action button the keys last
        // left the grid from (a focus scope brings back its last focused child).
        onActiveFocusChanged: if (!activeFocus && currentItem) currentItem.focus = true
        // In the padding beside the tiles, not over them.
        ScrollBar.vertical: ScrollBar {
            objectName: "proofScrollBar"
            parent: root
            x: root.width - width
            y: grid.y
            width: 7
            height: grid.height
            padding: 1
            // Shown whenever the tiles scroll, and only then.
            visible: grid.visible
            policy: size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        delegate: ProofCardTileView {
            id: tile
            required property int index
            objectName: "proof " + tile.proofId
            width: grid.tileWidth
            height: 236
            isSelected: tile.proofId === root.selectedProofId
            actionsReachable: tile.GridView.isCurrentItem
            onTapped: {
                grid.currentIndex = tile.index
                root.viewModel.handleProofCardTap(tile.proofId)
            }
            onHoverChanged: (hovering) => root.viewModel.tiles.setHovering(tile.proofId, hovering)
            onDownload: root.viewModel.download(tile.proofId)
            onOpenProofPage: root.viewModel.openProofPage(tile.proofId)
            onUploadNewVersion: root.viewModel.requestNewVersion(tile.proofId)
            onContextMenuRequested: (position) => {
                contextMenu.proofId = tile.proofId
                contextMenu.canDownload = tile.canDownload
                contextMenu.focusBefore = root.Window.activeFocusItem
                contextMenu.popup(tile, position.x, position.y)
            }
            GridView.onPooled: appearance.inGrid = false
            GridView.onReused: appearance.inGrid = true

            // A search, a large reorder or the reuse of a tile hands it another proof.
            ProofTileAppearance {
                id: appearance
                tiles: root.viewModel.tiles
                proofId: tile.proofId
            }
        }
    }

    ProofCardContextMenu {
        id: contextMenu
        objectName: "proofContextMenu"
        onDownload: root.viewModel.download(contextMenu.proofId)
        onOpenProofPage: root.viewModel.openProofPage(contextMenu.proofId)
    }

    Connections {
        target: root.viewModel
        function onScrollToTop() {
            // A grid at its top stays there through the change (rows come and go below its
            // start); positioning now would lay out and build the tiles within the keystroke
            // instead of in the next frame.
            if (!grid.atYBeginning)
                grid.positionViewAtBeginning()
        }
        function onScrollToRow(row) {
            grid.positionViewAtIndex(row, GridView.Beginning)
        }
    }
}
