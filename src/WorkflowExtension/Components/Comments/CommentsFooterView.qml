import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// The panel's bottom row: the menu that picks filter options, users and the order, with the
// green dot while anything but the defaults is in force.
Rectangle {
    id: footer
    required property CommentsPanelViewModel panel
    readonly property alias menu: filterButton.menu

    color: Theme.backgroundDark
    implicitHeight: row.implicitHeight + 16

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 8

        Item {
            Layout.fillWidth: true
        }
        Item {
            implicitWidth: filterButton.implicitWidth
            implicitHeight: filterButton.implicitHeight

        MenuIconButton {
            id: filterButton
            objectName: "filterButton"
            icon: "line.3.horizontal.decrease"
            toolTip: "Filter comments"
            enabled: !footer.panel.isLoading

            MenuSectionTitle {
                text: "FILTER BY"
            }
            // The filter entries go here, in the options' order (see Component.onCompleted).
            MenuSeparator {}
            MenuSectionTitle {
                text: "ORDER BY"
            }
            Repeater {
                model: footer.panel.orderMenu.length
                MenuEntry {
                    required property int index
                    readonly property var entry: footer.panel.orderMenu[index]
                    text: entry.name
                    marked: entry.marked
                    onTriggered: footer.panel.pickOrder(entry.id)
                }
            }
            MenuSeparator {}
            MenuEntry {
                text: "Reverse order"
                marked: footer.panel.reverseOrder
                onTriggered: footer.panel.toggleReverseOrder()
            }
            MenuSeparator {}
            MenuEntry {
                text: "Reset order"
                symbol: "xmark"
                onTriggered: footer.panel.resetOrder()
            }
            MenuEntry {
                text: "Clear filters"
                symbol: "xmark"
                onTriggered: footer.panel.clearFilters()
            }
        }

        Rectangle {
            objectName: "filterDot"
            visible: footer.panel.showsFilterDot
            x: 12
            y: (filterButton.height - height) / 2 - 8
            width: 8
            height: 8
            radius: 4
            color: Theme.quorvellaGreen
        }
        }
    }

    // An option without sub-menu: flips it.
    Component {
        id: optionEntry
        MenuEntry {
            property int position
            readonly property var entry: footer.panel.filterMenu[position]
            text: entry.name
            marked: entry.marked
            enabled: entry.enabled
            onTriggered: footer.panel.toggleFilterOption(entry.id)
        }
    }

    // Mentions and Commented by: a sub-menu of users, disabled while there are none.
    Component {
        id: usersMenu
        Menu {
            id: users
            property int position
            readonly property var entry: footer.panel.filterMenu[position]
            readonly property bool marked: entry.marked
            title: entry.name
            enabled: entry.enabled

            MenuSectionTitle {
                text: "USERS"
            }
            Repeater {
                model: users.entry.users
                MenuEntry {
                    required property var modelData
                    text: modelData.email
                    marked: modelData.marked
                    onTriggered: footer.panel.pickFilterUser(users.entry.id, modelData.email)
                }
            }
        }
    }

    // The entry that stands for a sub-menu: its title and the sub-menu's check mark.
    Component {
        id: subMenuEntry
        MenuEntry {
            marked: subMenu !== null && subMenu.marked === true
        }
    }

    Component.onCompleted: {
        filterButton.menu.delegate = subMenuEntry
        const entries = footer.panel.filterMenu
        for (let i = 0; i < entries.length; ++i) {
            if (entries[i].kind === "users")
                filterButton.menu.insertMenu(1 + i, usersMenu.createObject(filterButton.menu, {position: i}))
            else
                filterButton.menu.insertItem(1 + i, optionEntry.createObject(filterButton.menu, {position: i}))
        }
    }
}
