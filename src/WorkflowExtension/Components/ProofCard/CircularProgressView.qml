import QtQuick
import Quorvella.Extension

// A progress ring: a faint green track, the green arc from 12 o'clock clockwise (`progress`, 0 to 1,
// drawn at most whole) and, when given, a white symbol in the middle. Takes the size it is given.
Item {
    id: root

    property real progress: 0
    property string systemImage: ""
    readonly property real drawnProgress: Math.max(0, Math.min(root.progress, 1))
    // The arc as drawn, which follows `drawnProgress` linearly.
    property real arc: drawnProgress
    readonly property int lineWidth: 8

    Behavior on arc {
        NumberAnimation {
            duration: 200
            easing.type: Easing.Linear
        }
    }
    onArcChanged: canvas.requestPaint()

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const context = getContext("2d")
            context.reset()
            const radius = (Math.min(width, height) - root.lineWidth) / 2
            const x = width / 2, y = height / 2
            context.lineWidth = root.lineWidth
            context.beginPath()
            context.strokeStyle = Qt.rgba(Theme.quorvellaGreen.r, Theme.quorvellaGreen.g, Theme.quorvellaGreen.b, 0.1)
            context.arc(x, y, radius, 0, 2 * Math.PI)
            context.stroke()
            if (root.arc > 0) {
                context.beginPath()
                context.strokeStyle = Theme.quorvellaGreen
                context.lineCap = "round"
                context.lineJoin = "round"
                context.arc(x, y, radius, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * root.arc)
                context.stroke()
            }
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
    }

    Image {
        objectName: "ringSymbol"
        anchors.centerIn: parent
        visible: root.systemImage.length > 0
        width: 20
        height: 20
        source: root.systemImage.length > 0 ? Theme.icon(root.systemImage) : ""
        sourceSize.width: 40
        sourceSize.height: 40
    }
}
