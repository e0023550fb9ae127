import QtQuick
import QtQuick.Controls
import Quorvella.Extension
import Quorvella.Platform

// One upload in progress: a circular progress ring laid out in 16 x 16 points and drawn at half
// that size, tinted green, with the upload's percentage as its tooltip.
Item {
    id: root

    // Percent done, 0 to 100.
    required property double progress
    // "Upload progress 42%".
    required property string tooltip

    implicitWidth: 16
    implicitHeight: 16

    Canvas {
        id: ring
        anchors.fill: parent
        scale: 0.5
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = width / 2 - 1.5
            ctx.lineWidth = 3
            ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.2)
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.strokeStyle = Theme.quorvellaGreen
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * root.progress / 100)
            ctx.stroke()
        }
    }
    onProgressChanged: ring.requestPaint()

    HoverHandler {
        id: hover
    }
    PlainToolTip.visible: hover.hovered
    PlainToolTip.text: root.tooltip
    PlainToolTip.delay: 600
}
