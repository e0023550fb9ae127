import QtQuick
import QtQuick.Controls

// The one tooltip of a window, which PlainToolTip moves from item to item. The style's own (and the
// attached ToolTip) detects markup, so a name, an e-mail or a file name that looks like HTML would
// render as rich text and read the files its images name: this one shows its text as it is.
ToolTip {
    id: tip

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}
