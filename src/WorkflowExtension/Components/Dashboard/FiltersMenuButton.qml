pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvella.Extension

// The dashboard's status filter and order menu. Entries that can be in force carry a check mark,
// white while in force and clear otherwise; the picks go to the view-model.
MenuIconButton {
    id: button

    required property FiltersMenuViewModel viewModel

    icon: "line.3.horizontal.decrease"

    MenuSectionTitle {
        id: statusTitle
        text: "STATUS"
    }
    MenuRepeater {
        menu: button.menu
        after: statusTitle
        model: button.viewModel.statusNames
        delegate: MenuEntry {
            required property int index
            required property string modelData
            objectName: "status " + modelData
            text: modelData
            marked: button.viewModel.checkedStatus === index
            onTriggered: button.viewModel.pickStatus(index)
        }
    }
    MenuSeparator {}
    MenuSectionTitle {
        id: orderTitle
        text: "ORDER BY"
    }
    MenuRepeater {
        menu: button.menu
        after: orderTitle
        model: button.viewModel.orderNames
        delegate: MenuEntry {
            required property int index
            required property string modelData
            objectName: "order " + modelData
            text: modelData
            marked: button.viewModel.checkedOrder === index
            onTriggered: button.viewModel.pickOrder(index)
        }
    }
    MenuSeparator {}
    MenuEntry {
        objectName: "reverseOrder"
        text: "Reverse order"
        marked: button.viewModel.reverseChecked
        onTriggered: button.viewModel.toggleReverseOrder()
    }
    MenuSeparator {}
    MenuEntry {
        objectName: "resetOrder"
        text: "Reset order"
        symbol: "xmark"
        onTriggered: button.viewModel.resetOrder()
    }
    MenuEntry {
        objectName: "clearFilters"
        text: "Clear filters"
        symbol: "xmark"
        onTriggered: button.viewModel.clearFilters()
    }
}
