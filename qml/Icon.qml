import QtQuick
import "IconShapes.js" as IconShapes

// One of the named line icons, drawn on a 24 x 24 grid scaled to the item.
// An unknown or empty name draws nothing.
Canvas {
    id: root

    property string name: ""
    property color color: "#e6eefa"
    property real strokeWidth: 1.7

    antialiasing: true

    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onStrokeWidthChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    // Strokes the open polyline through points ([x, y] pairs, grid units).
    function line(ctx, points) {
        IconShapes.line(ctx, points)
    }

    onPaint: {
        var ctx = getContext("2d")
        ctx.reset()
        ctx.clearRect(0, 0, width, height)
        if (!IconShapes.shapes.hasOwnProperty(name) || width <= 0 || height <= 0)
            return
        ctx.scale(width / 24, height / 24)
        ctx.strokeStyle = color
        ctx.fillStyle = color
        ctx.lineWidth = strokeWidth
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        IconShapes.draw(ctx, name)
    }
}
