pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Vessin
import "LeaderTeamLogic.js" as TeamLogic

// The leader centre's "加入团长团": the team code field and query button, the team loaded
// last with its games, and the seat purchase.
Item {
    id: root

    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color edge: "#48ffffff"
    property var team: ({})
    property var games: []
    property string selectedGameId: ""
    property bool canBuy: false
    readonly property alias codeText: teamCodeInput.text

    readonly property bool teamLoaded: !!team && !!team.team_code && String(team.team_code).length > 0
    readonly property string detailsText: String(team.name || "团长团") + " · 团码 " + String(team.team_code)
                                          + " · 剩余 "
                                          + (team.remaining_slots === undefined ? "—" : String(team.remaining_slots))
                                          + " 席"

    signal queryClicked()
    signal gameChosen(string value)
    signal joinClicked()

    GlassCard {
        anchors.fill: parent
        radius: 16
        lightMode: root.lightMode

        Column {
            id: joinColumn
            anchors.fill: parent
            anchors.margins: 20
            spacing: 13

            Text {
                text: "输入团码加入团长团"
                color: root.ink
                font.pixelSize: 15
                font.weight: 590
            }

            Row {
                spacing: 10

                TextField {
                    id: teamCodeInput
                    objectName: "teamCodeInput"
                    width: 270
                    height: 40
                    placeholderText: "请输入团码"
                    color: root.ink
                    placeholderTextColor: root.ink4
                    background: Rectangle {
                        radius: 11
                        color: root.lightMode ? "#28ffffff" : "#0fe6eefa"
                        border.width: 1
                        border.color: root.edge
                    }
                }

                GradientButton {
                    objectName: "queryButton"
                    width: 96
                    height: 40
                    radius: 20
                    topColor: root.primary
                    bottomColor: root.primary
                    fontSize: 12
                    text: "查询团队"
                    onClicked: root.queryClicked()
                }
            }

            Text {
                objectName: "teamDetails"
                visible: root.teamLoaded
                text: root.detailsText
                textFormat: Text.PlainText
                color: root.ink2
                font.pixelSize: 12
            }

            Text {
                visible: root.teamLoaded
                text: "选择可用游戏"
                color: root.ink2
                font.pixelSize: 12
                font.weight: 590
            }

            Flickable {
                id: joinGamesViewport
                objectName: "joinGamesViewport"
                visible: root.teamLoaded
                width: joinColumn.width
                height: root.teamLoaded ? 205 : 0
                clip: true
                contentWidth: width
                contentHeight: joinGamesFlow.height
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                Flow {
                    id: joinGamesFlow
                    objectName: "joinGamesFlow"
                    width: joinGamesViewport.width
                    spacing: 8

                    Repeater {
                        model: root.games

                        ChoiceChip {
                            required property var modelData
                            readonly property bool available: TeamLogic.gameAvailable(modelData)
                            readonly property string gameValue: TeamLogic.gameValue(modelData)

                            objectName: "joinGameChip"
                            height: 36
                            minimumWidth: 88
                            textPadding: 30
                            opacity: available ? 1 : 0.38
                            text: TeamLogic.gameLabel(modelData)
                            selected: gameValue === root.selectedGameId
                            lightMode: root.lightMode
                            primary: root.primary
                            edge: root.edge
                            textColor: root.ink2
                            pointingCursor: available
                            clickable: available
                            onClicked: root.gameChosen(gameValue)
                        }
                    }
                }
            }

            Item {
                width: 1
                height: 3
            }

            GradientButton {
                objectName: "buyButton"
                visible: root.teamLoaded
                width: 190
                height: 42
                radius: 21
                topColor: root.primary
                bottomColor: root.accent
                text: "购买团长团席位"
                active: root.canBuy
                onClicked: root.joinClicked()
            }
        }
    }
}
