pragma ComponentBehavior: Bound

import QtQuick
import Vessin

// "一游一坑": a picture of a group's seats, one per member of the chosen team size (ten
// without one). Seat 01 is the user's and lights up once a game is chosen; seats 02 and 03
// are always drawn as taken. No team data feeds it.
GlassCard {
    id: root

    property int selectedTeamSize: 0
    property string selectedGameId: ""
    property color ink: "#e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color edge: "#48ffffff"

    readonly property int seatCount: selectedTeamSize > 0 ? selectedTeamSize : 10
    // Ten seats fill the strip between margins of 18; larger teams share the same strip,
    // so that every seat stays on the card.
    readonly property real seatWidth: (width - 36 - (Math.max(10, seatCount) - 1) * 8) / Math.max(10, seatCount)

    height: 96
    radius: 16

    Text {
        x: 18
        y: 13
        text: "一游一坑"
        color: root.ink
        font.pixelSize: 13
        font.weight: 590
    }

    Text {
        x: 86
        y: 13
        text: "独享拼团"
        color: root.primary
        font.pixelSize: 10
    }

    Row {
        objectName: "seatRow"
        x: 18
        y: 39
        spacing: 8

        Repeater {
            model: root.seatCount

            Rectangle {
                id: seat
                required property int index
                readonly property bool own: index === 0
                readonly property bool lit: own && root.selectedGameId !== ""
                readonly property bool taken: index === 1 || index === 2

                objectName: "seat_" + (index + 1)
                width: root.seatWidth
                height: 42
                radius: 9
                color: lit ? (root.lightMode ? "#202f7bf2" : "#2050aaff") : (taken ? "#18ff8c50" : "transparent")
                border.width: 1
                border.color: lit ? root.primary : root.edge

                Text {
                    x: 6
                    y: 3
                    text: seat.index < 9 ? "0" + (seat.index + 1) : String(seat.index + 1)
                    color: root.ink4
                    font.pixelSize: 8
                }

                Icon {
                    objectName: "seatIcon"
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    name: "game"
                    color: seat.lit ? root.primary : (seat.taken ? root.accent : root.ink4)
                }
            }
        }
    }
}
