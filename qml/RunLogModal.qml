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

    // The rows mirror the log only while the modal is open; closed, an
    // appended line costs the view nothing. Open, a change of the log moves,
    // adds or drops only the rows that changed.
    property var shownEntries: []

    function rowOf(entry) {
        return { time: String(entry.time), message: String(entry.text), error: !!entry.error }
    }

    function showAll(list) {
        logRows.clear()
        logRows.append(list.map(rowOf))
    }

    function syncRows() {
        if (!root.open) {
            if (logRows.count > 0)
                logRows.clear()
            shownEntries = []
            return
        }
        const next = []
        const count = root.entries ? root.entries.length : 0
        for (let k = 0; k < count; ++k)
            next.push(root.entries[k])
        const previous = shownEntries
        if (previous.length === 0 || next.length === 0)
            showAll(next)
        else
            mergeRows(previous, next)
        shownEntries = next
        logScroll.positionViewAtEnd()
    }

    // Turns the rows of previous into those of next: entries kept stay,
    // dropped ones go, new ones come in at their place.
    function mergeRows(previous, next) {
        const wanted = new Set(next)
        const placed = new Set()
        let i = 0
        let j = 0
        while (j < next.length) {
            if (i < previous.length) {
                const old = previous[i]
                if (old === next[j]) {
                    ++i
                    ++j
                    continue
                }
                if (!wanted.has(old) || placed.has(old)) {
                    logRows.remove(j)
                    ++i
                    continue
                }
            }
            logRows.insert(j, rowOf(next[j]))
            placed.add(next[j])
            ++j
        }
        if (i < previous.length)
            logRows.remove(j, previous.length - i)
        if (logRows.count !== next.length)
            showAll(next)
    }

    onEntriesChanged: syncRows()
    onOpenChanged: syncRows()

    ListModel {
        id: logRows
        objectName: "logRows"
    }

    // The scroll area; its content item stands for the column of rows and
    // holds only the rows in view.
    ListView {
        id: logScroll
        objectName: "logScroll"
        x: 14
        y: 76
        width: root.width - 28
        height: root.height - 90
        clip: true
        spacing: 4
        flickableDirection: Flickable.VerticalFlick
        contentWidth: width
        model: logRows

        // The view opens at the newest line and comes back to it with every
        // change of the log while open (syncRows). The content height alone
        // is no signal here: it is an estimate that changes as rows of other
        // heights scroll into view.
        onVisibleChanged: {
            if (visible)
                positionViewAtEnd()
        }
        Component.onCompleted: contentItem.objectName = "logColumn"

        // At the top of the content, shown while the log has no entry.
        Text {
            id: emptyText
            objectName: "emptyText"
            visible: root.entries.length === 0
            width: logScroll.width
            height: 34
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: "暂无运行日志"
            color: root.ink3
            font.pixelSize: 12
        }

        delegate: Rectangle {
            id: logRow
            objectName: "logRow"

            required property string time
            required property string message
            required property bool error

            width: logScroll.width
            height: Math.max(28, logMessage.implicitHeight + 12)
            radius: 7
            color: error ? (root.lightMode ? "#18ff7e4d" : "#24ff7e4d")
                         : (root.lightMode ? "#18ffffff" : "#0de6eefa")

            Row {
                x: 8
                y: 6
                width: logRow.width - 16
                spacing: 8

                Text {
                    objectName: "logTime"
                    width: 58
                    text: logRow.time
                    textFormat: Text.PlainText
                    color: root.ink4
                    font.pixelSize: 10
                }

                Text {
                    id: logMessage
                    objectName: "logMessage"
                    width: parent.width - 66
                    text: logRow.message
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    color: logRow.error ? root.accent : root.ink2
                    font.pixelSize: 11
                }
            }
        }
    }
}
