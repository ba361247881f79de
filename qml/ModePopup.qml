pragma ComponentBehavior: Bound
import QtQuick

// The mode popup of the home page: the three acceleration modes, each with
// a short note. A pick leaves as a signal.
Rectangle {
    id: root

    property string selectedMode: ""
    property bool lightMode: false
    property color edge: "#48ffffff"
    property color ink: "#e6eefa"
    property color ink3: "#75e6eefa"
    property color primary: "#50aaff"

    signal modePicked(string name)

    width: 170
    height: 112
    radius: 13
    color: lightMode ? "#f4e9eff7" : "#f2070c18"
    border.width: 1
    border.color: edge

    Column {
        x: 6
        y: 6
        width: root.width - 12
        spacing: 2

        Repeater {
            model: [
                { n: "智能匹配", note: "推荐" },
                { n: "稳定优先", note: "抗丢包环境" },
                { n: "极速电竞", note: "低延迟优先" }
            ]

            Rectangle {
                id: modeRow
                required property var modelData
                readonly property bool selected: modelData.n === root.selectedMode

                objectName: "modeRow"
                width: root.width - 12
                height: 30
                radius: 8
                color: selected ? (root.lightMode ? "#202f7bf2" : "#2050aaff") : "transparent"

                Text {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: modeRow.modelData.n
                    color: modeRow.selected ? root.primary : root.ink
                    font.pixelSize: 12
                }

                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 9
                    anchors.verticalCenter: parent.verticalCenter
                    text: modeRow.modelData.note
                    color: root.ink3
                    font.pixelSize: 10
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton
                    onClicked: root.modePicked(modeRow.modelData.n)
                }
            }
        }
    }
}
