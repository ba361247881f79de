pragma ComponentBehavior: Bound

import QtQuick
import Vessin
import "RechargeLogic.js" as Logic
import "LeaderTeamLogic.js" as TeamLogic
import "RechargeSelection.js" as Selection

// The team leader centre: open a leader team, list one's teams, join a team by its code.
// It calls the purchase client itself and shows what the store holds of the leader records.
Item {
    id: root

    property bool opened: false
    property var api: null
    property var dataStore: null
    property int guid: 0
    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color edge: "#48ffffff"

    signal closeRequested()
    signal toastRequested(string message, bool warning)

    readonly property var entry: dataStore ? dataStore.leaderEntry : ({ is_leader: false })
    readonly property var teams: dataStore ? dataStore.leaderTeams : []
    readonly property var team: dataStore ? dataStore.leaderTeamDetail : ({})
    readonly property bool isLeader: !!entry && !!entry.is_leader
    readonly property var nodeOptions: entry && entry.node_types ? entry.node_types : []
    readonly property var regionOptions: regionsOf(selectedNodeOption())
    readonly property var sizeOptions: entry && entry.member_counts ? entry.member_counts : []
    readonly property bool busy: !!api && api.busy
    readonly property var teamGames: listOf(team, ["available_games", "games"])
    // Outline of the tabs, chips and fields not chosen.
    readonly property color controlEdge: Logic.idleOutline(lightMode, ink2, edge)
    readonly property var tabList: isLeader
                                   ? [{ key: "create", title: "团长开团" }, { key: "teams", title: "我的开团" },
                                      { key: "join", title: "加入团长团" }]
                                   : [{ key: "join", title: "加入团长团" }]

    property string section: "create"
    property string selectedLine: ""
    property string selectedRegion: ""
    property int selectedSize: 0
    property string selectedGameId: ""
    property string selectedTeamCode: ""

    function listOf(object, keys) {
        return Logic.listValue(object, keys)
    }

    function optionValue(option) {
        return TeamLogic.optionValue(option)
    }

    function optionText(option) {
        return TeamLogic.optionText(option)
    }

    function regionsOf(lineOption) {
        return lineOption && lineOption.regions ? lineOption.regions : []
    }

    function selectedNodeOption() {
        return TeamLogic.findOption(nodeOptions, selectedLine)
    }

    function selectedRegionOption() {
        return TeamLogic.findOption(regionOptions, selectedRegion)
    }

    function currentPriceItem() {
        const line = selectedNodeOption()
        const region = selectedRegionOption()
        if (!line || !region || selectedSize <= 0)
            return null
        const prices = entry.price_map || {}
        return prices[TeamLogic.priceKey(line, region, selectedSize)] || null
    }

    function teamStatusText(team) {
        return TeamLogic.teamStatusText(team)
    }

    function teamCurrentCount(team) {
        return TeamLogic.teamCurrentCount(team)
    }

    function teamTargetCount(team) {
        return TeamLogic.teamTargetCount(team)
    }

    function copyMap(source) {
        return Selection.copyMap(source)
    }

    function warn(message) {
        toastRequested(message, true)
    }

    // A missing client would leave the action half done.
    function clientReady() {
        if (api)
            return true
        warn("网络管理器未初始化")
        return false
    }

    function copyTeamCode(code) {
        const text = code === undefined || code === null ? "" : String(code).trim()
        if (text.length === 0) {
            warn("当前团还没有团码")
            return
        }
        if (dataStore && dataStore.copyToClipboard(text))
            toastRequested("团码已复制", false)
        else
            warn("团码复制失败")
    }

    function chooseLine(value) {
        selectedLine = value
        const regions = regionsOf(TeamLogic.findOption(nodeOptions, value))
        selectedRegion = regions.length > 0 ? optionValue(regions[0]) : ""
    }

    // Reads entry itself rather than the bindings derived from it: in entry's own change
    // handler those may not have caught up yet.
    function initializeEntry(nextEntry) {
        const leader = !!entry && !!entry.is_leader
        const lines = entry && entry.node_types ? entry.node_types : []
        if (!leader && section === "create")
            section = "join"
        if (!TeamLogic.findOption(lines, selectedLine) && lines.length > 0)
            selectedLine = optionValue(lines[0])
        const regions = regionsOf(TeamLogic.findOption(lines, selectedLine))
        if (!TeamLogic.findOption(regions, selectedRegion))
            selectedRegion = regions.length > 0 ? optionValue(regions[0]) : ""
        const sizes = entry ? listOf(entry, ["member_counts"]) : []
        if (selectedSize <= 0 && sizes.length > 0)
            selectedSize = Number(optionValue(sizes[0]))
    }

    function createTeam() {
        if (!isLeader) {
            warn("当前账号暂未开通团长资格")
            return
        }
        const line = selectedNodeOption()
        const region = selectedRegionOption()
        const price = currentPriceItem()
        // Ids that are not numbers would go out as null: the service must never see such a team.
        if (!line || !region || !price || !(Number(price.product_id || 0) > 0) || selectedSize <= 0
                || !TeamLogic.isNumericId(line.node_type_id) || !TeamLogic.isNumericId(region.region_id)) {
            warn("请选择有效的线路、人数和地区组合")
            return
        }
        if (!clientReady())
            return
        api.createLeaderTeam(guid, {
            product_id: Number(price.product_id),
            node_type_id: Number(line.node_type_id),
            country_id: Number(region.region_id),
            member_count: selectedSize
        })
    }

    function queryTeam() {
        const code = joinSection.codeText.trim()
        if (code.length === 0) {
            warn("请输入团码")
            return
        }
        if (!clientReady())
            return
        selectedTeamCode = code
        selectedGameId = ""
        api.loadLeaderTeamDetail(guid, code, Selection.leaderTeamIdForCode(teams, Selection.normalizedCode(code)))
    }

    function offersGame(gameId) {
        for (let i = 0; i < teamGames.length; ++i) {
            if (TeamLogic.gameAvailable(teamGames[i]) && TeamLogic.gameValue(teamGames[i]) === gameId)
                return true
        }
        return false
    }

    function joinTeam() {
        // The seat goes to the team on screen only: after a failed query the shown team is an
        // earlier one, whose payload must not travel with the newly typed code.
        if (selectedTeamCode.length === 0 || !Selection.leaderTeamMatches(team, selectedTeamCode)) {
            warn("请先查询团长团")
            return
        }
        if (selectedGameId.length === 0 || !offersGame(selectedGameId)) {
            warn("请选择可用游戏")
            return
        }
        if (!clientReady())
            return
        api.createLeaderJoinOrder(guid, Selection.leaderSeatSelection(team, selectedTeamCode, selectedGameId))
    }

    visible: opened
    z: 80

    onEntryChanged: initializeEntry(entry)
    onOpenedChanged: {
        if (opened)
            openingSettled.restart()
    }
    Component.onCompleted: initializeEntry(entry)

    // Runs initializeEntry on the next turn of the event loop, once the bindings of the
    // opening have settled.
    Timer {
        id: openingSettled
        interval: 0
        onTriggered: root.initializeEntry(root.entry)
    }

    Connections {
        target: root.api

        function onLeaderTeamCreated(team, serverTime) {
            root.selectedTeamCode = team && team.team_code ? String(team.team_code) : ""
            root.section = "teams"
            root.toastRequested("团长团创建成功", false)
        }

        function onLeaderTeamDetailLoaded(team, serverTime) {
            if (team && team.team_code)
                root.selectedTeamCode = String(team.team_code)
            root.toastRequested("团长团信息已更新", false)
        }
    }

    DialogMask {
        objectName: "leaderMask"
        color: root.lightMode ? "#66000000" : "#98000000"
    }

    GlassCard {
        id: card
        objectName: "card"
        anchors.centerIn: parent
        width: Math.min(900, root.width - 70)
        height: Math.min(620, root.height - 54)
        lightMode: root.lightMode
        color: root.lightMode ? "#f7edf2f9" : "#f4070c18"
        radius: 22

        Text {
            x: 24
            y: 20
            text: "团长中心"
            color: root.ink
            font.pixelSize: 19
            font.weight: 590
        }

        Text {
            x: 24
            y: 49
            text: "开团不产生订单；购买席位后使用微信扫码支付"
            color: root.ink3
            font.pixelSize: 11
        }

        DialogCloseButton {
            objectName: "closeButton"
            x: card.width - 54
            y: 16
            iconColor: root.ink3
            hoverColor: root.lightMode ? "#182f7bf2" : "#1850aaff"
            onClicked: root.closeRequested()
        }

        Row {
            id: tabs
            objectName: "tabs"
            x: 24
            y: 82
            spacing: 8

            Repeater {
                model: root.tabList

                ChoiceChip {
                    required property var modelData

                    objectName: "tab_" + modelData.key
                    width: 118
                    height: 36
                    text: modelData.title
                    selected: root.section === modelData.key
                    lightMode: root.lightMode
                    primary: root.primary
                    edge: root.controlEdge
                    textColor: root.ink2
                    selectedTextColor: root.primary
                    selectedWeight: 590
                    onClicked: root.section = modelData.key
                }
            }
        }

        LeaderCreateSection {
            id: createSection
            objectName: "createSection"
            x: 24
            y: 134
            width: card.width - 48
            height: card.height - 158
            visible: root.isLeader && root.section === "create"
            lightMode: root.lightMode
            ink: root.ink
            ink2: root.ink2
            ink3: root.ink3
            primary: root.primary
            accent: root.accent
            edge: root.controlEdge
            nodeOptions: root.nodeOptions
            sizeOptions: root.sizeOptions
            regionOptions: root.regionOptions
            selectedLine: root.selectedLine
            selectedRegion: root.selectedRegion
            selectedSize: root.selectedSize
            busy: root.busy
            canCreate: root.isLeader && !!root.api && !root.busy
            onLineChosen: value => root.chooseLine(value)
            onSizeChosen: size => root.selectedSize = size
            onRegionChosen: value => root.selectedRegion = value
            onCreateClicked: root.createTeam()
        }

        LeaderTeamsSection {
            id: teamsSection
            objectName: "teamsSection"
            x: 24
            y: 134
            width: card.width - 48
            height: card.height - 158
            visible: root.section === "teams"
            lightMode: root.lightMode
            ink: root.ink
            ink3: root.ink3
            primary: root.primary
            edge: root.edge
            teams: root.teams
            onCopyRequested: code => root.copyTeamCode(code)
        }

        LeaderJoinSection {
            id: joinSection
            objectName: "joinSection"
            x: 24
            y: 134
            width: card.width - 48
            height: card.height - 158
            visible: root.section === "join"
            lightMode: root.lightMode
            ink: root.ink
            ink2: root.ink2
            ink4: root.ink4
            primary: root.primary
            accent: root.accent
            edge: root.controlEdge
            team: root.team
            games: root.teamGames
            selectedGameId: root.selectedGameId
            canBuy: root.selectedGameId.length > 0 && !!root.api && !root.busy
            onQueryClicked: root.queryTeam()
            onGameChosen: value => root.selectedGameId = value
            onJoinClicked: root.joinTeam()
        }
    }
}
