import QtQuick
import QtQuick.Controls

// Menu entries made from a model, placed in `menu` right after the entry `after` (or first, without
// one) and kept in step with the model. Declare it inside a MenuIconButton next to its fixed entries.
Instantiator {
    id: group

    required property Menu menu
    // The fixed entry the group follows; none: the group opens the menu.
    property Item after: null

    function placeOf(item) {
        for (let i = 0; i < group.menu.count; ++i)
            if (group.menu.itemAt(i) === item)
                return i
        return -1
    }

    onObjectAdded: (index, object) => group.menu.insertItem(
                       (group.after ? group.placeOf(group.after) + 1 : 0) + index, object)
    onObjectRemoved: (index, object) => group.menu.removeItem(object)
}
