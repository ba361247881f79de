import QtQuick

// One half of the login form's mode switch.
Rectangle {
    id: root

    property string label: ""
    property bool selected: false
    property bool lightMode: false
    property color ink2: "#b3e6eefa"

    signal clicked()

    radius: 9
    color: selected ? (lightMode ? "#f4ffffff" : "#d8070c18") : "transparent"

    Text {
        anchors.centerIn: parent
        text: root.label
        color: root.ink2
        font.pixelSize: 13
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }
}
