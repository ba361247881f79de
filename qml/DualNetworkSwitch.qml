import QtQuick

// The dual-network switch of the home control row: its label and a track
// whose knob slides between the off and the on place. It only draws.
Item {
    id: root

    property bool checked: false
    property bool dimmed: false
    property bool lightMode: false
    property color ink2: "#b3e6eefa"
    property color ink4: "#42e6eefa"
    property color neon: "#3dffa8"

    width: label.implicitWidth + 46
    height: 21
    opacity: dimmed ? 0.55 : 1

    Row {
        anchors.fill: parent
        spacing: 8

        Text {
            id: label
            objectName: "dualNetworkLabel"
            y: (21 - implicitHeight) / 2
            text: "双网防丢包"
            color: root.ink2
            font.pixelSize: 12
        }

        Rectangle {
            id: track
            objectName: "dualNetworkTrack"
            width: 38
            height: 21
            radius: 11
            color: root.checked ? root.neon : (root.lightMode ? "#36ffffff" : "#20e6eefa")
            border.width: 1
            border.color: root.checked ? "transparent" : root.ink4

            Rectangle {
                objectName: "dualNetworkKnob"
                width: 15
                height: 15
                radius: 8
                y: 2.5
                x: root.checked ? 20 : 2
                color: root.checked ? "#efffffff" : root.ink2

                Behavior on x {
                    objectName: "knobBehavior"
                    NumberAnimation { duration: 220; easing.type: Easing.Linear }
                }
            }
        }
    }
}
