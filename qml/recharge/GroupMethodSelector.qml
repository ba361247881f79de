pragma ComponentBehavior: Bound

import QtQuick
import Vessin

// Two-way choice of how a group plan is bought. The host owns the method: a click only
// asks for it through methodSelected, and the highlight follows selectedMethod.
GlassCard {
    id: root

    property string selectedMethod: "normal"
    property color ink: "#e6eefa"
    property color ink3: "#75e6eefa"
    property color primary: "#50aaff"

    signal methodSelected(string method)

    readonly property var methods: [
        { key: "normal", title: "普通拼团", note: "自选配置 · 系统自动成团" },
        { key: "leader", title: "团长专享", note: "输入团码查询 · 直接加入" }
    ]

    height: 76
    radius: 16

    Row {
        id: methodRow
        objectName: "methodRow"
        anchors.fill: parent
        anchors.margins: 6
        spacing: 6

        Repeater {
            model: root.methods

            Rectangle {
                id: methodCell
                required property var modelData
                readonly property bool selected: root.selectedMethod === modelData.key

                objectName: "methodCell_" + modelData.key
                width: (methodRow.width - methodRow.spacing) / 2
                height: methodRow.height
                radius: 12
                color: selected ? (root.lightMode ? "#202f7bf2" : "#2050aaff") : "transparent"
                border.width: 1
                border.color: selected ? root.primary : "transparent"

                Column {
                    anchors.centerIn: parent
                    spacing: 4

                    Text {
                        objectName: "methodTitle_" + methodCell.modelData.key
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: methodCell.modelData.title
                        color: methodCell.selected ? root.primary : root.ink
                        font.pixelSize: 13
                        font.weight: 590
                    }

                    Text {
                        objectName: "methodNote_" + methodCell.modelData.key
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: methodCell.modelData.note
                        color: root.ink3
                        font.pixelSize: 10
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.methodSelected(methodCell.modelData.key)
                }
            }
        }
    }
}
