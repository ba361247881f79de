import QtQuick
import QtTest
import Vessin
import ".."

// The leader join panel fed with team records of the shapes the service sends.
Item {
    id: scene
    width: 1000
    height: 800

    TestCase {
        id: testCase
        name: "LeaderJoinPanel"
        when: windowShown

        readonly property var games: [
            { package_name: "com.a", title: "星海远征" },
            { game_id: 104, name: "Pixel Siege", available: false },
            { id: 7, game_name: "Frost", available: 0 },
            { title: "无值游戏" },
            { value: "v9", label: "标签游戏", available: "false" }
        ]

        Component {
            id: pageComponent
            ThemeBackdrop {
                id: page
                property alias panel: joinPanel
                width: 1000
                height: 800

                LeaderJoinPanel {
                    id: joinPanel
                    x: 20
                    y: 20
                    width: 900
                    lightMode: page.lightMode
                    ink: page.ink
                    ink2: page.ink2
                    ink3: page.ink3
                    ink4: page.ink4
                    primary: page.primary
                    accent: page.accent
                    neon: page.neon
                    edge: page.edge
                }
            }
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        function createPanel(properties) {
            const page = createTemporaryObject(pageComponent, scene)
            verify(page)
            const values = properties || {}
            for (const key in values)
                page.panel[key] = values[key]
            waitForRendering(page)
            return page
        }

        function part(page, name) {
            const item = findChild(page.panel, name)
            verify(item, name)
            return item
        }

        function named(item, name) {
            const found = []
            const walk = function(node) {
                for (let i = 0; i < node.children.length; ++i) {
                    if (node.children[i].objectName === name)
                        found.push(node.children[i])
                    walk(node.children[i])
                }
            }
            walk(item)
            return found
        }

        function people(count) {
            const list = []
            for (let i = 0; i < count; ++i)
                list.push({ nickname: "玩家" + (i + 1), game_name: "G" })
            return list
        }

        function test_readyOnlyForTheQueriedCode_data() {
            return [
                { tag: "same code", code: "TQX7", queried: "TQX7", ready: true },
                { tag: "reply in another case", code: "tqx7", queried: "TQX7", ready: true },
                // The same rule as the page's checkout: blanks around a code are no part of it.
                { tag: "reply with blanks around", code: " TQX7 ", queried: "TQX7", ready: true },
                { tag: "blanks only", code: "  ", queried: "", ready: false },
                { tag: "another code", code: "TABC", queried: "TQX7", ready: false },
                { tag: "no code", code: "", queried: "", ready: false },
                { tag: "nothing queried", code: "TQX7", queried: "", ready: false }
            ]
        }

        function test_readyOnlyForTheQueriedCode(data) {
            const page = createPanel({ team: { team_code: data.code }, teamCode: data.queried })
            const panel = page.panel
            compare(panel.teamReady, data.ready)
            compare(panel.height, data.ready ? 706 : 142)
            for (const name of ["resultCard", "gameCard", "slotCard"])
                compare(part(page, name).visible, data.ready, name)
            compare(part(page, "joinedNote").visible, data.ready)
            compare(part(page, "queryHint").text, data.ready ? "想加入其他团？向新团长获取团码，查询后自动切换"
                                                             : "向团长获取团码，查询拼团详情后选择游戏加入")
            compare(part(page, "queryButton").text, data.ready ? "换团查询" : "查询拼团")
        }

        function test_cardPlaces() {
            const page = createPanel({ team: { team_code: "TQX7" }, teamCode: "TQX7" })
            compare(part(page, "resultCard").y, 156)
            compare(part(page, "gameCard").y, 448)
            compare(part(page, "slotCard").y, 580)
            compare(part(page, "slotCard").y + part(page, "slotCard").height, 720)
        }

        function test_memberSlots_data() {
            return [
                { tag: "nothing", team: {}, slots: 5, filled: 0, paid: "0 / — 人", title: "拼团详情 · 拼团 · 5人团" },
                { tag: "eight seats, three members", team: { member_count: 8, members: people(3) }, slots: 8, filled: 3,
                  paid: "3 / 8 人", title: "拼团详情 · 拼团 · 8人团" },
                { tag: "twenty seats", team: { member_count: 20 }, slots: 10, filled: 0, paid: "0 / 20 人" },
                { tag: "twelve members", team: { capacity: 3, members: people(12) }, slots: 10, filled: 10, paid: "12 / 3 人" },
                { tag: "size not a number", team: { member_count: "many", members: people(7) }, slots: 7, filled: 7 },
                { tag: "null member", team: { member_count: 5, members: [{ nickname: "A" }, null, { nickname: "C" }] },
                  slots: 5, filled: 2, paid: "3 / 5 人" },
                { tag: "paid count wins", team: { paid_member_count: 4, member_count: 5, members: people(1) },
                  slots: 5, filled: 1, paid: "4 / 5 人" }
            ]
        }

        function test_memberSlots(data) {
            const page = createPanel({ team: Object.assign({ team_code: "TQX7" }, data.team), teamCode: "TQX7" })
            const row = part(page, "memberRow")
            const filled = named(row, "memberCell")
            const empty = named(row, "emptySlot")
            compare(filled.length + empty.length, data.slots)
            compare(filled.length, data.filled)
            if (data.paid)
                compare(findChild(page.panel, "infoValue1").text, data.paid)
            if (data.title)
                compare(part(page, "resultTitle").text, data.title)
            // The cells share the row: W less the gaps, in equal parts.
            const width = (row.width - 8 * (data.slots - 1)) / data.slots
            compare((filled.length ? filled[0] : empty[0]).width, width)
        }

        function test_memberTexts() {
            const page = createPanel({ teamCode: "TQX7", team: { team_code: "TQX7", members: [
                { nickname: "阿飞", game_name: "王者" }, { name: "Bob" }, { user_name: "carol", package_name: "com.x" }, {}
            ] } })
            const cells = named(part(page, "memberRow"), "memberCell")
            compare(cells.map(cell => findChild(cell, "memberInitial").text), ["阿", "B", "c", "员"])
            compare(cells.map(cell => findChild(cell, "memberName").text), ["阿飞", "团员", "团员", "团员"])
            compare(cells.map(cell => findChild(cell, "memberGame").text), ["已选游戏", "待选择", "已选游戏", "待选择"])
            compare(findChild(cells[0], "memberGame").color, page.neon)
            compare(findChild(cells[1], "memberGame").color, page.ink3)
        }

        function test_infoValues() {
            const created = 1700000000
            const page = createPanel({ teamCode: "TQX7", team: { team_code: "TQX7", region_name: "华东", node_type_key: "std",
                                                                  created_at: created, expire_at: "2024-01-01",
                                                                  status_label: "已满员" } })
            compare(findChild(page.panel, "infoValue0").text, "华东 · std")
            compare(findChild(page.panel, "infoValue2").text, Qt.formatDateTime(new Date(created * 1000), "yyyy-MM-dd hh:mm"))
            compare(findChild(page.panel, "infoValue3").text, "—")
            compare(part(page, "resultTitle").text, "拼团详情 · std · 5人团")
            compare(page.panel.formatTime(0), "—")
            compare(page.panel.formatTime(undefined), "—")
        }

        function test_copyAndLeaveButtons() {
            const page = createPanel({ teamCode: "TQX7", team: { team_code: "tqx7", invite_link: "https://example.invalid/j/tqx7" } })
            const copied = createTemporaryObject(spyComponent, testCase, { target: page.panel, signalName: "copyRequested" })
            const left = createTemporaryObject(spyComponent, testCase, { target: page.panel, signalName: "leaveRequested" })
            // The code as the reply spells it.
            compare(part(page, "copyCodeButton").text, "复制团码 tqx7")
            mouseClick(part(page, "copyCodeButton"))
            mouseClick(part(page, "copyLinkButton"))
            compare([copied.signalArguments[0][0], copied.signalArguments[0][1]], ["code", "tqx7"])
            compare([copied.signalArguments[1][0], copied.signalArguments[1][1]], ["link", "https://example.invalid/j/tqx7"])
            page.panel.team = { team_code: "TQX7" }
            mouseClick(part(page, "copyLinkButton"))
            compare([copied.signalArguments[2][0], copied.signalArguments[2][1]], ["link", ""])
            mouseClick(part(page, "leaveButton"))
            compare(left.count, 1)
        }

        function test_queryRequests() {
            const page = createPanel({ teamCode: "" })
            const asked = createTemporaryObject(spyComponent, testCase, { target: page.panel, signalName: "queryRequested" })
            const input = part(page, "codeInput")
            // As typed: editing keeps the field's binding to the page's code.
            input.insert(0, " tqx7 ")
            mouseClick(part(page, "queryButton"))
            compare(asked.signalArguments[0][0], " tqx7 ")
            page.panel.apiBusy = true
            compare(part(page, "queryButton").opacity, 0.45)
            mouseClick(part(page, "queryButton"))
            compare(asked.count, 1)
            // Enter still asks while the client is busy.
            input.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(asked.count, 2)
            compare(asked.signalArguments[1][0], " tqx7 ")
            // The field shows the code the page normalised.
            page.panel.teamCode = "TQX7"
            compare(input.text, "TQX7")
            compare(input.font.capitalization, Font.AllUppercase)
        }

        function test_gameOptions() {
            const page = createPanel({ teamCode: "TQX7", team: { team_code: "TQX7" }, availableGames: games })
            const panel = page.panel
            const options = panel.gameOptions()
            compare(options, [{ label: "星海远征", value: "com.a", available: true },
                              { label: "Pixel Siege", value: "104", available: false },
                              { label: "Frost", value: "7", available: true },
                              { label: "标签游戏", value: "v9", available: true }])
            const combo = part(page, "gameCombo")
            compare(combo.currentIndex, -1)
            compare(part(page, "gameComboText").text, "请选择游戏")
            compare(part(page, "gameComboText").color, page.ink4)
            panel.selectedGameId = "7"
            compare(combo.currentIndex, 2)
            compare(part(page, "gameComboText").text, "Frost")
            compare(part(page, "gameComboText").color, page.ink)
            panel.selectedGameId = "gone"
            compare(combo.currentIndex, -1)
        }

        function test_entryClickSelectsTwice() {
            const page = createPanel({ teamCode: "TQX7", team: { team_code: "TQX7" }, availableGames: games })
            const panel = page.panel
            panel.gameSelected.connect(function(id) { panel.selectedGameId = id })
            const chosen = createTemporaryObject(spyComponent, testCase, { target: panel, signalName: "gameSelected" })
            const combo = part(page, "gameCombo")
            mouseClick(combo)
            tryCompare(combo.popup, "opened", true)
            const list = combo.popup.contentItem
            tryVerify(function() { return list.count === 4 && list.itemAtIndex(3) !== null })
            // An unavailable entry does nothing and the list stays open.
            mouseClick(list.itemAtIndex(1))
            compare(chosen.count, 0)
            verify(combo.popup.visible)
            mouseClick(list.itemAtIndex(2))
            compare(chosen.count, 2)
            compare(chosen.signalArguments[0][0], "7")
            compare(chosen.signalArguments[1][0], "7")
            tryCompare(combo.popup, "visible", false)
            compare(part(page, "gameComboText").text, "Frost")
            // A new query clears the choice: the combo follows.
            panel.selectedGameId = ""
            compare(combo.currentIndex, -1)
            compare(part(page, "gameComboText").text, "请选择游戏")
        }

        function test_popupHeight_data() {
            return [
                { tag: "none", count: 0, height: 12 },
                { tag: "seven", count: 7, height: 250 },
                { tag: "eight", count: 8, height: 280 },
                { tag: "twenty", count: 20, height: 280 }
            ]
        }

        function test_popupHeight(data) {
            const list = []
            for (let i = 0; i < data.count; ++i)
                list.push({ package_name: "com.g" + i, title: "游戏 " + i })
            const page = createPanel({ teamCode: "TQX7", team: { team_code: "TQX7" }, availableGames: list })
            const combo = part(page, "gameCombo")
            mouseClick(combo)
            tryCompare(combo.popup, "opened", true)
            tryCompare(combo.popup, "height", data.height)
            keyClick(Qt.Key_Escape)
            tryCompare(combo.popup, "visible", false)
        }

        function test_seatStrip_data() {
            return [
                { tag: "nothing paid, no game", paid: 0, game: "", busy: [], own: false },
                { tag: "three paid", paid: 3, game: "", busy: [1, 2, 3], own: false },
                { tag: "nine paid with a game", paid: 9, game: "com.a", busy: [1, 2, 3, 4, 5, 6, 7, 8, 9], own: true },
                { tag: "twelve paid", paid: 12, game: "com.a", busy: [1, 2, 3, 4, 5, 6, 7, 8, 9], own: true }
            ]
        }

        function test_seatStrip(data) {
            const page = createPanel({ teamCode: "TQX7", selectedGameId: data.game,
                                       team: { team_code: "TQX7", member_count: 5, paid_member_count: data.paid } })
            const cells = named(part(page, "seatStrip"), "seatCell")
            compare(cells.length, 10)
            for (let i = 0; i < 10; ++i) {
                const busy = data.busy.indexOf(i) >= 0
                const own = i === 0 && data.own
                compare(cells[i].busySlot, busy, "cell " + i)
                compare(cells[i].currentSlot, own, "cell " + i)
                compare(cells[i].border.color, own ? page.primary : (busy ? Qt.color("#66ff8c50") : page.edge), "cell " + i)
                compare(findChild(cells[i], "seatIcon").color, own ? page.primary : (busy ? page.accent : page.ink4))
            }
            compare(cells[0].color, data.own ? Qt.color("#2050aaff") : Qt.color("transparent"))
            compare(part(page, "slotFooter").text, data.own ? "你的坑位 · 01 · 已选择游戏 · 支付后锁定位"
                                                            : "选择加速游戏后点亮你的坑位")
            compare(cells[0].width, (part(page, "slotCard").width - 36 - 72) / 10)
        }

        function test_screenshots() {
            const page = createPanel({ teamCode: "TQX7", selectedGameId: "com.a", availableGames: games, team: {
                team_code: "TQX7", node_type_name: "高级拼团线路", region_name: "国服", member_count: 5,
                paid_member_count: 2, status_label: "进行中", created_at: 1700000000, expire_at: 1700086400,
                members: [{ nickname: "阿飞", game_name: "王者荣耀" }, { nickname: "小鱼", package_name: "com.x" }] } })
            verify(harness.saveThemeScreenshots(page, "leader-join-panel", page, "lightMode"))
            const empty = createPanel({ teamCode: "" })
            verify(harness.saveThemeScreenshots(empty, "leader-join-panel-query", empty, "lightMode"))
        }
    }
}
