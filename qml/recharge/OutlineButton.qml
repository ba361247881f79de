import QtQuick

// A transparent, outlined button with a centred label, as the purchase dialogs draw them.
Rectangle {
    id: root

    property alias text: label.text
    property alias textColor: label.color
    property alias fontSize: label.font.pixelSize
    property alias clickable: clickArea.enabled

    signal clicked()

    color: "transparent"
    border.width: 1

    Text {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
    }

    MouseArea {
        id: clickArea
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
