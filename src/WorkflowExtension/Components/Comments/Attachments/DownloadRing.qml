import QtQuick
import Quorvella.Extension

// A circular progress indicator tinted green: `value` out of 100, turning as a partial arc while
// the value is unknown (undefined).
Item {
    id: ring

    property var value
    readonly property bool determinate: value !== undefined && value !== null

    implicitWidth: 16
    implicitHeight: 16

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = Math.min(width, height) / 2 - 1.5
            ctx.lineWidth = 3
            ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.2)
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.strokeStyle = Theme.quorvellaGreen
            ctx.beginPath()
            const sweep = ring.determinate ? 2 * Math.PI * Math.max(0, Math.min(100, ring.value)) / 100 : Math.PI / 2
            ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + sweep)
            ctx.stroke()
        }
    }
    onValueChanged: canvas.requestPaint()

    RotationAnimator on rotation {
        running: !ring.determinate && ring.visible
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
    }
}
