pragma ComponentBehavior: Bound

import QtQuick
import Vessin
import "LeaderTeamLogic.js" as TeamLogic

// The leader centre's "我的开团": the leader's teams with code, seats and status. Read-only
// apart from the copy button of each team code.
Item {
    id: root

    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink3: "#75e6eefa"
    property color primary: "#50aaff"
    property color edge: "#48ffffff"
    property var teams: []

    readonly property bool hasTeams: !!teams && teams.length > 0

    signal copyRequested(var code)

    GlassCard {
        anchors.fill: parent
        radius: 16
        lightMode: root.lightMode

        Text {
            x: 18
            y: 16
            text: "我的开团记录"
            color: root.ink
            font.pixelSize: 15
            font.weight: 590
        }

        Text {
            objectName: "teamsSubtitle"
            x: 18
            y: 42
            text: root.hasTeams ? "点击团队可查看团码与成团进度" : "暂无开团记录"
            color: root.ink3
            font.pixelSize: 11
        }

        ListView {
            id: teamList
            objectName: "teamList"
            x: 14
            y: 70
            width: root.width - 28
            height: root.height - 84
            clip: true
            spacing: 7
            model: root.teams

            delegate: Rectangle {
                id: teamRow
                required property var modelData
                // A null entry of the service's list shows as a team without any data.
                readonly property var team: modelData || ({})
                readonly property string code: team.team_code ? String(team.team_code) : ""

                width: teamList.width
                height: 58
                radius: 11
                color: root.lightMode ? "#28ffffff" : "#0de6eefa"
                border.width: 1
                border.color: root.edge

                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 18

                    Column {
                        width: 230
                        anchors.verticalCenter: parent.verticalCenter

                        Text {
                            objectName: "teamName"
                            text: String(teamRow.team.name || teamRow.team.title || "团长团")
                            textFormat: Text.PlainText
                            color: root.ink
                            font.pixelSize: 12
                            font.weight: 590
                        }

                        Row {
                            spacing: 7

                            Text {
                                objectName: "teamCodeText"
                                anchors.verticalCenter: parent.verticalCenter
                                topPadding: 3
                                text: "团码：" + (teamRow.code || "—")
                                textFormat: Text.PlainText
                                color: root.ink3
                                font.pixelSize: 10
                            }

                            Rectangle {
                                objectName: "copyCodeButton"
                                visible: teamRow.code.length > 0
                                width: 42
                                height: 20
                                radius: 10
                                color: copyArea.containsMouse ? (root.lightMode ? "#202f7bf2" : "#2050aaff")
                                                              : "transparent"
                                border.width: 1
                                border.color: root.primary

                                Text {
                                    anchors.centerIn: parent
                                    text: "复制"
                                    color: root.primary
                                    font.pixelSize: 10
                                }

                                MouseArea {
                                    id: copyArea
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: root.copyRequested(teamRow.team.team_code)
                                }
                            }
                        }
                    }

                    Text {
                        objectName: "teamSeats"
                        anchors.verticalCenter: parent.verticalCenter
                        text: TeamLogic.teamCurrentCount(teamRow.team) + "/"
                              + TeamLogic.teamTargetCount(teamRow.team) + " 人"
                        color: root.primary
                        font.pixelSize: 12
                    }

                    Text {
                        objectName: "teamStatus"
                        anchors.verticalCenter: parent.verticalCenter
                        text: TeamLogic.teamStatusText(teamRow.team)
                        textFormat: Text.PlainText
                        color: root.ink3
                        font.pixelSize: 11
                    }
                }
            }
        }
    }
}
