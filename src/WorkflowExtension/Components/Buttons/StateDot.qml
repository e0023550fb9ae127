import QtQuick

// The mark of a state worth noticing on a 16-point icon button: a filled 8-point circle over the
// button's leading edge, 12 points right and 8 points up. Place it as a child of the button.
Rectangle {
    width: 8
    height: 8
    radius: 4
    x: 12
    y: (parent ? (parent.height - height) / 2 : 4) - 8
    z: 1
}
