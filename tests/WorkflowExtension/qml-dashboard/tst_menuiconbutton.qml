import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import Quorvella.Extension

// The menu icon button: a 16-point symbol in its surroundings' colour that opens the caller's menu.
TestCase {
    id: test
    name: "MenuIconButton"
    when: windowShown
    visible: true
    width: 600
    height: 400

    Component {
        id: row
        RowLayout {
            property string picked: ""
            readonly property alias button: button
            width: 500
            MenuIconButton {
                id: button
                icon: "line.3.horizontal.decrease"
                tint: "#ff8800"
                Layout.fillWidth: true // a wide row must not widen it
                MenuEntry { objectName: "first"; text: "First"; symbol: ""; onTriggered: button.parent.picked = "first" }
                MenuEntry { objectName: "second"; text: "Second"; marked: false; onTriggered: button.parent.picked = "second" }
            }
            Item { Layout.fillWidth: true }
        }
    }

    function test_sizeAndTint() {
        const r = createTemporaryObject(row, test)
        verify(r !== null)
        compare(r.button.width, 16)
        compare(r.button.height, 16)
        compare(r.button.button.width, 16)
        compare(r.button.button.icon.width, 16)
        compare(r.button.button.icon.color, Qt.color("#ff8800"))
        compare(String(r.button.button.icon.source).endsWith("icons/line.3.horizontal.decrease.svg"), true)
        r.button.enabled = false
        verify(!Qt.colorEqual(r.button.button.icon.color, "#ff8800"))
    }

    function test_clickOpensThePickRunsAndCloses() {
        const r = createTemporaryObject(row, test)
        mouseClick(r.button)
        tryCompare(r.button.menu, "opened", true)
        compare(r.button.menu.count, 2)
        const second = r.button.menu.itemAt(1)
        compare(second.text, "Second")
        compare(findChild(second, "symbol").opacity, 0) // not in force: the mark is clear
        compare(findChild(r.button.menu.itemAt(0), "symbol").visible, false)
        mouseClick(second)
        compare(r.picked, "second")
        tryCompare(r.button.menu, "visible", false)
    }

    function ringOf(item) {
        for (let i = 0; i < item.children.length; ++i)
            if (item.children[i].objectName === "focusRing")
                return item.children[i]
        return null
    }

    // From the keyboard: Tab reaches the button with its ring, Space or Return opens the menu, the
    // arrows and Return pick; Escape closes the menu; either way the focus comes back to the button.
    function test_keyboard_data() {
        return [{ tag: "Space", key: Qt.Key_Space }, { tag: "Return", key: Qt.Key_Return }]
    }
    function test_keyboard(data) {
        const r = createTemporaryObject(row, test)
        const button = r.button.button
        verify(!ringOf(button).visible)
        test.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(button.activeFocus)
        verify(ringOf(button).visible)

        keyClick(data.key)
        tryCompare(r.button.menu, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(r.button.menu, "visible", false)
        compare(r.picked, "")
        verify(button.activeFocus)
        verify(ringOf(button).visible)

        keyClick(data.key)
        tryCompare(r.button.menu, "opened", true)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        compare(r.picked, "second")
        tryCompare(r.button.menu, "visible", false)
        verify(button.activeFocus)
    }

    // Opened with the pointer, the menu hands the focus to the button too: closed with Escape, the
    // button shows its ring and the keys go on from it; a pick with the pointer leaves no ring.
    function test_pointerOpened() {
        const r = createTemporaryObject(row, test)
        const button = r.button.button
        test.forceActiveFocus()
        mouseClick(button)
        tryCompare(r.button.menu, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(r.button.menu, "visible", false)
        verify(button.activeFocus)
        verify(ringOf(button).visible)
        keyClick(Qt.Key_Space)
        tryCompare(r.button.menu, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(r.button.menu, "visible", false)

        test.forceActiveFocus()
        mouseClick(button)
        tryCompare(r.button.menu, "opened", true)
        mouseClick(r.button.menu.itemAt(1))
        compare(r.picked, "second")
        tryCompare(r.button.menu, "visible", false)
        verify(button.activeFocus)
        verify(!ringOf(button).visible)
    }

    Component {
        id: repeated
        MenuIconButton {
            id: button
            property var names: ["B", "C"]
            icon: "line.3.horizontal.decrease"
            MenuSectionTitle { id: title; text: "TITLE" }
            MenuRepeater {
                menu: button.menu
                after: title
                model: button.names
                delegate: MenuEntry {
                    required property string modelData
                    text: modelData
                }
            }
            MenuEntry { text: "Last" }
        }
    }

    function texts(menu) {
        let all = []
        for (let i = 0; i < menu.count; ++i)
            all.push(menu.itemAt(i).text)
        return all.join(",")
    }

    // Repeated entries stand after their anchor and follow their model; the menu holds them as its
    // own items, so destroying the button (done by createTemporaryObject) touches nothing freed.
    function test_repeatedEntriesFollowTheirAnchorAndModel() {
        const button = createTemporaryObject(repeated, test)
        compare(texts(button.menu), "TITLE,B,C,Last")
        button.names = ["X", "Y", "Z"]
        compare(texts(button.menu), "TITLE,X,Y,Z,Last")
        button.names = []
        compare(texts(button.menu), "TITLE,Last")
    }
}
