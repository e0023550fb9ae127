import QtQuick
import QtQuick.Layouts
import Quorvella.Extension

// The tile's action row: download (the arrow turned down), open in the web application, and ask
// the editor for a new version (the arrow turned up).
Rectangle {
    id: root

    required property bool canDownload
    required property bool uploadNewVersionEnabled
    // Whether Tab reaches the buttons. A button keeps its place in the Tab order while it holds the
    // focus (the arrows move the grid's current tile while the focus is still here); it leaves it
    // once the focus goes.
    property bool buttonsReachable: true
    signal download
    signal openProofPage
    signal uploadNewVersion
    // Shift+Tab on the first button the keys reach: the tile takes them, for the tile is no stop of
    // the Tab chain (the grid is, for its current tile) and the chain would leave the grid.
    signal backtabFromFirst

    function backtab(event, button: Item) {
        const backward = event.key === Qt.Key_Backtab
                         || (event.key === Qt.Key_Tab && (event.modifiers & Qt.ShiftModifier))
        // Up from the stop before the button: it reaches the row only when that stop is a button too.
        let before = backward ? button.nextItemInFocusChain(false) : null
        while (before && before !== row)
            before = before.parent
        event.accepted = backward && !before
        if (event.accepted)
            root.backtabFromFirst()
    }

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    radius: 2
    color: Theme.backgroundDark

    // A soft dark edge stands in for the shadow.
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.margins: -3
        radius: 5
        color: Qt.rgba(0, 0, 0, 0.33)
    }

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 8

        IconButton {
            id: downloadButton
            objectName: "downloadButton"
            Layout.topMargin: 3
            symbol: "square.and.arrow.up"
            iconRotation: 180
            toolTip: "Download"
            tint: "white"
            focusPolicy: root.buttonsReachable || downloadButton.activeFocus ? Qt.TabFocus : Qt.NoFocus
            enabled: root.canDownload
            onClicked: root.download()
            Keys.onPressed: (event) => root.backtab(event, downloadButton)
        }
        IconButton {
            id: openButton
            objectName: "openButton"
            Layout.bottomMargin: 2
            symbol: "arrow.up.right.square"
            toolTip: "Open in Quorvella"
            tint: "white"
            focusPolicy: root.buttonsReachable || openButton.activeFocus ? Qt.TabFocus : Qt.NoFocus
            onClicked: root.openProofPage()
            Keys.onPressed: (event) => root.backtab(event, openButton)
        }
        IconButton {
            id: uploadButton
            objectName: "uploadNewVersionButton"
            Layout.topMargin: 1
            symbol: "square.and.arrow.down"
            iconRotation: 180
            toolTip: "Upload new version"
            tint: "white"
            focusPolicy: root.buttonsReachable || uploadButton.activeFocus ? Qt.TabFocus : Qt.NoFocus
            enabled: root.uploadNewVersionEnabled
            onClicked: root.uploadNewVersion()
            Keys.onPressed: (event) => root.backtab(event, uploadButton)
        }
    }
}
