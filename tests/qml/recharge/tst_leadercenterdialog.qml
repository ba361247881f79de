import QtQuick
import QtTest
import Vessin
import ".."
import "../standins"
import "RechargeTestKit.js" as Kit

// The leader centre over recording stand-ins of the client and the store, for exact calls
// and records the service does not send; tst_leadercenterservice drives it over the real ones.
Item {
    id: scene
    width: 1100
    height: 700

    TestCase {
        id: testCase
        name: "LeaderCenterDialog"
        when: windowShown

        readonly property var leaderEntry: ({
            is_leader: true,
            node_types: [
                { node_type_id: 1, node_type_key: "std", node_type_name: "标准线路", regions: [
                    { region_id: 11, region_key: "guofu", region_name: "国服" },
                    { region_id: 13, region_key: "rifu", region_name: "日服" }] },
                { node_type_id: 2, node_type_name: "无地区线路" }
            ],
            member_counts: [5, 10],
            price_map: { "1_guofu_5": { product_id: 3003 }, "1_rifu_5": { product_id: 0 },
                         "1_guofu_10": { price: 9 } }
        })
        readonly property var shownTeam: ({
            team_code: "TQX7", name: "周末车队", remaining_slots: 3,
            join_payload: { product_id: 3003, node_type_id: 1, member_count: 5, game_id: 9, team_code: "OLD" },
            order_payload: { product_id: 1 },
            available_games: [{ package_name: "com.a", title: "星海远征" },
                              { game_id: 104, name: "Pixel Siege", available: false },
                              { id: 7, label: "Frost" }],
            games: [{ package_name: "com.other", name: "Other" }]
        })

        Component {
            id: pageComponent
            ThemeBackdrop {
                id: page
                property alias dialog: centre
                property var api: null
                property var store: null
                width: 1100
                height: 700

                LeaderCenterDialog {
                    id: centre
                    anchors.fill: parent
                    opened: true
                    api: page.api
                    dataStore: page.store
                    guid: 4242
                    lightMode: page.lightMode
                    ink: page.ink
                    ink2: page.ink2
                    ink3: page.ink3
                    ink4: page.ink4
                    primary: page.primary
                    accent: page.accent
                    edge: page.edge
                }
            }
        }

        Component {
            id: apiComponent
            RecordingRechargeApi {}
        }

        Component {
            id: storeComponent
            RecordingGlobalData {}
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        property var toasts: null

        function createCentre(storeValues, dialogValues) {
            const api = createTemporaryObject(apiComponent, testCase)
            const store = createTemporaryObject(storeComponent, testCase, storeValues || {})
            const page = createTemporaryObject(pageComponent, scene, { api: api, store: store })
            verify(page)
            toasts = createTemporaryObject(spyComponent, testCase,
                                           { target: page.dialog, signalName: "toastRequested" })
            const values = dialogValues || {}
            for (const key in values)
                page.dialog[key] = values[key]
            waitForRendering(page)
            return { page: page, dialog: page.dialog, api: api, store: store }
        }

        function lastToast() {
            verify(toasts.count > 0, "no toast")
            const args = toasts.signalArguments[toasts.count - 1]
            return [args[0], args[1]]
        }

        function compareWarning(message) {
            compare(lastToast()[0], message)
            compare(lastToast()[1], true)
        }

        function named(item, name) {
            const found = []
            const walk = function(node) {
                for (let i = 0; i < node.children.length; ++i) {
                    const child = node.children[i]
                    if (child.objectName === name)
                        found.push(child)
                    walk(child)
                }
            }
            walk(item)
            return found
        }

        function part(centre, name) {
            const item = findChild(centre.dialog, name)
            verify(item, name)
            return item
        }

        function query(centre, code) {
            part(centre, "teamCodeInput").text = code
            mouseClick(part(centre, "queryButton"))
        }

        // --- State and actions ---

        // Without a client every action stops with a warning instead of a script error.
        function test_actionsWithoutAClient_data() {
            return [
                { tag: "create", act: dialog => dialog.createTeam() },
                { tag: "query", act: function(dialog, centre) {
                    part(centre, "teamCodeInput").text = "TQX7"
                    dialog.queryTeam()
                    compare(dialog.selectedTeamCode, "")
                } },
                { tag: "join", act: function(dialog) {
                    dialog.selectedTeamCode = "TQX7"
                    dialog.selectedGameId = "com.a"
                    dialog.joinTeam()
                } }
            ]
        }

        function test_actionsWithoutAClient(data) {
            const centre = createCentre({ leaderEntry: leaderEntry, leaderTeamDetail: shownTeam })
            const dialog = centre.dialog
            centre.page.api = null
            harness.startMessageCapture()
            data.act(dialog, centre)
            const warnings = harness.capturedMessages("warning")
            harness.stopMessageCapture()
            compare(toasts.count, 1)
            compareWarning("网络管理器未初始化")
            compare(warnings.filter(text => text.indexOf("Error") >= 0), [])
        }

        function test_nonLeaderOnlyJoins() {
            const centre = createCentre({ leaderEntry: {} })
            compare(centre.dialog.section, "join")
            compare(named(part(centre, "tabs"), "tab_join").length, 1)
            compare(named(part(centre, "tabs"), "tab_create").length, 0)
            verify(!part(centre, "createSection").visible)
            centre.dialog.section = "create"
            verify(!part(centre, "createSection").visible)
            centre.dialog.createTeam()
            compareWarning("当前账号暂未开通团长资格")
            compare(centre.api.calls.length, 0)
        }

        function test_defaultsFromTheEntry() {
            const centre = createCentre({ leaderEntry: leaderEntry })
            const dialog = centre.dialog
            compare(dialog.section, "create")
            compare(dialog.selectedLine, "1")
            compare(dialog.selectedRegion, "11")
            compare(dialog.selectedSize, 5)
            compare(named(part(centre, "tabs"), "tab_create").length, 1)
            // A later entry keeps a positive size and a valid line; a non-leader entry while
            // another section is shown leaves it shown.
            dialog.section = "teams"
            centre.store.leaderEntry = { is_leader: false, node_types: leaderEntry.node_types, member_counts: [3, 8] }
            compare(dialog.selectedSize, 5)
            compare(dialog.section, "teams")
            verify(part(centre, "teamsSection").visible)
            compare(named(part(centre, "tabs"), "tab_join").length, 1)
            compare(named(part(centre, "tabs"), "tab_teams").length, 0)
        }

        function test_lineChipChoosesItsFirstRegion() {
            const centre = createCentre({ leaderEntry: leaderEntry })
            const dialog = centre.dialog
            const lines = named(part(centre, "createSection"), "lineChip")
            compare(lines.length, 2)
            compare(lines[0].text, "标准线路")
            dialog.selectedRegion = "13"
            mouseClick(lines[1])
            compare(dialog.selectedLine, "2")
            compare(dialog.selectedRegion, "")
            compare(named(part(centre, "createSection"), "regionChip").length, 0)
            mouseClick(part(centre, "createButton"))
            compareWarning("请选择有效的线路、人数和地区组合")
            // Clicking the selected line again brings the first region back.
            mouseClick(lines[0])
            dialog.selectedRegion = "13"
            mouseClick(lines[0])
            compare(dialog.selectedRegion, "11")
            compare(centre.api.calls.length, 0)
        }

        function test_sizeAndRegionChips() {
            const centre = createCentre({ leaderEntry: leaderEntry })
            const sizes = named(part(centre, "createSection"), "sizeChip")
            compare(sizes.map(chip => chip.text), ["5人", "10人"])
            verify(sizes[0].selected)
            compare(sizes[0].border.color, centre.page.primary)
            mouseClick(sizes[1])
            compare(centre.dialog.selectedSize, 10)
            verify(sizes[1].selected)
            const regions = named(part(centre, "createSection"), "regionChip")
            compare(regions.map(chip => chip.text), ["国服", "日服"])
            mouseClick(regions[1])
            compare(centre.dialog.selectedRegion, "13")
        }

        function test_priceKey_data() {
            return [
                { tag: "number id", line: { node_type_id: 1 }, region: { region_key: "gd" }, size: 5, key: "1_gd_5" },
                { tag: "id as text with a leading zero", line: { node_type_id: "02" }, region: { region_key: "gd" }, size: 3, key: "2_gd_3" },
                { tag: "no node_type_id", line: {}, region: { region_key: "gd" }, size: 5, key: "NaN_gd_5" },
                { tag: "no region_key", line: { node_type_id: 1 }, region: {}, size: 5, key: "1__5" }
            ]
        }

        function test_priceKey(data) {
            const line = Object.assign({ node_type_name: "L", regions: [Object.assign({ region_id: 3 }, data.region)] }, data.line)
            const prices = {}
            prices[data.key] = { product_id: 77 }
            const centre = createCentre({ leaderEntry: { is_leader: true, node_types: [line], member_counts: [data.size],
                                                         price_map: prices } })
            compare(centre.dialog.currentPriceItem().product_id, 77)
        }

        function test_createRefusals_data() {
            return [
                { tag: "price item without product_id", size: 10 },
                { tag: "product_id 0", region: "13" },
                { tag: "no price for the choice", size: 7 },
                // Ids that are not numbers would go out as null ids.
                { tag: "line id not a number", entry: { node_type_id: "std", regions: [{ region_id: 11, region_key: "gd" }] },
                  key: "NaN_gd_5" },
                { tag: "region without region_id", entry: { node_type_id: 1, regions: [{ region_key: "gd" }] },
                  key: "1_gd_5" },
                { tag: "region id not a number", entry: { node_type_id: 1, regions: [{ region_id: "east", region_key: "gd" }] },
                  key: "1_gd_5" }
            ]
        }

        function test_createRefusals(data) {
            let entry = leaderEntry
            if (data.entry) {
                const prices = {}
                prices[data.key] = { product_id: 3003 }
                entry = { is_leader: true, node_types: [data.entry], member_counts: [5], price_map: prices }
            }
            const centre = createCentre({ leaderEntry: entry })
            if (data.size)
                centre.dialog.selectedSize = data.size
            if (data.region)
                centre.dialog.selectedRegion = data.region
            if (data.key)
                verify(centre.dialog.currentPriceItem())
            mouseClick(part(centre, "createButton"))
            compareWarning("请选择有效的线路、人数和地区组合")
            compare(centre.api.calls.length, 0)
        }

        function test_createSendsTheFourNumbers() {
            const centre = createCentre({ leaderEntry: leaderEntry })
            mouseClick(part(centre, "createButton"))
            compare(centre.api.calls.length, 1)
            compare(centre.api.calls[0].name, "createLeaderTeam")
            compare(centre.api.calls[0].args[0], 4242)
            compare(centre.api.calls[0].args[1], { product_id: 3003, node_type_id: 1, country_id: 11, member_count: 5 })
            compare(toasts.count, 0)
        }

        function test_createButtonFollowsBusy() {
            const centre = createCentre({ leaderEntry: leaderEntry })
            const button = part(centre, "createButton")
            compare(button.text, "确认开团")
            compare(button.opacity, 1)
            centre.api.busy = true
            compare(button.text, "正在创建…")
            compare(button.opacity, 0.45)
            mouseClick(button)
            compare(centre.api.calls.length, 0)
        }

        function test_resultHandlers() {
            const centre = createCentre({ leaderEntry: leaderEntry }, { selectedGameId: "com.a" })
            const dialog = centre.dialog
            centre.api.leaderTeamCreated({ team_code: "TNEW01" }, 0)
            compare(dialog.selectedTeamCode, "TNEW01")
            compare(dialog.section, "teams")
            compare(lastToast(), ["团长团创建成功", false])
            compare(dialog.selectedGameId, "com.a")
            centre.api.leaderTeamDetailLoaded({ name: "no code" }, 0)
            compare(dialog.selectedTeamCode, "TNEW01")
            compare(lastToast(), ["团长团信息已更新", false])
            centre.api.leaderTeamDetailLoaded({ team_code: "TOTHER" }, 0)
            compare(dialog.selectedTeamCode, "TOTHER")
            centre.api.leaderTeamCreated({}, 0)
            compare(dialog.selectedTeamCode, "")
            compare(dialog.selectedGameId, "com.a")
            // Closed, the centre still hears the results.
            dialog.opened = false
            centre.api.leaderTeamDetailLoaded({ team_code: "TCLOSED" }, 0)
            compare(dialog.selectedTeamCode, "TCLOSED")
        }

        function test_query_data() {
            return [
                { tag: "blank", typed: "   ", warning: "请输入团码" },
                { tag: "code of another team", typed: "  tzz9 ", code: "tzz9", teamId: 0 },
                { tag: "own team in another case", typed: " tqx7", code: "tqx7", teamId: 5007 },
                { tag: "own team without an id", typed: "TNOID", code: "TNOID", teamId: 0 }
            ]
        }

        function test_query(data) {
            const centre = createCentre({ leaderEntry: {}, leaderTeams: [{ team_code: " TQX7 ", team_id: 5007 },
                                                                         { team_code: "tnoid" }] },
                                        { selectedGameId: "com.a", selectedTeamCode: "BEFORE" })
            query(centre, data.typed)
            if (data.warning) {
                compareWarning(data.warning)
                compare(centre.api.calls.length, 0)
                compare(centre.dialog.selectedTeamCode, "BEFORE")
                return
            }
            compare(centre.api.calls.length, 1)
            compare(centre.api.calls[0].name, "loadLeaderTeamDetail")
            compare(centre.api.calls[0].args, [4242, data.code, data.teamId])
            compare(centre.dialog.selectedTeamCode, data.code)
            compare(centre.dialog.selectedGameId, "")
            // The field keeps what was typed.
            compare(part(centre, "teamCodeInput").text, data.typed)
        }

        function test_join_data() {
            return [
                { tag: "no query yet", team: shownTeam, warning: "请先查询团长团" },
                { tag: "no game chosen", team: shownTeam, code: "TQX7", warning: "请选择可用游戏" },
                // After a failed query the shown team is an earlier one.
                { tag: "shown team is not the queried one", team: shownTeam, code: "TNEW", game: "com.a",
                  warning: "请先查询团长团" },
                { tag: "game the team does not offer", team: shownTeam, code: "TQX7", game: "com.other",
                  warning: "请选择可用游戏" },
                { tag: "unavailable game", team: shownTeam, code: "TQX7", game: "104", warning: "请选择可用游戏" },
                { tag: "join payload", team: shownTeam, code: "TQX7", game: "com.a",
                  sent: { product_id: 3003, node_type_id: 1, member_count: 5, team_code: "TQX7", package_name: "com.a" } },
                { tag: "code compared without case", team: shownTeam, code: "tqx7", game: "7",
                  sent: { product_id: 3003, node_type_id: 1, member_count: 5, team_code: "tqx7", package_name: "7" } },
                { tag: "order payload", code: "TQX7", game: "com.a",
                  team: { team_code: "TQX7", order_payload: { product_id: 9 }, games: [{ package_name: "com.a" }] },
                  sent: { product_id: 9, team_code: "TQX7", package_name: "com.a" } },
                { tag: "no payload", code: "TQX7", game: "com.a",
                  team: { team_code: "TQX7", games: [{ package_name: "com.a" }] },
                  sent: { team_code: "TQX7", package_name: "com.a" } }
            ]
        }

        function test_join(data) {
            const centre = createCentre({ leaderEntry: {}, leaderTeamDetail: data.team },
                                        { selectedTeamCode: data.code || "", selectedGameId: data.game || "" })
            centre.dialog.joinTeam()
            if (data.warning) {
                compareWarning(data.warning)
                compare(centre.api.calls.length, 0)
                return
            }
            compare(centre.api.calls.length, 1)
            compare(centre.api.calls[0].name, "createLeaderJoinOrder")
            compare(centre.api.calls[0].args[0], 4242)
            compare(centre.api.calls[0].args[1], data.sent)
            // The stored team is not changed by the copy.
            compare(centre.store.leaderTeamDetail.join_payload ? centre.store.leaderTeamDetail.join_payload.game_id : 9, 9)
        }

        function test_copyTeamCode_data() {
            return [
                { tag: "empty", code: "", toast: ["当前团还没有团码", true] },
                { tag: "blanks", code: "   ", toast: ["当前团还没有团码", true] },
                { tag: "missing", code: undefined, toast: ["当前团还没有团码", true] },
                { tag: "copied trimmed", code: " TQX7 ", toast: ["团码已复制", false], copied: "TQX7" },
                { tag: "clipboard refuses", code: "TQX7", refuse: true, toast: ["团码复制失败", true], copied: "TQX7" }
            ]
        }

        function test_copyTeamCode(data) {
            const centre = createCentre({ leaderEntry: {}, copyAccepted: !data.refuse })
            centre.dialog.copyTeamCode(data.code)
            compare(lastToast(), data.toast)
            compare(centre.store.copied, data.copied ? [data.copied] : [])
        }

        function test_copyWithoutAStore() {
            const centre = createCentre({ leaderEntry: {} })
            centre.page.store = null
            centre.dialog.copyTeamCode("TQX7")
            compareWarning("团码复制失败")
            compare(centre.dialog.teams, [])
            compare(centre.dialog.team, {})
        }

        function test_teamFigures_data() {
            return [
                { tag: "nothing", team: {}, status: "组团中", current: 0, target: 0 },
                { tag: "missing team", team: undefined, status: "组团中", current: 0, target: 0 },
                { tag: "label wins", team: { status_label: "差两人", status: "formed" }, status: "差两人" },
                { tag: "formed in capitals", team: { status: "FORMED" }, status: "已成团" },
                { tag: "success", team: { group_status: "success" }, status: "已成团" },
                { tag: "pending", team: { status_text: "Pending" }, status: "组团中" },
                { tag: "expired", team: { status: "expired" }, status: "已过期" },
                { tag: "failure", team: { status: "failure" }, status: "成团失败" },
                { tag: "canceled", team: { status: "canceled" }, status: "已关闭" },
                { tag: "unknown kept as sent", team: { status: "Locked" }, status: "Locked" },
                { tag: "paid count present even when 0", team: { paid_member_count: 0, current_members: 4 }, current: 0 },
                { tag: "current members", team: { current_members: 4, joined_count: 2 }, current: 4 },
                { tag: "members list", team: { members: [{}, {}, {}] }, current: 3 },
                { tag: "target falls through 0", team: { member_count: 0, capacity: 5 }, target: 5 },
                { tag: "required members", team: { required_members: 8 }, target: 8 }
            ]
        }

        function test_teamFigures(data) {
            const centre = createCentre({ leaderEntry: {} })
            if (data.status !== undefined)
                compare(centre.dialog.teamStatusText(data.team), data.status)
            if (data.current !== undefined)
                compare(centre.dialog.teamCurrentCount(data.team), data.current)
            if (data.target !== undefined)
                compare(centre.dialog.teamTargetCount(data.team), data.target)
        }

        function test_optionTexts_data() {
            return [
                { tag: "bare number", option: 5, value: "5", text: "5" },
                { tag: "line", option: { node_type_id: 2, node_type_key: "p", node_type_name: "高级" }, value: "2", text: "高级" },
                { tag: "region", option: { region_id: 11, region_key: "gf", region_name: "国服" }, value: "11", text: "国服" },
                { tag: "null id counts as given", option: { node_type_id: null, value: 3 }, value: "null", text: "" },
                { tag: "name only", option: { name: "N" }, value: "N", text: "N" },
                { tag: "key only", option: { node_type_key: "std", label: "L" }, value: "std", text: "L" },
                { tag: "nothing", option: {}, value: "", text: "" }
            ]
        }

        function test_optionTexts(data) {
            const centre = createCentre({ leaderEntry: {} })
            compare(centre.dialog.optionValue(data.option), data.value)
            compare(centre.dialog.optionText(data.option), data.text)
        }

        // --- Frame, teams and join sections ---

        function test_frameSizes_data() {
            return [
                { tag: "800 x 600", width: 800, height: 600, card: [730, 546], area: [682, 388] },
                { tag: "1400 x 900", width: 1400, height: 900, card: [900, 620], area: [852, 462] }
            ]
        }

        function test_frameSizes(data) {
            const centre = createCentre({ leaderEntry: leaderEntry })
            centre.page.width = data.width
            centre.page.height = data.height
            const card = part(centre, "card")
            compare([card.width, card.height], data.card)
            compare(card.x, (data.width - data.card[0]) / 2)
            const area = part(centre, "createSection")
            compare([area.x, area.y, area.width, area.height], [24, 134].concat(data.area))
            compare(centre.dialog.z, 80)
        }

        function test_tabsSwitchSections() {
            const centre = createCentre({ leaderEntry: leaderEntry })
            const tabs = part(centre, "tabs")
            mouseClick(named(tabs, "tab_join")[0])
            compare(centre.dialog.section, "join")
            verify(part(centre, "joinSection").visible)
            verify(!part(centre, "createSection").visible)
            verify(named(tabs, "tab_join")[0].selected)
            mouseClick(named(tabs, "tab_teams")[0])
            verify(part(centre, "teamsSection").visible)
            verify(!part(centre, "joinSection").visible)
        }

        // In the light theme a tab not chosen stands out of the card by at least 3:1.
        function test_idleTabOutline() {
            const centre = createCentre({ leaderEntry: leaderEntry })
            const tab = named(part(centre, "tabs"), "tab_teams")[0]
            verify(!tab.selected)
            centre.page.lightMode = true
            verify(Kit.lowestContrast(tab.border.color, [part(centre, "card").color, part(centre, "leaderMask").color],
                                      true) >= 3)
            centre.page.lightMode = false
            compare(tab.border.color, centre.page.edge)
        }

        function test_maskAndClose() {
            const centre = createCentre({ leaderEntry: {} })
            const closed = createTemporaryObject(spyComponent, testCase, { target: centre.dialog, signalName: "closeRequested" })
            mouseClick(centre.dialog, 5, 5)
            mouseClick(part(centre, "card"), 400, 30)
            compare(closed.count, 0)
            mouseClick(part(centre, "closeButton"))
            compare(closed.count, 1)
            centre.dialog.opened = false
            verify(!centre.dialog.visible)
        }

        function test_teamRows() {
            const centre = createCentre({ leaderEntry: leaderEntry, leaderTeams: [
                { name: "周末车队", title: "T", team_code: "TQX7", paid_member_count: 2, member_count: 5, status: "forming" },
                { title: "只有标题", team_code: "  ", current_members: 1, capacity: 3, status_label: "已成团" },
                {}
            ] }, { section: "teams" })
            const list = part(centre, "teamList")
            compare(list.count, 3)
            compare(part(centre, "teamsSubtitle").text, "点击团队可查看团码与成团进度")
            const texts = []
            for (let i = 0; i < 3; ++i) {
                const row = list.itemAtIndex(i)
                texts.push([findChild(row, "teamName").text, findChild(row, "teamCodeText").text,
                            findChild(row, "copyCodeButton").visible, findChild(row, "teamSeats").text,
                            findChild(row, "teamStatus").text])
            }
            compare(texts, [["周末车队", "团码：TQX7", true, "2/5 人", "组团中"],
                            ["只有标题", "团码：  ", true, "1/3 人", "已成团"],
                            ["团长团", "团码：—", false, "0/0 人", "组团中"]])
            mouseClick(findChild(list.itemAtIndex(0), "copyCodeButton"))
            compare(centre.store.copied, ["TQX7"])
            compare(lastToast(), ["团码已复制", false])
            // A code of blanks is offered for copying, and then there is nothing to copy.
            mouseClick(findChild(list.itemAtIndex(1), "copyCodeButton"))
            compareWarning("当前团还没有团码")
            compare(centre.store.copied, ["TQX7"])
            centre.store.leaderTeams = []
            compare(list.count, 0)
            compare(part(centre, "teamsSubtitle").text, "暂无开团记录")
        }

        function test_manyTeamsScroll() {
            const teams = []
            for (let i = 0; i < 20; ++i)
                teams.push({ name: "团 " + (i + 1), team_code: "T" + i })
            const centre = createCentre({ leaderEntry: leaderEntry, leaderTeams: teams }, { section: "teams" })
            const list = part(centre, "teamList")
            compare(list.count, 20)
            verify(list.clip)
            verify(list.contentHeight > list.height)
            list.positionViewAtEnd()
            waitForRendering(list)
            compare(findChild(list.itemAtIndex(19), "teamName").text, "团 20")
        }

        function test_joinSectionStates() {
            const centre = createCentre({ leaderEntry: {} })
            const dialog = centre.dialog
            verify(!part(centre, "teamDetails").visible)
            verify(!part(centre, "buyButton").visible)
            compare(part(centre, "joinGamesViewport").height, 0)
            centre.store.leaderTeamDetail = shownTeam
            waitForRendering(centre.page)
            compare(part(centre, "teamDetails").text, "周末车队 · 团码 TQX7 · 剩余 3 席")
            compare(part(centre, "joinGamesViewport").height, 205)
            const chips = named(part(centre, "joinGamesFlow"), "joinGameChip")
            // available_games wins over games.
            compare(chips.map(chip => chip.text), ["星海远征", "Pixel Siege", "Frost"])
            compare(chips.map(chip => chip.gameValue), ["com.a", "104", "7"])
            compare(chips[1].opacity, 0.38)
            const buy = part(centre, "buyButton")
            compare(buy.opacity, 0.45)
            mouseClick(chips[1])
            compare(dialog.selectedGameId, "")
            mouseClick(chips[0])
            compare(dialog.selectedGameId, "com.a")
            verify(chips[0].selected)
            compare(buy.opacity, 1)
            centre.api.busy = true
            compare(buy.opacity, 0.45)
            mouseClick(buy)
            compare(centre.api.calls.length, 0)
            centre.api.busy = false
            // Shown before any query of this centre: buying asks for a query first.
            mouseClick(buy)
            compareWarning("请先查询团长团")
            compare(centre.api.calls.length, 0)
            dialog.selectedTeamCode = "TQX7"
            mouseClick(buy)
            compare(centre.api.calls.length, 1)
            compare(centre.api.calls[0].name, "createLeaderJoinOrder")
        }

        function test_joinDetailsFallbacks() {
            const centre = createCentre({ leaderEntry: {}, leaderTeamDetail: { team_code: "TQX7" } })
            compare(part(centre, "teamDetails").text, "团长团 · 团码 TQX7 · 剩余 — 席")
            compare(named(part(centre, "joinGamesFlow"), "joinGameChip").length, 0)
            verify(part(centre, "joinGamesViewport").visible)
            centre.store.leaderTeamDetail = {}
            verify(!part(centre, "teamDetails").visible)
        }

        function test_screenshots() {
            const teams = [{ name: "周末车队", team_code: "TQX7AB", paid_member_count: 2, member_count: 5, status: "forming" },
                           { name: "夜猫子团", team_code: "TNIGHT", paid_member_count: 3, member_count: 3, status: "formed" }]
            const centre = createCentre({ leaderEntry: leaderEntry, leaderTeams: teams, leaderTeamDetail: shownTeam })
            verify(harness.saveThemeScreenshots(centre.page, "leader-centre-create", centre.page, "lightMode"))
            centre.dialog.section = "teams"
            verify(harness.saveThemeScreenshots(centre.page, "leader-centre-teams", centre.page, "lightMode"))
            centre.dialog.section = "join"
            part(centre, "teamCodeInput").text = "TQX7"
            centre.dialog.selectedGameId = "com.a"
            verify(harness.saveThemeScreenshots(centre.page, "leader-centre-join", centre.page, "lightMode"))
        }
    }
}
