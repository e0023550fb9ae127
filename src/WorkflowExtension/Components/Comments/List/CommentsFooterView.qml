pragma ComponentBehavior: Bound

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

    // Whether the filter entry with that name is in force.
    function isMarked(entries: var, name: string): bool {
        for (let i = 0; i < entries.length; ++i) {
            if (entries[i].name === name)
                return entries[i].marked
        }
        return false
    }

    color: Theme.backgroundDark
    implicitHeight: row.implicitHeight + 16

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 8

        Item {
            Layout.fillWidth: true
        }
        MenuIconButton {
            id: filterButton
            objectName: "filterButton"
            icon: "line.3.horizontal.decrease"
            toolTip: "Filter comments"
            // Not while comments load; the keys on it stay (a proof picked by the pointer).
            acting: !footer.panel.isLoading

            MenuSectionTitle {
                text: "FILTER BY"
            }
            // The filter entries go here, in the options' order (see Component.onCompleted).
            MenuSeparator {}
            MenuSectionTitle {
                id: orderTitle
                text: "ORDER BY"
            }
            MenuRepeater {
                menu: filterButton.menu
                after: orderTitle
                model: footer.panel.orderMenu.length
                delegate: MenuEntry {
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
        StateDot {
            objectName: "filterDot"
            parent: filterButton
            color: Theme.quorvellaGreen
            visible: footer.panel.showsFilterDot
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
            title: entry.name
            enabled: entry.enabled
            padding: 4
            background: Rectangle {
                implicitWidth: 220
                color: Theme.backgroundLight
                border.width: 1
                border.color: Theme.borderDark
                radius: 6
            }

            MenuSectionTitle {
                id: usersTitle
                text: "USERS"
            }
            // By count, as the order entries: a pick changes only the marks, so the entry it was
            // made on stays to close the menus. An entry past the end of a shorter list is on its
            // way out.
            MenuRepeater {
                menu: users
                after: usersTitle
                model: users.entry.users.length
                delegate: MenuEntry {
                    required property int index
                    readonly property var user: users.entry.users[index] ?? null
                    text: user?.text ?? ""
                    marked: user?.marked ?? false
                    onTriggered: if (user) footer.panel.pickFilterUser(users.entry.id, user.email)
                }
            }
        }
    }

    // The entry that stands for a sub-menu: its title and the sub-menu's check mark.
    Component {
        id: subMenuEntry
        MenuEntry {
            id: subMenuItem
            marked: footer.isMarked(footer.panel.filterMenu, subMenuItem.text)
        }
    }

    Component.onCompleted: {
        filterButton.menu.delegate = subMenuEntry
        const entries = footer.panel.filterMenu
        for (let i = 0; i < entries.length; ++i) {
            if (entries[i].kind === "users")
                filterButton.menu.insertMenu(1 + i, usersMenu.createObject(filterButton.menu, { position: i }))
            else
                filterButton.menu.insertItem(1 + i, optionEntry.createObject(footer, { position: i }))
        }
    }
}
