import QtQuick

// One feature chip of the home hero: an icon and a short text. No input.
Rectangle {
    id: root

    property string text: ""
    property string icon: ""
    property bool lightMode: false
    property color ink2: "#b3e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"

    width: 150
    height: 36
    radius: 18
    color: lightMode ? "#38ffffff" : "#12e6eefa"
    border.width: 1
    border.color: ink4

    Row {
        anchors.centerIn: parent
        spacing: 7

        Icon {
            width: 14
            height: 14
            name: root.icon
            color: root.primary
            strokeWidth: 1.8
        }

        Text {
            text: root.text
            color: root.ink2
            font.pixelSize: 12
        }
    }
}
