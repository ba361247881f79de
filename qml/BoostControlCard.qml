import QtQuick
import "games/GameListLogic.js" as GameListLogic

// The dashboard card of the home page: the current game, the latency and
// traffic tiles, the start button and the row of selectors with the
// dual-network switch. It keeps no state: everything it shows comes in as
// properties and every click leaves it as a signal.
GlassCard {
    id: root

    property var game: ({})
    property url gameIconSource
    property bool boosting: false
    property bool starting: false
    property int displayedLatency: 0
    property string uploadRateText: ""
    property string downloadRateText: ""
    property string server: ""
    property string line: ""
    property string mode: ""
    property bool dualNetwork: false
    property bool dawn: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color neon: "#3dffa8"

    // The controls that the frame's hit layer and the popups find.
    readonly property Item serverSelectorItem: serverSelector
    readonly property Item lineSelectorItem: lineSelector
    readonly property Item modeSelectorItem: modeSelector
    readonly property Item dualNetworkControlItem: dualNetworkControl

    // A click on the start button, and on its place while the engine starts.
    signal toggleBoostRequested()
    signal cancelBoostStartRequested()
    // A click on one of the row's controls: "server", "line", "mode" or "dualNetwork".
    signal controlClicked(string control)

    height: 150
    radius: 22
    lightMode: false
    darkSurface: dawn ? "#f0e9eff7" : "#e6070c18"
    darkEdge: dawn ? "#9affffff" : "#70ffffff"

    Row {
        id: bpRow
        objectName: "bpRow"
        x: 18
        y: 16
        width: root.width - 36
        height: 56
        spacing: 16

        GameTile {
            objectName: "gameTile"
            width: 56
            height: 56
            large: true
            label: GameListLogic.textOf(root.game.en)
            hue: Number(root.game.hue) || 0
            imageSource: root.gameIconSource
        }

        Item {
            objectName: "nameColumn"
            width: Math.max(176, bpRow.width - 548)
            height: 56

            Column {
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter

                Text {
                    objectName: "gameName"
                    width: parent.width
                    text: GameListLogic.textOf(root.game.name)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: root.ink
                    font.pixelSize: 21
                    font.weight: 590
                }

                Row {
                    spacing: 7

                    Text {
                        objectName: "gameVendor"
                        anchors.verticalCenter: parent.verticalCenter
                        text: GameListLogic.textOf(root.game.vendor)
                        textFormat: Text.PlainText
                        color: root.ink3
                        font.pixelSize: 12
                    }

                    Rectangle {
                        objectName: "hotBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.game.hot === true
                        width: 39
                        height: 19
                        radius: 10
                        color: root.accent
                        opacity: 0.16

                        Text {
                            anchors.centerIn: parent
                            text: "热门"
                            color: root.accent
                            font.pixelSize: 10
                        }
                    }
                }
            }
        }

        Row {
            objectName: "telemetry"
            width: 224
            height: 56
            spacing: 4

            TelemetryTile {
                objectName: "latencyTile"
                y: 1
                lightMode: root.dawn
                label: root.boosting ? "连接延时" : "未连接延时"
                value: root.displayedLatency + " ms"
                tone: root.boosting ? root.neon : root.accent
                valuePixelSize: 14
                ink3: root.ink3
            }

            TelemetryTile {
                objectName: "uploadTile"
                y: 1
                lightMode: root.dawn
                label: "上传"
                value: "↑ " + root.uploadRateText
                tone: root.primary
                ink3: root.ink3
            }

            TelemetryTile {
                objectName: "downloadTile"
                y: 1
                lightMode: root.dawn
                label: "下载"
                value: "↓ " + root.downloadRateText
                tone: root.primary
                ink3: root.ink3
            }
        }

        StartButton {
            objectName: "startButton"
            y: -4
            boosting: root.boosting
            starting: root.starting
            lightMode: root.dawn
            onClicked: root.toggleBoostRequested()
        }
    }

    // Lies over the start button while the engine starts: the click cancels.
    MouseArea {
        objectName: "cancelBoostStartArea"
        x: root.width - 238
        y: 12
        width: 220
        height: 64
        z: 20
        visible: root.starting
        cursorShape: Qt.PointingHandCursor
        onClicked: root.cancelBoostStartRequested()
    }

    Rectangle {
        objectName: "divider"
        x: 18
        y: 87
        width: root.width - 36
        height: 1
        color: root.dawn ? "#50ffffff" : "#16ffffff"
    }

    Row {
        objectName: "selectorRow"
        x: 18
        y: 99
        width: root.width - 36
        height: 38
        spacing: 8

        SelectorPill {
            id: serverSelector
            objectName: "serverSelector"
            width: 183
            caption: "区服"
            value: root.server
            valueWidth: 105
            dimmed: root.boosting
            lightMode: root.dawn
            ink: root.ink
            ink2: root.ink2
            ink3: root.ink3
            ink4: root.ink4
        }

        SelectorPill {
            id: lineSelector
            objectName: "lineSelector"
            width: 205
            caption: "线路"
            value: root.line
            valueWidth: 136
            dimmed: root.boosting
            lightMode: root.dawn
            ink: root.ink
            ink2: root.ink2
            ink3: root.ink3
            ink4: root.ink4
        }

        SelectorPill {
            id: modeSelector
            objectName: "modeSelector"
            width: 170
            caption: "模式"
            value: root.mode
            valueWidth: 80
            elideValue: false
            dimmed: root.boosting
            lightMode: root.dawn
            ink: root.ink
            ink2: root.ink2
            ink3: root.ink3
            ink4: root.ink4
        }

        Item {
            width: 1
            height: 1
        }

        DualNetworkSwitch {
            id: dualNetworkControl
            objectName: "dualNetworkControl"
            y: 8.5
            checked: root.dualNetwork
            dimmed: root.boosting
            lightMode: root.dawn
            ink2: root.ink2
            ink4: root.ink4
            neon: root.neon
        }
    }

    // The controls' own click areas, absent while boosting. The frame's hit
    // layer lies above them on the idle page and runs the same actions.
    ControlHitLayer {
        id: ctrlHitLayer
        objectName: "ctrlHitLayer"
        anchors.fill: parent
        z: 100
        visible: !root.boosting
        server: serverSelector
        line: lineSelector
        mode: modeSelector
        dualNetwork: dualNetworkControl
        onControlClicked: function(control) { root.controlClicked(control) }
    }
}
