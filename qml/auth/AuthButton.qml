import QtQuick

// The main button of a sign-in form: never disabled, it reports every click.
Rectangle {
    id: root

    property string label: ""
    property color primary: "#50aaff"
    property color accent: "#ff8c50"

    signal clicked()

    height: 48
    radius: 14
    gradient: Gradient {
        GradientStop { position: 0; color: root.primary }
        GradientStop { position: 1; color: root.accent }
    }

    Text {
        anchors.centerIn: parent
        text: root.label
        color: "white"
        font.pixelSize: 15
        font.weight: 600
        font.letterSpacing: 2
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
