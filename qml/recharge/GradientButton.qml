import QtQuick

// The filled call-to-action button of the purchase dialogs. While not active it is dimmed
// and ignores clicks.
Rectangle {
    id: root

    property alias text: label.text
    property color topColor: "#50aaff"
    property color bottomColor: "#ff8c50"
    property alias fontSize: label.font.pixelSize
    property alias textColor: label.color
    property bool active: true

    signal clicked()

    opacity: active ? 1 : 0.45
    gradient: Gradient {
        GradientStop { position: 0; color: root.topColor }
        GradientStop { position: 1; color: root.bottomColor }
    }

    Text {
        id: label
        anchors.centerIn: parent
        color: "white"
        font.pixelSize: 13
        font.weight: 590
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.active
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
