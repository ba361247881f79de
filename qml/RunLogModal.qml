pragma ComponentBehavior: Bound
import QtQuick

// The run-log modal: the run log's entries, oldest at the top, with copy,
// clear and close buttons. While it is open the view follows the newest line.
// The card and its texts take no clicks; those reach the modal mask.
GlassCard {
    id: root

    property var entries: []
    // The modal is open (the window's log flag): only then does a change of
    // the log's height move the view.
    property bool open: false
    property bool running: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color neon: "#3dffa8"

    signal copyRequested()
    signal clearRequested()
    signal closeRequested()

    anchors.centerIn: parent
    width: parent ? Math.min(760, parent.width - 72) : 760
    height: parent ? Math.min(560, parent.height - 90) : 560
    radius: 18
    color: lightMode ? "#f4e9eff7" : "#f2070c18"

    Text {
        id: title
        objectName: "title"
        x: 20
        y: 17
        text: "运行日志"
        color: root.ink
        font.pixelSize: 17
        font.weight: 590
    }

    Text {
        id: subtitle
        objectName: "subtitle"
        x: 20
        y: 45
        text: root.running ? "运行中 · 实时输出 + HTTP 调试" : "显示最近运行与 HTTP 调试记录"
        color: root.running ? root.neon : root.ink3
        font.pixelSize: 11
    }

    Rectangle {
        id: copyButton
        objectName: "copyButton"
        x: root.width - 224
        y: 14
        width: 84
        height: 30
        radius: 9
        color: root.lightMode ? "#202f7bf2" : "#2050aaff"
        border.color: root.primary
        border.width: 1

        Text {
            anchors.centerIn: parent
            text: "复制全部"
            color: root.primary
            font.pixelSize: 11
        }

        MouseArea {
            id: copyMouse
            objectName: "copyMouse"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.copyRequested()
        }
    }

    Rectangle {
        id: clearButton
        objectName: "clearButton"
        x: root.width - 132
        y: 14
        width: 72
        height: 30
        radius: 9
        color: root.lightMode ? "#24ffffff" : "#16e6eefa"
        border.color: root.ink4
        border.width: 1

        Text {
            anchors.centerIn: parent
            text: "清空"
            color: root.ink2
            font.pixelSize: 11
        }

        MouseArea {
            id: clearMouse
            objectName: "clearMouse"
            anchors.fill: parent
            onClicked: root.clearRequested()
        }
    }

    Item {
        id: closeButton
        objectName: "closeButton"
        x: root.width - 52
        y: 14
        width: 32
        height: 30

        Icon {
            anchors.centerIn: parent
            width: 15
            height: 15
            name: "close"
            color: root.ink3
            strokeWidth: 2
        }

        MouseArea {
            id: closeMouse
            objectName: "closeMouse"
            anchors.fill: parent
            onClicked: root.closeRequested()
        }
    }

    Flickable {
        id: logScroll
        objectName: "logScroll"
        x: 14
        y: 76
        width: root.width - 28
        height: root.height - 90
        clip: true
        contentWidth: width
        contentHeight: logColumn.height
        flickableDirection: Flickable.VerticalFlick

        function scrollToEnd() {
            contentY = Math.max(0, contentHeight - height)
        }

        onVisibleChanged: {
            if (visible)
                scrollToEnd()
        }
        onContentHeightChanged: {
            if (root.open)
                scrollToEnd()
        }

        Column {
            id: logColumn
            objectName: "logColumn"
            width: logScroll.width
            spacing: 4

            Text {
                id: emptyText
                objectName: "emptyText"
                visible: root.entries.length === 0
                width: logColumn.width
                height: 34
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "暂无运行日志"
                color: root.ink3
                font.pixelSize: 12
            }

            Repeater {
                id: logRows
                objectName: "logRows"
                model: root.entries

                Rectangle {
                    id: logRow
                    required property var modelData
                    objectName: "logRow"
                    width: logColumn.width
                    height: Math.max(28, logMessage.implicitHeight + 12)
                    radius: 7
                    color: modelData.error ? (root.lightMode ? "#18ff7e4d" : "#24ff7e4d")
                                           : (root.lightMode ? "#18ffffff" : "#0de6eefa")

                    Row {
                        x: 8
                        y: 6
                        width: logRow.width - 16
                        spacing: 8

                        Text {
                            objectName: "logTime"
                            width: 58
                            text: String(logRow.modelData.time)
                            textFormat: Text.PlainText
                            color: root.ink4
                            font.pixelSize: 10
                        }

                        Text {
                            id: logMessage
                            objectName: "logMessage"
                            width: parent.width - 66
                            text: String(logRow.modelData.text)
                            textFormat: Text.PlainText
                            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                            color: logRow.modelData.error ? root.accent : root.ink2
                            font.pixelSize: 11
                        }
                    }
                }
            }
        }
    }
}
