import QtQuick
import QtQuick.Controls
import Quorvella.Export

// The progress window's content: a fixed 480-wide frame, 50 per row plus 20; beyond three rows a
// scrolling list that keeps the last row in view whenever the rows change.
Item {
    id: dialog

    required property UploadProgressDialogModel model

    implicitWidth: 480
    implicitHeight: dialog.model.frameHeight

    Component.onCompleted: dialog.model.appear()

    Component {
        id: plain

        UploadsView {
            width: dialog.width - 2 * padding.value
            uploads: dialog.model
        }
    }

    Component {
        id: scrolling

        ScrollView {
            id: scroller

            width: dialog.width - 2 * padding.value
            height: dialog.height - 2 * padding.value
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            contentWidth: availableWidth

            UploadsView {
                width: scroller.availableWidth - 4
                uploads: dialog.model
            }

            function scrollToEnd() {
                const flick = scroller.contentItem
                flick.contentY = Math.max(0, flick.contentHeight - flick.height)
            }

            Connections {
                target: dialog.model
                function onRowsChanged() { Qt.callLater(scroller.scrollToEnd) }
            }
        }
    }

    QtObject {
        id: padding
        readonly property int value: 10
    }

    Loader {
        anchors.centerIn: parent
        sourceComponent: dialog.model.scrolls ? scrolling : plain
    }
}
