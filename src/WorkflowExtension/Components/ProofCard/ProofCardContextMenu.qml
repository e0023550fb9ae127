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
    // What had the keys' focus when the menu opened. The menu takes the focus while open and
    // leaves it nowhere when it closes, so it is handed back unless the user put it elsewhere.
    property Item focusBefore: null

    onClosed: {
        const before = focusBefore
        focusBefore = null
        if (!before || !before.Window.window)
            return
        const holder = before.Window.activeFocusItem
        if (!holder || holder === before.Window.contentItem)
            before.forceActiveFocus(Qt.PopupFocusReason)
    }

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
