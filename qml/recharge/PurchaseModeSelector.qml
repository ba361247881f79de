pragma ComponentBehavior: Bound

import QtQuick
import Vessin

// The three purchase modes of the shop page. The host owns the mode: a click asks for it
// through modeSelected, also for the mode already chosen.
GlassCard {
    id: root

    property string purchaseMode: "shared"
    property color ink: "#e6eefa"
    property color ink3: "#75e6eefa"
    property color primary: "#50aaff"

    signal modeSelected(string mode)

    readonly property var modes: [
        { key: "shared", title: "共享", note: "高性价比 · 共享节点" },
        { key: "private", title: "独享", note: "一人一址 · 安全独享" },
        { key: "group", title: "拼团", note: "5-10 人成团 · 更低价" }
    ]

    height: 76
    radius: 16

    Row {
        id: modeRow
        anchors.fill: parent
        anchors.margins: 6
        spacing: 6

        Repeater {
            model: root.modes

            Rectangle {
                id: modeCell
                required property var modelData
                readonly property bool selected: root.purchaseMode === modelData.key

                objectName: "modeCell_" + modelData.key
                width: (modeRow.width - 12) / 3
                height: modeRow.height
                radius: 12
                color: selected ? (root.lightMode ? "#202f7bf2" : "#2050aaff") : "transparent"
                border.width: selected ? 1 : 0
                border.color: root.primary

                Column {
                    anchors.centerIn: parent
                    spacing: 4

                    Text {
                        objectName: "modeTitle_" + modeCell.modelData.key
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: modeCell.modelData.title
                        color: modeCell.selected ? root.primary : root.ink
                        font.pixelSize: 14
                        font.weight: 590
                    }

                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: modeCell.modelData.note
                        color: root.ink3
                        font.pixelSize: 10
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.modeSelected(modeCell.modelData.key)
                }
            }
        }
    }
}
