import QtQuick

// One of the title bar's window controls ("min", "max" or "close"): an icon
// over a hover layer that fades in. The close layer is red and keeps the
// frame's rounding only at its top right corner.
Item {
    id: windowControlButton
    objectName: "windowControlButton"

    property string kind: "min"
    property bool lightMode: false
    property real frameRadius: 14
    property color ink2: "#b3e6eefa"
    property bool hovered: false
    readonly property bool closing: kind === "close"

    signal clicked()

    width: 46

    Rectangle {
        id: controlHoverLayer
        objectName: "controlHoverLayer"
        anchors.fill: parent
        radius: windowControlButton.closing ? windowControlButton.frameRadius : 0
        color: windowControlButton.closing ? (controlMouse.pressed ? "#bd1020" : "#e81123")
                                           : (windowControlButton.lightMode ? "#18182338" : "#18ffffff")
        opacity: windowControlButton.hovered ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }

        // Square every corner of the close layer but the top right one.
        Rectangle {
            objectName: "cornerPatchLeft"
            visible: windowControlButton.closing
            x: 0
            y: 0
            width: windowControlButton.frameRadius
            height: parent.height
            color: controlHoverLayer.color
        }

        Rectangle {
            objectName: "cornerPatchBottom"
            visible: windowControlButton.closing
            x: 0
            y: windowControlButton.frameRadius
            width: parent.width
            height: parent.height - windowControlButton.frameRadius
            color: controlHoverLayer.color
        }
    }

    Icon {
        objectName: "controlIcon"
        anchors.centerIn: parent
        width: 12
        height: 12
        name: windowControlButton.kind
        strokeWidth: 1.3
        color: windowControlButton.hovered && windowControlButton.closing ? "white" : windowControlButton.ink2
        Behavior on color { ColorAnimation { duration: 120 } }
    }

    MouseArea {
        id: controlMouse
        objectName: "controlMouse"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onContainsMouseChanged: windowControlButton.hovered = containsMouse
        onClicked: windowControlButton.clicked()
    }
}
