pragma ComponentBehavior: Bound
import QtQuick

// The server popup of the home page: the current game's servers, each with
// a figure derived from the idle latency. A pick leaves as a signal.
Rectangle {
    id: root

    property var servers: []
    property string selectedServer: ""
    property int latency: 0
    property bool lightMode: false
    property color edge: "#48ffffff"
    property color ink: "#e6eefa"
    property color ink3: "#75e6eefa"
    property color primary: "#50aaff"

    signal serverPicked(string name)

    // The figure shown beside a server: nothing is measured.
    function latencyOf(name) {
        return Math.max(1, latency - 8 + (name.length * 7) % 40)
    }

    width: 205
    height: 210
    radius: 13
    color: lightMode ? "#f4e9eff7" : "#f2070c18"
    border.width: 1
    border.color: edge

    // Rows past the popup's edge are still drawn and still take clicks.
    Column {
        x: 6
        y: 6
        width: root.width - 12
        spacing: 2

        Repeater {
            model: Array.isArray(root.servers) ? root.servers : []

            Rectangle {
                id: serverRow
                required property var modelData
                readonly property string name: String(modelData)
                readonly property bool selected: name === root.selectedServer

                objectName: "serverRow"
                width: root.width - 12
                height: 30
                radius: 8
                color: selected ? (root.lightMode ? "#202f7bf2" : "#2050aaff") : "transparent"

                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 8
                    spacing: 8

                    Text {
                        objectName: "serverName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 135
                        text: serverRow.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: serverRow.selected ? root.primary : root.ink
                        font.pixelSize: 12
                    }

                    Text {
                        objectName: "serverLatency"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.latencyOf(serverRow.name) + " ms"
                        color: root.ink3
                        font.pixelSize: 11
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton
                    onClicked: root.serverPicked(serverRow.name)
                }
            }
        }
    }
}
