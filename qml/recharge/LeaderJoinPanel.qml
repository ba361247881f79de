pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Vessin
import "LeaderTeamLogic.js" as TeamLogic
import "RechargeLogic.js" as Logic
import "RechargeSelection.js" as Selection

// The purchase page's "团长专享" method: look a leader's team up by its code, see the team
// and its members, copy its code or link, pick the game of one's own seat. Passive: the page
// binds the stored team and its own code and game, and answers the signals.
Item {
    id: root

    property var team: ({})
    property var availableGames: []
    property string teamCode: ""
    property string selectedGameId: ""
    property bool apiBusy: false
    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color neon: "#3dffa8"
    property color edge: "#48ffffff"

    // The stored team is this panel's only while it carries the code last queried here,
    // by the same rule as the page's checkout.
    readonly property bool teamReady: Selection.leaderTeamMatches(team, teamCode)
    readonly property int panelHeight: teamReady ? 706 : 142
    readonly property color selectedFill: lightMode ? "#202f7bf2" : "#2050aaff"
    // Outline of the field and the game box.
    readonly property color controlEdge: Logic.idleOutline(lightMode, ink2, edge)
    readonly property var teamMap: team || {}
    readonly property var slots: memberSlots()
    readonly property int paidCount: paidMemberCount()

    signal queryRequested(string code)
    signal gameSelected(string gameId)
    signal copyRequested(string kind, string value)
    signal leaveRequested()

    function formatTime(value) {
        const seconds = Number(value)
        return seconds > 0 ? Qt.formatDateTime(new Date(seconds * 1000), "yyyy-MM-dd hh:mm") : "—"
    }

    function gameLabel(game) {
        const source = game || {}
        return String(source.title || source.name || source.game_name || source.label || source.package_name || "游戏")
    }

    function gameValue(game) {
        return TeamLogic.gameValue(game)
    }

    function gameOptions() {
        const games = availableGames || []
        const options = []
        for (let i = 0; i < games.length; ++i) {
            const value = gameValue(games[i])
            if (value.length > 0)
                options.push({ label: gameLabel(games[i]), value: value, available: TeamLogic.gameAvailable(games[i]) })
        }
        return options
    }

    function selectedGameIndex(options) {
        for (let i = 0; i < options.length; ++i) {
            if (String(options[i].value) === String(selectedGameId))
                return i
        }
        return -1
    }

    function teamMembers() {
        return TeamLogic.isList(teamMap.members) ? teamMap.members : []
    }

    function teamSize() {
        return Number(teamMap.member_count || teamMap.capacity) || 0
    }

    // Five to ten seats: the team's size, at least five, at most ten; null for a free seat.
    function memberSlots() {
        const members = teamMembers()
        const count = Math.min(10, Math.max(5, teamSize(), members.length))
        const list = []
        for (let i = 0; i < count; ++i)
            list.push(i < members.length ? members[i] : null)
        return list
    }

    function paidMemberCount() {
        const paid = Number(teamMap.paid_member_count) || 0
        return paid > 0 ? paid : teamMembers().length
    }

    function memberInitial(member) {
        const source = member || {}
        const name = String(source.nickname || source.name || source.user_name || "员")
        return name.length > 0 ? name.charAt(0) : "员"
    }

    function activateGame(index) {
        const options = gameOptions()
        if (index >= 0 && index < options.length && options[index].available)
            gameSelected(String(options[index].value))
    }

    height: panelHeight

    GlassCard {
        id: queryCard
        objectName: "queryCard"
        width: root.width
        height: 142
        radius: 16
        lightMode: root.lightMode

        Column {
            id: queryColumn
            x: 18
            y: 16
            width: queryCard.width - 36
            spacing: 7

            Row {
                spacing: 9

                Text {
                    text: "输入团码加入拼团"
                    color: root.ink
                    font.pixelSize: 14
                    font.weight: 590
                }

                Text {
                    objectName: "joinedNote"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.teamReady
                    text: "已加入下方拼团 · 输入新的团码可换团"
                    color: root.ink3
                    font.pixelSize: 11
                }
            }

            Text {
                objectName: "queryHint"
                width: queryColumn.width
                text: root.teamReady ? "想加入其他团？向新团长获取团码，查询后自动切换"
                                     : "向团长获取团码，查询拼团详情后选择游戏加入"
                color: root.ink3
                font.pixelSize: 10
            }

            Row {
                spacing: 10

                TextField {
                    id: codeInput
                    objectName: "codeInput"
                    width: queryColumn.width - 126
                    height: 42
                    text: root.teamCode
                    placeholderText: "请输入团码"
                    placeholderTextColor: root.ink4
                    color: root.ink
                    selectByMouse: true
                    font.capitalization: Font.AllUppercase
                    background: Rectangle {
                        radius: 11
                        color: root.lightMode ? "#28ffffff" : "#0fe6eefa"
                        border.width: 1
                        border.color: codeInput.activeFocus ? root.primary : root.controlEdge
                    }
                    onAccepted: root.queryRequested(text)
                }

                GradientButton {
                    objectName: "queryButton"
                    width: 116
                    height: 42
                    radius: 21
                    topColor: root.primary
                    bottomColor: root.accent
                    fontSize: 12
                    text: root.teamReady ? "换团查询" : "查询拼团"
                    active: !root.apiBusy
                    onClicked: root.queryRequested(codeInput.text)
                }
            }
        }
    }

    GlassCard {
        id: resultCard
        objectName: "resultCard"
        y: queryCard.height + 14
        width: root.width
        height: 278
        radius: 16
        lightMode: root.lightMode
        visible: root.teamReady

        readonly property real rowWidth: width - 36

        Row {
            x: 18
            y: 16
            width: resultCard.rowWidth
            height: 28
            spacing: 9

            Text {
                id: resultTitle
                objectName: "resultTitle"
                width: Math.max(150, resultCard.rowWidth - 270)
                text: "拼团详情 · " + String(root.teamMap.node_type_name || root.teamMap.node_type_key || "拼团")
                      + " · " + String(root.teamMap.member_count || root.teamMap.capacity || 5) + "人团"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: root.ink
                font.pixelSize: 14
                font.weight: 590
            }

            Rectangle {
                objectName: "statusChip"
                width: 55
                height: 23
                radius: 12
                color: "#123dffa8"
                border.width: 1
                border.color: "#6a3dffa8"

                Text {
                    anchors.centerIn: parent
                    text: String(root.teamMap.status_label || "进行中")
                    textFormat: Text.PlainText
                    color: root.neon
                    font.pixelSize: 10
                }
            }

            Item {
                width: Math.max(0, resultCard.rowWidth - resultTitle.width - 55 - 92 - 27)
                height: 1
            }

            OutlineButton {
                objectName: "leaveButton"
                width: 92
                height: 28
                radius: 14
                border.color: root.accent
                text: "退出当前团"
                textColor: root.accent
                fontSize: 11
                onClicked: root.leaveRequested()
            }
        }

        Grid {
            objectName: "infoGrid"
            x: 18
            y: 58
            width: resultCard.rowWidth
            columns: 2
            columnSpacing: 34
            rowSpacing: 10

            Repeater {
                model: [
                    { label: "专线节点", value: (root.teamMap.region_name ? root.teamMap.region_name + " · " : "")
                                                + String(root.teamMap.node_type_name || root.teamMap.node_type_key || "—") },
                    { label: "已支付成员", value: root.paidCount + " / "
                                                  + String(root.teamMap.member_count || root.teamMap.capacity || "—") + " 人" },
                    { label: "开团时间", value: root.formatTime(root.teamMap.created_at) },
                    { label: "结束时间", value: root.formatTime(root.teamMap.expire_at) }
                ]

                Column {
                    id: infoCell
                    required property var modelData
                    required property int index

                    width: (resultCard.rowWidth - 34) / 2
                    spacing: 3

                    Text {
                        text: infoCell.modelData.label
                        color: root.ink3
                        font.pixelSize: 11
                    }

                    Text {
                        objectName: "infoValue" + infoCell.index
                        width: infoCell.width
                        text: infoCell.modelData.value
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: root.ink
                        font.pixelSize: 12
                        font.weight: 510
                    }
                }
            }
        }

        Row {
            id: memberRow
            objectName: "memberRow"
            x: 18
            y: 151
            width: resultCard.rowWidth
            spacing: 8

            Repeater {
                model: root.slots

                Rectangle {
                    id: memberCell
                    required property var modelData
                    readonly property bool filled: modelData !== null && modelData !== undefined
                    readonly property var member: filled ? modelData : ({})

                    objectName: filled ? "memberCell" : "emptySlot"
                    width: (memberRow.width - memberRow.spacing * (root.slots.length - 1)) / root.slots.length
                    height: 56
                    radius: 11
                    color: filled ? (root.lightMode ? "#20ffffff" : "#0de6eefa") : "transparent"
                    border.width: 1
                    border.color: filled ? root.edge : "#28ffffff"

                    Rectangle {
                        visible: memberCell.filled
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28
                        height: 28
                        radius: 14
                        color: root.lightMode ? "#24ffffff" : "#16ffffff"

                        Text {
                            objectName: "memberInitial"
                            anchors.centerIn: parent
                            text: root.memberInitial(memberCell.member)
                            textFormat: Text.PlainText
                            color: root.ink2
                            font.pixelSize: 11
                            font.weight: 590
                        }
                    }

                    Column {
                        visible: memberCell.filled
                        x: 49
                        anchors.verticalCenter: parent.verticalCenter
                        width: memberCell.width - 57
                        spacing: 2

                        Text {
                            objectName: "memberName"
                            width: parent.width
                            text: String(memberCell.member.nickname || "团员")
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: root.ink
                            font.pixelSize: 11
                        }

                        Text {
                            objectName: "memberGame"
                            readonly property bool chosen: !!(memberCell.member.game_name || memberCell.member.package_name)
                            text: chosen ? "已选游戏" : "待选择"
                            color: chosen ? root.neon : root.ink3
                            font.pixelSize: 9
                        }
                    }

                    Text {
                        visible: !memberCell.filled
                        anchors.centerIn: parent
                        width: parent.width - 8
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        text: "空位 · 等待加入"
                        color: root.ink4
                        font.pixelSize: 10
                    }
                }
            }
        }

        Row {
            x: 18
            y: 220
            spacing: 8

            OutlineButton {
                id: copyCodeButton
                readonly property string code: String(root.teamMap.team_code || root.teamCode)

                objectName: "copyCodeButton"
                width: 162
                height: 34
                radius: 17
                color: root.selectedFill
                border.color: root.primary
                text: "复制团码 " + code
                textColor: root.primary
                fontSize: 11
                onClicked: root.copyRequested("code", code)
            }

            OutlineButton {
                objectName: "copyLinkButton"
                width: 120
                height: 34
                radius: 17
                border.color: root.primary
                text: "复制分享链接"
                textColor: root.primary
                fontSize: 11
                onClicked: root.copyRequested("link", root.teamMap.invite_link ? String(root.teamMap.invite_link) : "")
            }
        }
    }

    GlassCard {
        id: gameCard
        objectName: "gameCard"
        y: resultCard.y + resultCard.height + 14
        width: root.width
        height: 118
        radius: 16
        lightMode: root.lightMode
        visible: root.teamReady

        Row {
            x: 18
            y: 18
            spacing: 7

            Icon {
                width: 15
                height: 15
                name: "game"
                color: root.primary
            }

            Text {
                text: "加速游戏"
                color: root.ink2
                font.pixelSize: 12
                font.weight: 590
            }
        }

        ThemedComboBox {
            id: gameCombo
            objectName: "gameCombo"
            x: 18
            y: 48
            width: 230
            height: 40
            model: root.gameOptions()
            textRole: "label"
            valueRole: "value"
            currentIndex: root.selectedGameIndex(root.gameOptions())
            displayText: currentIndex >= 0 && currentIndex < count ? textAt(currentIndex) : "请选择游戏"
            onActivated: index => {
                root.activateGame(index)
                // The box moves to the activated entry by itself; it must show the game the
                // page holds, also when the entry was refused (an unavailable game).
                currentIndex = Qt.binding(() => root.selectedGameIndex(root.gameOptions()))
            }
            lightMode: root.lightMode
            ink: root.ink
            ink2: root.ink2
            ink4: root.ink4
            edge: root.controlEdge

            delegate: ItemDelegate {
                id: gameEntry
                required property var modelData
                required property int index

                objectName: "gameEntry"
                width: ListView.view ? ListView.view.width : gameCombo.width
                height: 34
                hoverEnabled: true
                enabled: modelData.available
                highlighted: gameCombo.highlightedIndex === index

                contentItem: Text {
                    leftPadding: 10
                    rightPadding: 8
                    verticalAlignment: Text.AlignVCenter
                    text: gameEntry.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: !gameEntry.enabled ? root.ink4 : (gameEntry.highlighted ? root.ink : root.ink2)
                    font.pixelSize: 11
                }

                background: Rectangle {
                    radius: 7
                    color: gameEntry.highlighted ? (root.lightMode ? "#202f7bf2" : "#2850aaff") : "transparent"
                }

                // The combo then accepts the entry, closes the list and activates it (a second
                // gameSelected with the same id).
                onClicked: {
                    if (modelData.available)
                        root.gameSelected(String(modelData.value))
                }
            }
        }

        Text {
            x: 18
            y: 94
            text: "从剩余坑位中选择游戏，已被团员选定的游戏不可重复选"
            color: root.ink3
            font.pixelSize: 10
        }
    }

    GlassCard {
        id: slotCard
        objectName: "slotCard"
        y: gameCard.y + gameCard.height + 14
        width: root.width
        height: 140
        radius: 16
        lightMode: root.lightMode
        visible: root.teamReady

        readonly property real rowWidth: width - 36

        Row {
            x: 18
            y: 16
            width: slotCard.rowWidth
            height: 22
            spacing: 9

            Text {
                text: "一游一坑"
                color: root.ink
                font.pixelSize: 14
                font.weight: 590
            }

            Rectangle {
                width: 62
                height: 22
                radius: 11
                color: "transparent"
                border.width: 1
                border.color: root.primary

                Text {
                    anchors.centerIn: parent
                    text: "独享拼团"
                    color: root.primary
                    font.pixelSize: 10
                }
            }

            Item {
                width: Math.max(0, slotCard.rowWidth - 270)
                height: 1
            }

            Row {
                spacing: 10

                Text {
                    text: "● 你的坑位"
                    color: root.primary
                    font.pixelSize: 9
                }

                Text {
                    text: "■ 已占用"
                    color: root.accent
                    font.pixelSize: 9
                }

                Text {
                    text: "○ 空闲"
                    color: root.ink3
                    font.pixelSize: 9
                }
            }
        }

        Row {
            id: seatStrip
            objectName: "seatStrip"
            x: 18
            y: 51
            width: slotCard.rowWidth
            spacing: 8

            Repeater {
                model: 10

                Rectangle {
                    id: seatCell
                    required property int index
                    readonly property bool currentSlot: index === 0 && root.selectedGameId !== ""
                    readonly property bool busySlot: index >= 1 && index <= root.paidCount

                    objectName: "seatCell"
                    width: (slotCard.rowWidth - 72) / 10
                    height: 52
                    radius: 10
                    color: currentSlot ? root.selectedFill : "transparent"
                    border.width: 1
                    border.color: currentSlot ? root.primary : (busySlot ? "#66ff8c50" : root.edge)

                    Text {
                        x: 7
                        y: 4
                        text: seatCell.index < 9 ? "0" + (seatCell.index + 1) : String(seatCell.index + 1)
                        color: root.ink4
                        font.pixelSize: 9
                    }

                    Icon {
                        objectName: "seatIcon"
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        name: "game"
                        color: seatCell.currentSlot ? root.primary : (seatCell.busySlot ? root.accent : root.ink4)
                    }
                }
            }
        }

        Text {
            objectName: "slotFooter"
            x: 18
            y: 113
            text: root.selectedGameId !== "" ? "你的坑位 · 01 · 已选择游戏 · 支付后锁定位"
                                             : "选择加速游戏后点亮你的坑位"
            color: root.ink3
            font.pixelSize: 10
        }
    }
}
