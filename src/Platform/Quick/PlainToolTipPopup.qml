import QtQuick
import QtQuick.Controls

// The one tooltip of a window, which PlainToolTip moves from item to item. The style's own (and the
// attached ToolTip) detects markup, so a name, an e-mail or a file name that looks like HTML would
// render as rich text and read the files its images name: this one shows its text as it is. However
// long the text, the tooltip keeps to a corner of the window: wrapped at `maximumWidth`, cut with an
// ellipsis after `maximumLineCount` lines (what any real name needs, and more).
ToolTip {
    id: tip

    readonly property int maximumWidth: 420
    readonly property int maximumLineCount: 10

    x: parent ? (parent.width - width) / 2 : 0
    y: -height - 3
    width: Math.min(implicitWidth, maximumWidth)

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        wrapMode: Text.Wrap
        maximumLineCount: tip.maximumLineCount
        elide: Text.ElideRight
        color: tip.palette.toolTipText
    }
}
