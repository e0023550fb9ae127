import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvella.Extension

// A download's percentage and bar, fed by the process's "progress" notifications. No screen of the
// panel shows it.
Item {
    id: root

    required property Environment environment
    property alias progress: dialogModel.progress
    readonly property DownloadProgressDialogModel model: DownloadProgressDialogModel {
        id: dialogModel
        environment: root.environment
    }

    width: 480
    height: 100
    Component.onCompleted: dialogModel.appear()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: "Downloading..."
                color: Theme.primaryText
            }
            Item {
                Layout.fillWidth: true
            }
            Label {
                objectName: "percentText"
                text: dialogModel.percentText
                color: Theme.primaryText
            }
        }
        ProgressBar {
            objectName: "progressBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 20
            from: 0
            to: 100
            value: dialogModel.progress
        }
    }
}
