import QtQuick
import QtQuick.Controls

// Menu entries made from a model, placed in `menu` from entry number `at` on and kept in step with
// the model. Declare it inside a MenuIconButton after the fixed entries that come before it.
Instantiator {
    id: group

    required property Menu menu
    // Where the first entry goes among the menu's entries.
    property int at: 0

    onObjectAdded: (index, object) => group.menu.insertItem(group.at + index, object)
    onObjectRemoved: (index, object) => group.menu.removeItem(object)
}
