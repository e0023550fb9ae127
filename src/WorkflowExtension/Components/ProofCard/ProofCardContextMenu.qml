import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// The tile's context menu: "Download" and "Open in Quorvella"; no upload here.
Menu {
    id: menu

    // The proof it was opened for.
    property string proofId
    property bool canDownload: false
    signal download
    signal openProofPage

    padding: 4
    background: Rectangle {
        implicitWidth: 200
        color: Theme.backgroundLight
        border.width: 1
        border.color: Theme.borderDark
        radius: 6
    }

    MenuEntry {
        objectName: "downloadEntry"
        text: "Download"
        symbol: "square.and.arrow.down"
        enabled: menu.canDownload
        onTriggered: menu.download()
    }
    MenuEntry {
        objectName: "openEntry"
        text: "Open in Quorvella"
        symbol: "arrow.up.right.square"
        onTriggered: menu.openProofPage()
    }
}
