import QtQuick
import Vessin

// The 34 × 34 close square in the top right corner of the purchase dialogs.
Rectangle {
    id: root

    property color iconColor: "#75e6eefa"
    property color hoverColor: "transparent"
    readonly property alias hovered: closeArea.containsMouse
    property alias cursorShape: closeArea.cursorShape

    signal clicked()

    width: 34
    height: 34
    radius: 11
    color: hovered ? hoverColor : "transparent"

    Icon {
        anchors.centerIn: parent
        width: 15
        height: 15
        name: "close"
        color: root.iconColor
        strokeWidth: 2
    }

    MouseArea {
        id: closeArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
