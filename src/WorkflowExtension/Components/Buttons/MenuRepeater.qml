import QtQuick
import QtQuick.Controls

// Menu entries made from a model, placed right after `after` (or at the top). Use it instead of a
// Repeater inside a MenuIconButton: Qt 6.4's Menu leaves a listener on a Repeater among its entries
// and the Repeater, destroyed after the menu, calls it on freed memory. The entries made here join the
// menu as its own items, which the menu lets go of cleanly.
Instantiator {
    id: repeater

    required property Menu menu
    property Item after: null

    function indexOf(item) {
        for (let i = 0; i < menu.count; ++i) {
            if (menu.itemAt(i) === item)
                return i
        }
        return -1
    }

    onObjectAdded: (index, object) => {
        if (menu)
            menu.insertItem((after ? indexOf(after) + 1 : 0) + index, object)
    }
    onObjectRemoved: (index, object) => {
        const at = menu ? indexOf(object) : -1
        if (at >= 0)
            menu.takeItem(at)
    }
}
