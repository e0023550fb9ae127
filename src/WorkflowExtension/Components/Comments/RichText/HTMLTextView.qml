import QtQuick
import Quorvella.Extension

// A comment's or reply's text: the rewritten HTML as selectable rich text, or the plain text when
// there is no HTML. The model writes either into the edit's document, so the edit never parses
// service markup itself (its own parser reads the files the markup names). A click on the text
// (not on a link, not a drag) is passed on as `tapped`, so the card under it still gets its tap.
Item {
    id: view

    required property Environment environment
    required property string htmlText
    required property string text
    signal tapped()

    implicitHeight: edit.implicitHeight + 4

    HTMLTextViewModel {
        id: model
        environment: view.environment
        htmlText: view.htmlText
        text: view.text
        textDocument: edit.textDocument
    }

    TextEdit {
        id: edit
        objectName: "commentText"
        y: 4
        width: view.width
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        // Fixed: a change of format would make the edit parse its text again by itself.
        textFormat: TextEdit.PlainText
        font.family: Theme.font.body.family
        font.pixelSize: Theme.font.body.pixelSize
        font.weight: model.showsRichText ? Font.Normal : Font.Light
        color: Theme.primaryText
        selectionColor: Theme.quorvellaGreen
        onLinkActivated: (link) => model.openLink(link)

        // Inside the edit, so a click on the text is seen without taking selection from it.
        ClickHandler {
            onClicked: (position) => {
                if (edit.linkAt(position.x, position.y) === "")
                    view.tapped()
            }
        }
        HoverHandler {
            cursorShape: edit.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor
        }
    }
}
