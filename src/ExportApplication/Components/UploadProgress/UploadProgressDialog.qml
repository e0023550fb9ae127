import QtQml
import QtQuick
import QtQuick.Controls
import Quorvella.Export

// The progress window's content: a fixed 480-wide frame, 50 per row plus 20; beyond three rows a
// scrolling list that brings the last row into view whenever the rows change after it is shown.
Item {
    id: dialog

    required property UploadProgressDialogModel model
    readonly property int padding: 10

    implicitWidth: 480
    implicitHeight: dialog.model.frameHeight

    Component.onCompleted: dialog.model.appear()

    UploadsView {
        visible: !dialog.model.scrolls
        anchors.centerIn: parent
        width: dialog.width - 2 * dialog.padding
        uploads: dialog.model
    }

    ScrollView {
        id: scroller

        // The list was already shown before the latest change; then it follows the last row.
        property bool shownBefore: false
        property bool following: false

        function scrollToEnd() {
            const flick = scroller.contentItem as Flickable
            if (flick)
                flick.contentY = Math.max(0, flick.contentHeight - flick.height)
        }

        visible: dialog.model.scrolls
        anchors.fill: parent
        anchors.margins: dialog.padding
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        contentWidth: availableWidth

        UploadsView {
            // The bar is drawn over the content: the rows end 4 before it.
            width: scroller.availableWidth - scroller.ScrollBar.vertical.width - 4
            uploads: dialog.model
        }

        readonly property int revision: dialog.model.revision
        onRevisionChanged: {
            if (scroller.shownBefore) {
                scroller.following = true
                scroller.scrollToEnd()
            }
            scroller.shownBefore = dialog.model.scrolls
        }

        // The rows' layout settles after the change: keep following it.
        Connections {
            target: scroller.contentItem as Flickable
            function onContentHeightChanged() {
                if (scroller.following)
                    scroller.scrollToEnd()
            }
        }
    }
}
