import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// A 16-point symbol that opens a pull-down menu of the caller's entries. The symbol is drawn in
// `tint` (the surroundings' foreground) and scaled to fit; the clickable area never grows past it.
Item {
    id: root

    // Name of the symbol, as Theme.icon() knows it.
    required property string icon
    // The caller's entries: MenuEntry, MenuSectionTitle, MenuSeparator, Repeater and the like.
    default property alias menuItems: menu.contentData
    property color tint: Theme.primaryText
    property alias toolTip: tip.text
    readonly property alias menu: menu
    readonly property alias button: button

    implicitWidth: 16
    implicitHeight: 16
    width: 16
    height: 16

    ToolButton {
        id: button
        objectName: "menuIconButton"
        anchors.fill: parent
        padding: 0
        display: AbstractButton.IconOnly
        focusPolicy: Qt.NoFocus
        icon.source: Theme.icon(root.icon)
        icon.width: 16
        icon.height: 16
        icon.color: root.enabled ? root.tint : Qt.darker(root.tint, 1.8)
        background: null
        hoverEnabled: true

        ToolTip {
            id: tip
            visible: button.hovered && text.length > 0
            delay: 600
        }

        onClicked: menu.opened ? menu.close() : menu.popup(button, 0, button.height + 4)
    }

    Menu {
        id: menu
    }
}
