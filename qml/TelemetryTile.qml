import QtQuick

// A small glass tile of the boost control card: a value over its label.
GlassCard {
    id: root

    property string label: ""
    property string value: ""
    property color tone: "#50aaff"
    property int valuePixelSize: 12
    property color ink3: "#75e6eefa"

    width: 72
    height: 54
    radius: 11
    darkSurface: "#d0070c18"

    Text {
        objectName: "value"
        x: 2
        y: 9
        width: root.width - 4
        text: root.value
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        // The widest rates ("↑ 1024 K/s") take a smaller size rather than
        // lose their unit to the elision; drawn at the bottom of the full
        // size's line, they keep its baseline.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 9
        verticalAlignment: Text.AlignBottom
        elide: Text.ElideRight
        color: root.tone
        font.pixelSize: root.valuePixelSize
        font.weight: 590
    }

    Text {
        objectName: "label"
        y: 33
        width: root.width
        text: root.label
        horizontalAlignment: Text.AlignHCenter
        color: root.ink3
        font.pixelSize: 9
    }
}
