import QtQuick

// The start button of the boost control card in its three looks: idle,
// starting (dimmed, takes no clicks) and boosting (red, stops).
Rectangle {
    id: root

    property bool boosting: false
    property bool starting: false
    property bool lightMode: false

    signal clicked()

    readonly property string label: boosting ? "停止" : (starting ? "正在启动…" : "一键加速")
    readonly property color contentColor: boosting ? "white" : "#06281a"

    width: 220
    height: 64
    radius: 13
    border.width: 1
    border.color: boosting ? "#ffff9aa2" : (lightMode ? "#ff2f7bf2" : "#ff3dffa8")
    opacity: starting ? 0.72 : 1
    gradient: Gradient {
        GradientStop {
            position: 0
            color: root.boosting ? "#ffff6672" : (root.lightMode ? "#fff4fff0" : "#ff3dffa8")
        }
        GradientStop {
            position: 1
            color: root.boosting ? "#ffd51f38" : (root.lightMode ? "#ff00c97c" : "#ff0a7d4f")
        }
    }

    Row {
        anchors.centerIn: parent
        spacing: 10

        Icon {
            objectName: "startIcon"
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: root.boosting ? "stop" : "bolt"
            color: root.contentColor
        }

        Text {
            objectName: "startLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: root.contentColor
            font.pixelSize: 17
            font.weight: 600
        }
    }

    MouseArea {
        objectName: "startArea"
        anchors.fill: parent
        enabled: !root.starting
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.clicked()
    }
}
