import QtQuick
import "NodePickerLogic.js" as NodePickerLogic

// One route of the node picker: its kind, name, detail line and load, and a
// selection box. A full row (every route after the first seven) is dimmed,
// marked full and never selectable. Kinds, labels and colours come from the
// window's node functions (nodeKind, nodeKindLabel, nodeTypeLabel,
// nodeDetailLabel, nodeKindColor, nodeKindIcon) on `nodeInfo`.
Rectangle {
    id: root

    property var node: ({})
    property bool full: false
    property var selectedNode: ({})
    property var nodeInfo: null
    property int selectionColumnWidth: 110
    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"

    readonly property color kindColor: nodeInfo ? nodeInfo.nodeKindColor(node) : "#49d8ff"
    readonly property string nodeId: full ? "" : NodePickerLogic.identityKey(node)
    readonly property bool selected: !full && NodePickerLogic.isSelected(node, selectedNode)
    readonly property string loadText: NodePickerLogic.loadText(node, full)

    // A click on a selectable row, with its route; on a full row.
    signal chosen(var node)
    signal refused()

    height: 68
    radius: 13
    opacity: full ? 0.52 : 1
    color: full ? (lightMode ? "#20ffffff" : "#0ae6eefa")
                : selected ? (lightMode ? "#202f7bf2" : "#2050aaff") : (lightMode ? "#42ffffff" : "#0de6eefa")
    border.color: selected ? kindColor : ink4
    border.width: selected ? 2 : 1

    Row {
        id: contentRow
        objectName: "contentRow"
        x: 13
        width: parent.width - 25
        height: parent.height
        spacing: 12

        Rectangle {
            id: kindBox
            objectName: "kindBox"
            anchors.verticalCenter: parent.verticalCenter
            width: 38
            height: 38
            radius: 11
            color: root.lightMode ? "#16ffffff" : "#12000000"
            border.color: root.kindColor
            border.width: 1

            Icon {
                id: kindIcon
                objectName: "kindIcon"
                anchors.centerIn: parent
                width: 24
                height: 24
                name: root.nodeInfo ? root.nodeInfo.nodeKindIcon(root.node) : ""
                color: root.kindColor
            }
        }

        Column {
            id: textColumn
            objectName: "textColumn"
            anchors.verticalCenter: parent.verticalCenter
            width: contentRow.width - 38 - 24 - root.selectionColumnWidth

            Row {
                id: titleLine
                width: textColumn.width
                spacing: 7

                Text {
                    id: nameText
                    objectName: "nameText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: textColumn.width - 71
                    text: NodePickerLogic.nameOf(root.node)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: root.full ? root.ink2 : root.ink
                    font.pixelSize: 13
                    font.weight: root.full ? Font.Normal : 590
                }

                Rectangle {
                    id: typeBadge
                    objectName: "typeBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 64
                    height: 20
                    radius: 6
                    color: Qt.rgba(root.kindColor.r, root.kindColor.g, root.kindColor.b, root.lightMode ? 0.12 : 0.16)
                    border.color: root.kindColor
                    border.width: 1

                    Text {
                        id: typeText
                        objectName: "typeText"
                        anchors.centerIn: parent
                        text: root.nodeInfo ? root.nodeInfo.nodeTypeLabel(root.node) : ""
                        color: root.kindColor
                        font.pixelSize: 10
                        font.weight: 590
                    }
                }
            }

            Text {
                id: detailText
                objectName: "detailText"
                width: root.full ? implicitWidth : textColumn.width
                topPadding: 2
                text: !root.nodeInfo ? ""
                      : root.full ? NodePickerLogic.fullDetail(root.nodeInfo.nodeKind(root.node),
                                                               root.nodeInfo.nodeKindLabel(root.node))
                                  : root.nodeInfo.nodeDetailLabel(root.node)
                textFormat: Text.PlainText
                elide: root.full ? Text.ElideNone : Text.ElideRight
                color: root.kindColor
                font.pixelSize: 11
            }
        }

        Rectangle {
            id: selectionBox
            objectName: "selectionBox"
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.full
            width: root.selectionColumnWidth
            height: 46
            radius: 10
            color: root.selected ? (root.lightMode ? "#182f7bf2" : "#2450aaff") : "transparent"
            border.color: root.selected ? root.primary : root.ink4
            border.width: 1

            Column {
                anchors.centerIn: parent
                spacing: 3

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 6

                    Rectangle {
                        id: radioCircle
                        objectName: "radioCircle"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 15
                        height: 15
                        radius: 8
                        color: root.selected ? root.primary : "transparent"
                        border.color: root.selected ? root.primary : root.ink3
                        border.width: 1

                        Rectangle {
                            id: radioDot
                            objectName: "radioDot"
                            anchors.centerIn: parent
                            visible: root.selected
                            width: 5
                            height: 5
                            radius: 3
                            color: root.lightMode ? "white" : "#06101f"
                        }
                    }

                    Text {
                        id: radioLabel
                        objectName: "radioLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.selected ? "已选择" : "选择"
                        color: root.selected ? root.primary : root.ink2
                        font.pixelSize: 11
                        font.weight: root.selected ? 590 : Font.Normal
                    }
                }

                Text {
                    id: loadLabel
                    objectName: "loadLabel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.loadText
                    color: root.ink3
                    font.pixelSize: 10
                }
            }
        }

        Column {
            id: fullColumn
            objectName: "fullColumn"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.full
            width: root.selectionColumnWidth
            spacing: 3

            Text {
                id: unavailableText
                objectName: "unavailableText"
                width: root.selectionColumnWidth
                horizontalAlignment: Text.AlignHCenter
                text: "不可选择"
                color: root.ink3
                font.pixelSize: 11
            }

            Text {
                id: fullLoadText
                objectName: "fullLoadText"
                width: root.selectionColumnWidth
                horizontalAlignment: Text.AlignHCenter
                text: root.loadText
                color: root.accent
                font.pixelSize: 10
            }
        }
    }

    MouseArea {
        id: clickArea
        objectName: "clickArea"
        anchors.fill: parent
        cursorShape: root.full ? Qt.ForbiddenCursor : Qt.PointingHandCursor
        onClicked: {
            if (root.full)
                root.refused()
            else
                root.chosen(root.node)
        }
    }
}
