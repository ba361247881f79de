import QtQuick

// The bar at the foot of the frame: acceleration state, node, latency, loss
// and the clock (refreshed every 30 s).
Rectangle {
    id: root

    property bool boosting: false
    property string gameName: ""
    property string server: ""
    property int latency: 0
    property bool lightMode: false
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color neon: "#3dffa8"

    color: lightMode ? "#5b182338" : "#0affffff"

    function localTime() {
        return Qt.formatTime(new Date(), "hh:mm")
    }

    Rectangle {
        objectName: "statusTopLine"
        width: parent.width
        height: 1
        color: root.ink4
    }

    Row {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 7

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            name: "sparkle"
            strokeWidth: 2
            color: root.neon
        }

        Text {
            objectName: "statusStateText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.boosting ? "加速中 · " + root.gameName + " · " + root.server : "未加速 · 双链路引擎待命"
            textFormat: Text.PlainText
            color: root.ink3
            font.pixelSize: 11
        }
    }

    Text {
        objectName: "statusNodeText"
        x: 268
        anchors.verticalCenter: parent.verticalCenter
        text: root.boosting ? "专线节点：华东 · 上海电信 BGP-3" : "推荐节点：华东 · 上海电信 BGP-3"
        color: root.ink3
        font.pixelSize: 11
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 18

        Text {
            objectName: "statusLatencyText"
            anchors.verticalCenter: parent.verticalCenter
            text: (root.boosting ? "连接延时  " : "未连接延时  ") + root.latency + " ms"
            color: root.ink3
            font.pixelSize: 11
        }

        Text {
            objectName: "statusLossText"
            anchors.verticalCenter: parent.verticalCenter
            text: "丢包  0.0%"
            color: root.ink3
            font.pixelSize: 11
        }

        Text {
            id: clockText
            objectName: "clockText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.localTime()
            color: root.ink3
            font.pixelSize: 11
        }
    }

    Timer {
        id: clockTimer
        objectName: "clockTimer"
        interval: 30000
        repeat: true
        running: true
        onTriggered: clockText.text = root.localTime()
    }
}
