import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension
import Quorvella.Platform

// A 16-point symbol that opens a pull-down menu of the caller's entries. The symbol is drawn in
// `tint` (the surroundings' foreground) and scaled to fit; the clickable area never grows past it.
// Tab reaches it and Space or Return opens the menu; Escape closes the menu and gives the focus back,
// however the menu was opened.
Item {
    id: root

    // Name of the symbol, as Theme.icon() knows it.
    required property string icon
    // The caller's entries: MenuEntry, MenuSectionTitle, MenuSeparator, and MenuRepeaters of them
    // (never a Repeater: see MenuRepeater).
    default property alias menuItems: menu.contentData
    property color tint: Theme.primaryText
    // False: drawn as disabled and opening nothing, but still a place for the keys. A button that
    // may not act for a while under the keys (the comments loading) keeps them, with its ring:
    // disabled, it would drop them to the window.
    property bool acting: true
    property string toolTip
    readonly property alias menu: menu
    readonly property alias button: button
    readonly property bool menuOpen: menu.opened

    function openMenu() {
        if (!root.acting)
            return
        menu.byKeys = button.activeFocus
        menu.popup(button, 0, button.height + 4)
    }
    function closeMenu() { menu.close() }

    implicitWidth: 16
    implicitHeight: 16
    width: 16
    height: 16
    Layout.maximumWidth: 16
    Layout.maximumHeight: 16

    ToolButton {
        id: button
        objectName: "menuIconButton"
        anchors.fill: parent
        padding: 0
        display: AbstractButton.IconOnly
        focusPolicy: Qt.TabFocus
        icon.source: Theme.icon(root.icon)
        icon.width: 16
        icon.height: 16
        icon.color: root.enabled && root.acting ? root.tint : Qt.darker(root.tint, 1.8)
        background: null
        hoverEnabled: true

        PlainToolTip.visible: button.hovered && root.toolTip.length > 0
        PlainToolTip.text: root.toolTip
        PlainToolTip.delay: 600

        onClicked: menu.opened ? root.closeMenu() : root.openMenu()
        Keys.onReturnPressed: button.clicked()
        Keys.onEnterPressed: button.clicked()

        FocusRing {}
    }

    onActingChanged: if (!acting) menu.close()

    Menu {
        id: menu
        // Whether the keys drove the menu: opened it, or pressed anything in it (Escape included).
        property bool byKeys: false
        // The menu takes the focus while open, and leaves it nowhere when it closes: the button takes
        // it back unless the user put it elsewhere, showing its ring when the keys drove the menu.
        onClosed: {
            const holder = button.Window.activeFocusItem
            if (holder && holder !== button.Window.contentItem)
                return
            button.forceActiveFocus(byKeys ? Qt.TabFocusReason : Qt.MouseFocusReason)
        }
        padding: 4
        // The style's list, holding the menu's focus so that it sees every key pressed in the menu.
        contentItem: ListView {
            focus: true
            implicitHeight: contentHeight
            model: menu.contentModel
            interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding > Window.window.height
                                       : false
            clip: true
            currentIndex: menu.currentIndex
            ScrollIndicator.vertical: ScrollIndicator {}
            Keys.onShortcutOverride: (event) => {
                menu.byKeys = true
                event.accepted = false // the key still does what it does in a menu
            }
        }
        // As wide as its widest entry: the default takes no account of the entries' own widths.
        width: {
            let widest = 200
            for (let i = 0; i < count; ++i) {
                const item = itemAt(i)
                if (item)
                    widest = Math.max(widest, item.implicitWidth)
            }
            return widest + leftPadding + rightPadding
        }
        background: Rectangle {
            implicitWidth: 200
            color: Theme.backgroundLight
            border.width: 1
            border.color: Theme.borderDark
            radius: 6
        }
    }
}
