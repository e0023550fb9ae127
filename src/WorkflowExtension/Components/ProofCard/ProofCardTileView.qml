import QtQuick
import QtQuick.Window
import Quorvella.Extension

// One proof of the grid: its thumbnail (dimmed, with a ring, while its file downloads), the info
// strip, and, while hovered or selected, the border and the action row. What only some tiles show
// is built only while they show it, so a screen of tiles stays light. The tile's own state
// (download percentage, hover, thumbnail poll) lives in the grid's tiles model under the proof's id.
// With the keyboard's focus it shows the focus ring, and Return or Space selects it like a click.
Item {
    id: root

    required property string proofId
    required property string name
    required property int status
    required property string statusName
    required property int commentCount
    required property bool canDownload
    required property url thumbnailUrl
    required property bool isHovering
    required property bool hasDownloadProgress
    required property var downloadProgress
    required property bool uploadNewVersionEnabled
    required property bool isSelected
    // Tab reaches the action row's buttons (the grid's current tile only, so Tab leaves the grid).
    property bool actionsReachable: false

    // The thumbnail is loaded and shown.
    readonly property bool thumbnailShown: thumbnail.status === Image.Ready

    signal tapped
    signal hoverChanged(bool hovering)
    signal download
    signal openProofPage
    signal uploadNewVersion
    // The grid opens the one context menu (ProofCardContextMenu) for this proof at `position`.
    signal contextMenuRequested(point position)

    implicitWidth: 200
    implicitHeight: Math.max(180, thumbnailArea.height + info.implicitHeight)

    Keys.onReturnPressed: root.tapped()
    Keys.onEnterPressed: root.tapped()
    Keys.onSpacePressed: root.tapped()

    HoverHandler {
        id: hover
        onHoveredChanged: root.hoverChanged(hovered)
    }
    // A tile handed another proof under the pointer is hovered for that proof too.
    onProofIdChanged: if (hover.hovered) root.hoverChanged(true)
    // Every click selects, the same spot again included (the retry of a failed comments load);
    // a double click selects once.
    ClickHandler {
        acceptedButtons: Qt.LeftButton
        repeatIgnored: true
        onClicked: root.tapped()
    }
    ClickHandler {
        acceptedButtons: Qt.RightButton
        onClicked: (position) => root.contextMenuRequested(position)
    }

    // A new thumbnail is asked for once the current event is handled: asking wakes the image
    // decoder, which would otherwise take the processor from a keystroke that is rebinding a
    // screen of tiles.
    function applyThumbnail() { thumbnail.source = root.thumbnailUrl }
    onThumbnailUrlChanged: Qt.callLater(root.applyThumbnail)
    Component.onCompleted: applyThumbnail()

    // Placed by anchors, not layouts: a grid rebinds and redraws a screen of tiles on every
    // keystroke of a search, and layouts would measure every tile again each time.
    Rectangle {
        id: card
        objectName: "tileBackground"
        anchors.fill: parent
        radius: 2
        color: root.isHovering ? Theme.backgroundDark : Theme.tileBackground

        Item {
            id: thumbnailArea
            width: parent.width
            height: 160

            Image {
                id: thumbnail
                objectName: "thumbnail"
                anchors.centerIn: parent
                // Never wider than the tile, which has nothing to clip it.
                width: Math.min(200, parent.width)
                height: 160
                fillMode: Image.PreserveAspectFit
                // Decoded no larger than shown: a large thumbnail costs no more than a small one.
                sourceSize.width: 200 * Screen.devicePixelRatio
                sourceSize.height: 160 * Screen.devicePixelRatio
                asynchronous: true
                opacity: status === Image.Ready ? 1 : 0
                Behavior on opacity {
                    NumberAnimation {
                        duration: 250
                    }
                }
            }
            // Only while the file downloads: the dimming and the ring.
            Loader {
                anchors.centerIn: parent
                width: thumbnail.width
                height: 160
                active: root.hasDownloadProgress
                sourceComponent: Item {
                    objectName: "downloadOverlay"

                    Rectangle {
                        anchors.fill: parent
                        color: Qt.rgba(0, 0, 0, 0.4)
                    }
                    CircularProgressView {
                        objectName: "downloadRing"
                        anchors.centerIn: parent
                        width: 64
                        height: 64
                        rotation: 180
                        progress: root.hasDownloadProgress ? root.downloadProgress / 100 : 0
                        systemImage: "square.and.arrow.up"
                    }
                }
            }
        }
        ProofCardInfoView {
            id: info
            anchors.top: thumbnailArea.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            name: root.name
            status: root.status
            statusName: root.statusName
            commentCount: root.commentCount
            isHovering: root.isHovering
        }
    }

    // Only while hovered or selected: the action row and the border.
    Loader {
        anchors.fill: parent
        active: root.isSelected || root.isHovering
        sourceComponent: Item {
            objectName: "selectionDecoration"

            ProofActionsOverlayView {
                objectName: "actionsOverlay"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 8
                canDownload: root.canDownload
                uploadNewVersionEnabled: root.uploadNewVersionEnabled
                buttonsReachable: root.actionsReachable
                onDownload: root.download()
                onOpenProofPage: root.openProofPage()
                onUploadNewVersion: root.uploadNewVersion()
                onBacktabFromFirst: root.forceActiveFocus(Qt.BacktabFocusReason)
            }
            Rectangle {
                objectName: "tileBorder"
                anchors.fill: parent
                radius: 2
                color: "transparent"
                border.color: root.isSelected ? Theme.quorvellaGreen : Theme.borderLight
                border.width: root.isSelected ? 2 : 1
            }
        }
    }

    // Inside the edge: the grid clips what lies beyond it, and the selection border lies on it.
    FocusRing {
        inset: 4
    }
}
