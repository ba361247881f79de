pragma ComponentBehavior: Bound
import QtQuick
import "NodePickerLogic.js" as NodePickerLogic

// The node picker: the routes of the current game in a scrolling column, with
// the states of the route request (loading, none or failed, with a retry) and
// the choice of a route. The first seven routes can be chosen; the others
// follow a separator as full rows. `nodeInfo` is the window, whose node
// functions describe each route.
GlassCard {
    id: root

    property var nodes: []
    property var selectedNode: ({})
    property bool routesLoading: false
    property string routeError: ""
    property bool loggedIn: false
    property var nodeInfo: null
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"

    readonly property bool hasNodes: nodes.length > 0

    signal closeRequested()
    signal retryRequested()
    signal nodeChosen(var node)
    signal fullNodeRefused()

    anchors.centerIn: parent
    width: 500
    height: 620
    radius: 18
    color: lightMode ? "#f4e9eff7" : "#f2070c18"

    Text {
        id: title
        objectName: "title"
        x: 20
        y: 18
        text: "选择加速线路"
        color: root.ink
        font.pixelSize: 17
        font.weight: 590
    }

    Text {
        id: subtitle
        objectName: "subtitle"
        x: 20
        y: 44
        text: root.routesLoading ? "正在获取实时线路…" : "服务端实时返回 · 请选择线路"
        color: root.routesLoading ? root.primary : root.ink3
        font.pixelSize: 12
    }

    Item {
        id: closeButton
        objectName: "closeButton"
        x: root.width - 52
        y: 14
        width: 32
        height: 32

        Icon {
            anchors.centerIn: parent
            width: 15
            height: 15
            name: "close"
            color: root.ink3
            strokeWidth: 2
        }

        MouseArea {
            anchors.fill: parent
            onClicked: root.closeRequested()
        }
    }

    Flickable {
        id: nodeScroll
        objectName: "nodeScroll"
        x: 14
        y: 74
        width: root.width - 28
        height: root.height - 88
        clip: true
        contentHeight: nodeColumn.height
        flickableDirection: Flickable.AutoFlickIfNeeded

        Column {
            id: nodeColumn
            objectName: "nodeColumn"

            // The width of the rows' selection column and its header.
            readonly property int selectionColumnWidth: 110

            width: nodeScroll.width
            spacing: 8

            Text {
                id: loadingText
                objectName: "loadingText"
                visible: root.routesLoading
                width: nodeColumn.width
                height: 54
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "正在从服务器获取当前游戏的线路…"
                color: root.primary
                font.pixelSize: 13
            }

            Column {
                id: noRoutesBlock
                objectName: "noRoutesBlock"
                visible: !root.routesLoading && !root.hasNodes
                width: nodeColumn.width
                spacing: 10

                Item {
                    width: 1
                    height: 76
                }

                Text {
                    id: noRoutesMessage
                    objectName: "noRoutesMessage"
                    width: noRoutesBlock.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.routeError.length > 0 ? root.routeError : "暂无实时线路数据"
                    textFormat: Text.PlainText
                    color: root.routeError.length > 0 ? root.accent : root.ink2
                    font.pixelSize: 13
                }

                Text {
                    id: noRoutesHint
                    objectName: "noRoutesHint"
                    width: noRoutesBlock.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.routeError.length > 0 ? "请检查登录状态或稍后重试" : "线路由服务端提供，不再使用本地演示数据"
                    color: root.ink3
                    font.pixelSize: 11
                }

                Rectangle {
                    id: retryButton
                    objectName: "retryButton"
                    visible: root.loggedIn && !root.routesLoading
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 110
                    height: 32
                    radius: 9
                    color: root.lightMode ? "#202f7bf2" : "#2050aaff"
                    border.color: root.primary
                    border.width: 1

                    Text {
                        anchors.centerIn: parent
                        text: "重新获取"
                        color: root.primary
                        font.pixelSize: 11
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.retryRequested()
                    }
                }
            }

            Row {
                id: headerRow
                objectName: "headerRow"
                visible: root.hasNodes
                width: nodeColumn.width
                height: 24

                Text {
                    objectName: "routesHeader"
                    width: nodeColumn.width - nodeColumn.selectionColumnWidth
                    height: parent.height
                    leftPadding: 4
                    verticalAlignment: Text.AlignVCenter
                    text: "可用线路"
                    color: root.ink3
                    font.pixelSize: 11
                }

                Text {
                    objectName: "selectionHeader"
                    width: nodeColumn.selectionColumnWidth
                    height: parent.height
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: "选择对象"
                    color: root.ink3
                    font.pixelSize: 11
                }
            }

            Repeater {
                id: selectableRows
                objectName: "selectableRows"
                model: NodePickerLogic.selectable(root.nodes)

                NodeRouteRow {
                    required property var modelData
                    objectName: "selectableRow"
                    width: nodeColumn.width
                    node: modelData
                    selectedNode: root.selectedNode
                    nodeInfo: root.nodeInfo
                    selectionColumnWidth: nodeColumn.selectionColumnWidth
                    lightMode: root.lightMode
                    ink: root.ink
                    ink2: root.ink2
                    ink3: root.ink3
                    ink4: root.ink4
                    primary: root.primary
                    accent: root.accent
                    onChosen: node => root.nodeChosen(node)
                    onRefused: root.fullNodeRefused()
                }
            }

            Text {
                id: fullSeparator
                objectName: "fullSeparator"
                visible: root.nodes.length > NodePickerLogic.selectableCount
                leftPadding: 4
                topPadding: 8
                text: "已满线路 · 暂不可连接"
                color: root.ink3
                font.pixelSize: 11
            }

            Repeater {
                id: fullRows
                objectName: "fullRows"
                model: NodePickerLogic.full(root.nodes)

                NodeRouteRow {
                    required property var modelData
                    objectName: "fullRow"
                    width: nodeColumn.width
                    full: true
                    node: modelData
                    nodeInfo: root.nodeInfo
                    selectionColumnWidth: nodeColumn.selectionColumnWidth
                    lightMode: root.lightMode
                    ink: root.ink
                    ink2: root.ink2
                    ink3: root.ink3
                    ink4: root.ink4
                    primary: root.primary
                    accent: root.accent
                    onRefused: root.fullNodeRefused()
                }
            }
        }
    }
}
