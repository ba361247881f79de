pragma ComponentBehavior: Bound

import QtQuick
import Vessin

// The normal group purchase's options: IP type chips, team size chips, the game box, and
// the buttons to the user's groups and to the leader centre. The host owns the choices;
// a click hands the option's value over.
GlassCard {
    id: root

    property var ipOptions: []
    property var teamOptions: []
    property var gameOptions: []
    property string selectedIpType: ""
    property int selectedTeamSize: 0
    property string selectedGameId: ""
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color edge: "#48ffffff"

    signal ipTypeChosen(var value)
    signal teamSizeChosen(var value)
    signal gameChosen(string gameId)
    signal myGroupsClicked()
    signal leaderCenterClicked()

    height: 126
    radius: 16

    Row {
        id: columns
        anchors.fill: parent
        anchors.margins: 18
        spacing: 28

        OptionColumn {
            width: 280
            title: "独享 IP 类型"
            note: "团内独享静态 IP · 一人一址"
            ink2: root.ink2
            ink3: root.ink3

            Flow {
                width: parent.width
                spacing: 7

                Repeater {
                    model: root.ipOptions

                    ChoiceChip {
                        required property var modelData
                        objectName: "groupIpChip_" + modelData.value
                        minimumWidth: 82
                        textPadding: 26
                        height: 32
                        fontSize: 11
                        text: modelData.text
                        selected: String(modelData.value) === root.selectedIpType
                        lightMode: root.lightMode
                        primary: root.primary
                        edge: root.edge
                        textColor: root.ink2
                        onClicked: root.ipTypeChosen(modelData.value)
                    }
                }
            }
        }

        OptionColumn {
            width: 220
            title: "团人数"
            note: "选择适合你的拼团人数"
            ink2: root.ink2
            ink3: root.ink3

            Row {
                spacing: 7

                Repeater {
                    model: root.teamOptions

                    ChoiceChip {
                        required property var modelData
                        objectName: "teamChip_" + modelData.value
                        width: 72
                        height: 32
                        fontSize: 11
                        text: modelData.text + "人"
                        selected: Number(modelData.value) === root.selectedTeamSize
                        lightMode: root.lightMode
                        primary: root.primary
                        edge: root.edge
                        textColor: root.ink2
                        pointingCursor: false
                        onClicked: root.teamSizeChosen(modelData.value)
                    }
                }
            }
        }

        OptionColumn {
            width: columns.width - 556
            title: "加速游戏"
            note: "每个游戏独占一个专属坑位"
            ink2: root.ink2
            ink3: root.ink3

            GameComboBox {
                id: gameCombo
                objectName: "gameCombo"
                width: 250
                height: 34
                options: root.gameOptions
                selectedValue: root.selectedGameId
                lightMode: root.lightMode
                ink: root.ink
                ink2: root.ink2
                ink4: root.ink4
                edge: root.edge
                onPicked: value => root.gameChosen(value)
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 18
        y: 14
        spacing: 8

        OutlineButton {
            objectName: "myGroupsButton"
            width: 96
            height: 28
            radius: 14
            border.color: root.primary
            text: "我的拼团"
            textColor: root.primary
            fontSize: 11
            onClicked: root.myGroupsClicked()
        }

        OutlineButton {
            objectName: "leaderCenterButton"
            width: 96
            height: 28
            radius: 14
            border.color: root.primary
            text: "团长中心"
            textColor: root.primary
            fontSize: 11
            onClicked: root.leaderCenterClicked()
        }
    }
}
