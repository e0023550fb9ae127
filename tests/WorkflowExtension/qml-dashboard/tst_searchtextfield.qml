import QtQuick
import QtTest
import Quorvella.Extension

// The search field keeps its owner's text: every edit writes the whole new text at once, and the
// owner's own changes reach the field.
TestCase {
    id: test
    name: "SearchTextField"
    when: windowShown
    visible: true
    width: 400
    height: 100

    Component {
        id: owner
        Item {
            property string text: ""
            property var edits: []
            property int escapesPassedOn: 0
            Keys.onEscapePressed: escapesPassedOn++
            readonly property alias field: field
            width: 300
            height: 40
            SearchTextField {
                id: field
                width: 300
                placeholder: "Search proof..."
                text: parent.text
                onTextEdited: { parent.text = text; parent.edits.push(text) }
            }
        }
    }

    function makeOwner() {
        const o = createTemporaryObject(owner, test)
        verify(o !== null)
        return o
    }

    function test_typingWritesEachText() {
        const o = makeOwner()
        compare(o.field.placeholderText, "Search proof...")
        mouseClick(o.field)
        verify(o.field.activeFocus)
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_B)
        keyClick(Qt.Key_C)
        compare(o.edits, ["a", "ab", "abc"])
        compare(o.text, "abc")
        // select all and delete
        keySequence(StandardKey.SelectAll)
        keyClick(Qt.Key_Delete)
        compare(o.text, "")
        compare(o.edits[o.edits.length - 1], "")
        // the placeholder is shown, never written
        compare(o.field.text, "")
        verify(o.edits.indexOf("Search proof...") < 0)
    }

    function test_clearButton() {
        const o = makeOwner()
        mouseClick(o.field)
        keyClick(Qt.Key_X)
        const clear = findChild(o.field, "clearButton")
        verify(clear.visible)
        mouseClick(clear)
        compare(o.text, "")
        compare(o.edits, ["x", ""])
        verify(!clear.visible)
        verify(o.field.activeFocus) // typing goes on in the field
        keyClick(Qt.Key_Y)
        compare(o.text, "y")
    }

    function test_ownerChangesReachTheField() {
        const o = makeOwner()
        o.text = "from the owner"
        compare(o.field.text, "from the owner")
        o.text = ""
        compare(o.field.text, "")
        compare(o.edits, [])
        // also after the user has typed
        mouseClick(o.field)
        keyClick(Qt.Key_A)
        o.text = "reset"
        compare(o.field.text, "reset")
    }

    // The placeholder is taken once, when the field is made.
    function test_placeholderTakenOnce() {
        const o = makeOwner()
        o.field.placeholder = "Search comment..."
        compare(o.field.placeholderText, "Search proof...")
    }

    // Escape clears the text as an edit; in an empty field it goes on to the views around.
    function test_escapeClears() {
        const o = makeOwner()
        mouseClick(o.field)
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_B)
        keyClick(Qt.Key_Escape)
        compare(o.text, "")
        compare(o.edits, ["a", "ab", ""])
        verify(o.field.activeFocus)
        compare(o.escapesPassedOn, 0)
        keyClick(Qt.Key_Escape)
        compare(o.edits, ["a", "ab", ""])
        compare(o.escapesPassedOn, 1)
    }
}
