import QtQuick

// A clickable text under a form's button.
Text {
    id: root

    property color primary: "#50aaff"

    signal clicked()

    color: root.primary
    font.pixelSize: 12

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
