import QtQuick
import QtTest
import Vessin
import ".."
import "RechargeTestKit.js" as Kit

// "我的拼团" fed with group records and orders of the shapes the service sends.
// TestCase itself is invisible: the views under test live in this scene.
Item {
    id: scene
    width: 1100
    height: 700

    TestCase {
        id: testCase
        name: "GroupDetailDialog"
        when: windowShown

        readonly property var paidOrder: ({ order_id: 41, product_name: "拼团 · 5 人月卡", payment_status: "paid",
                                            pay_amount: 30, game_name: "原神", package_name: "com.mihoyo.ys" })
        readonly property var unpaidOrder: ({ order_id: 42, plan_name: "拼团季卡", payment_status: "pending_payment",
                                              amount: { order_price: 12.5 } })

        Component {
            id: pageComponent
            ThemeBackdrop {
                id: page
                property alias dialog: groupDialog
                width: 1100
                height: 700

                GroupDetailDialog {
                    id: groupDialog
                    anchors.fill: parent
                    opened: true
                    lightMode: page.lightMode
                    ink: page.ink
                    ink2: page.ink2
                    ink3: page.ink3
                    ink4: page.ink4
                    primary: page.primary
                    neon: page.neon
                    edge: page.edge
                }
            }
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        function createPage(properties) {
            const page = createTemporaryObject(pageComponent, scene)
            verify(page)
            const values = properties || {}
            for (const key in values)
                page.dialog[key] = values[key]
            waitForRendering(page)
            return page
        }

        function part(page, name) {
            const item = findChild(page.dialog, name)
            verify(item, name)
            return item
        }

        function memberRows(page) {
            const list = part(page, "gameArea")
            const rows = []
            for (let i = 0; i < list.count; ++i) {
                list.positionViewAtIndex(i, ListView.Contain)
                const row = list.itemAtIndex(i)
                rows.push({ seat: findChild(row, "seatNumber").text, text: findChild(row, "memberText").text,
                            state: findChild(row, "memberState").text, stateColor: findChild(row, "memberState").color })
            }
            return rows
        }

        function people(count) {
            const list = []
            for (let i = 0; i < count; ++i)
                list.push({ nickname: "玩家" + (i + 1), game_name: "王者荣耀", pay_status: "paid" })
            return list
        }

        function test_derivedTexts_data() {
            return [
                { tag: "five seats, two members", orders: [paidOrder], selected: 41,
                  group: { team: { team_size: 5, team_id: 57, members: people(2) } },
                  seats: ["01", "02"], progress: "2 / 5 人", label: "拼团编号", value: "#57", status: "组团中" },
                { tag: "paid order without server members", orders: [paidOrder], selected: 41,
                  group: { team: { member_count: 5, status: "waiting" } },
                  seats: ["01"], member: "我 · 原神", state: "已支付", progress: "1 / 5 人", status: "组团中" },
                { tag: "made-up member without a game name", selected: 43,
                  orders: [{ order_id: 43, order_status: "ACTIVE" }], group: {},
                  seats: ["01"], member: "我 · 已选游戏", progress: "1 人", title: "普通拼团详情", node: "—" },
                { tag: "unpaid order without members", orders: [unpaidOrder], selected: 42,
                  group: { team: { team_id: 9 } }, seats: [], waiting: true, progress: "0 人" },
                { tag: "unpaid order with the service's count", orders: [unpaidOrder], selected: 42,
                  group: { team: { joined_count: 2, capacity: 3 } }, seats: [], progress: "2 / 3 人" },
                { tag: "zero count falls through", orders: [unpaidOrder], selected: 42,
                  group: { team: { current_members: 0, paid_member_count: 3, max_members: 0, required_members: 4 } },
                  progress: "3 / 4 人" },
                { tag: "counts from the order's group", orders: [{ order_id: 44, payment_status: "unpaid",
                                                                   group: { paid_member_count: 2, member_count: 3 } }],
                  selected: 44, group: {}, progress: "2 / 3 人" },
                { tag: "counts that are not numbers", orders: [unpaidOrder], selected: 42,
                  group: { team: { current_members: "many", capacity: "five" } }, progress: "0 人" },
                { tag: "leader team without a code", orders: [paidOrder], selected: 41,
                  group: { team: { team_type: "leader" } }, label: "团码", value: "生成中，请刷新" },
                { tag: "leader team with a code", orders: [paidOrder], selected: 41,
                  group: { team: { team_type: "leader", team_code: "AB12CD" } }, label: "团码", value: "AB12CD" },
                { tag: "leader type in capitals", orders: [paidOrder], selected: 41,
                  group: { team_type: "LEADER", team: { team_code: "QX7" } }, label: "团码", value: "QX7" },
                { tag: "code and type from the order", selected: 45, group: {},
                  orders: [{ order_id: 45, team_type: "leader", group: { team_code: "ORD9" } }],
                  label: "团码", value: "ORD9" },
                { tag: "normal team without an id", orders: [paidOrder], selected: 41,
                  group: { team: {} }, label: "拼团编号", value: "—" },
                { tag: "id from the record's top level", orders: [paidOrder], selected: 41,
                  group: { team_id: 88, team: { name: "周末车队" } }, value: "#88", title: "周末车队" },
                { tag: "id of 2^31", orders: [paidOrder], selected: 41,
                  group: { team: { team_id: 2147483648 } }, value: "#2147483648" },
                { tag: "id beyond 32 bits as text", orders: [paidOrder], selected: 41,
                  group: { team: { team_id: "4294967297" } }, value: "#4294967297" },
                { tag: "id beyond 32 bits from the order's group", selected: 47, group: {},
                  orders: [{ order_id: 47, group: { team_id: 3000000005 } }], value: "#3000000005" },
                { tag: "id that is not a number", orders: [paidOrder], selected: 41,
                  group: { team: { team_id: "T-17" } }, value: "—" },
                { tag: "formed", orders: [paidOrder], selected: 41,
                  group: { team: { group_status: "formed" } }, status: "已成团", formed: true },
                { tag: "completed from the record", orders: [paidOrder], selected: 41,
                  group: { group_status: "completed", team: {} }, status: "已成团", formed: true },
                { tag: "expired", orders: [paidOrder], selected: 41,
                  group: { team: { status: "expired" } }, status: "已结束" },
                { tag: "status in capitals shown unchanged", orders: [paidOrder], selected: 41,
                  group: { team: { status: "FORMED" } }, status: "FORMED" },
                { tag: "status text wins", orders: [paidOrder], selected: 41,
                  group: { team: { status_text: "差 1 人成团", group_status: "formed" } }, status: "差 1 人成团" },
                { tag: "status from the order's group", selected: 46, group: {},
                  orders: [{ order_id: 46, group: { waiting_status: "closed" } }], status: "已结束" },
                { tag: "node and region", orders: [paidOrder], selected: 41,
                  group: { team: { region_name: "华东", region_key: "hd" } }, node: "华东" },
                { tag: "record without team", orders: [paidOrder], selected: 41,
                  group: { title: "直接记录", node_name: "电信 A" }, title: "直接记录", node: "电信 A" }
            ]
        }

        function test_derivedTexts(data) {
            const page = createPage({ orders: data.orders, selectedOrderId: data.selected, group: data.group })
            const dialog = page.dialog
            if (data.seats !== undefined)
                compare(memberRows(page).map(row => row.seat), data.seats)
            if (data.member !== undefined) {
                const rows = memberRows(page)
                compare(rows[0].text, data.member)
                compare(rows[0].state, data.state || "已支付")
                compare(rows[0].stateColor, page.neon)
            }
            if (data.progress !== undefined)
                compare(findChild(dialog, "infoValue1").text, data.progress)
            if (data.label !== undefined)
                compare(findChild(dialog, "infoLabel0").text, data.label)
            if (data.value !== undefined)
                compare(findChild(dialog, "infoValue0").text, data.value)
            if (data.title !== undefined)
                compare(part(page, "groupTitle").text, data.title)
            if (data.node !== undefined)
                compare(findChild(dialog, "infoValue2").text, data.node)
            if (data.status !== undefined) {
                compare(part(page, "statusPillText").text, data.status)
                compare(part(page, "statusPill").border.color, data.formed ? page.neon : page.primary)
                compare(part(page, "statusPill").color, Qt.color(data.formed ? "#183dffa8" : "#1850aaff"))
            }
            compare(part(page, "waitingText").visible, data.waiting === true || dialog.members.length === 0)
        }

        function test_twelveMembersScroll() {
            const page = createPage({ orders: [paidOrder], selectedOrderId: 41,
                                      group: { team: { capacity: 12, members: people(12) } } })
            const seats = memberRows(page).map(row => row.seat)
            compare(seats.length, 12)
            compare(seats[0], "01")
            compare(seats[9], "10")
            compare(seats[11], "12")
            const list = part(page, "gameArea")
            verify(list.contentHeight > list.height)
            verify(list.clip)
            compare(findChild(page.dialog, "infoValue1").text, "12 / 12 人")
        }

        function test_memberTexts() {
            const page = createPage({ orders: [paidOrder], selectedOrderId: 41, group: { team: { members: [
                { nickname: "阿飞", game_name: "王者荣耀", pay_status: "paid" },
                { title: "原神", status: "locked" },
                { package_name: "com.x.game", status_text: "待支付", pay_status: "PAID" },
                {},
                { nickname: "<b>bold</b>", name: "和平精英" }
            ] } } })
            const rows = memberRows(page)
            compare(rows.map(row => row.text), ["阿飞 · 王者荣耀", "原神", "com.x.game", "待分配游戏", "<b>bold</b> · 和平精英"])
            compare(rows.map(row => row.state), ["已支付", "locked", "待支付", "已加入", "已加入"])
            compare(rows[0].stateColor, page.neon)
            compare(rows[2].stateColor, page.ink2)
            const list = part(page, "gameArea")
            compare(findChild(list.itemAtIndex(4), "memberText").textFormat, Text.PlainText)
        }

        function test_paidInCapitalsCountsOnlyForTheMadeUpMember() {
            const order = { order_id: 50, payment_status: "PAID", product_name: "拼团月卡", pay_amount: 30 }
            const page = createPage({ orders: [order], selectedOrderId: 50, group: {} })
            compare(memberRows(page).length, 1)
            const line = findChild(part(page, "orderList").itemAtIndex(0), "orderStatusLine")
            compare(line.text, "PAID · ¥30")
            compare(line.color, page.ink3)
        }

        function test_orderRows() {
            const orders = [paidOrder, unpaidOrder, { id: 43, title: "团购" }, {}]
            const page = createPage({ orders: orders, selectedOrderId: 42, group: {} })
            const list = part(page, "orderList")
            compare(list.count, 4)
            const texts = []
            for (let i = 0; i < 4; ++i) {
                const row = list.itemAtIndex(i)
                texts.push([findChild(row, "orderTitle").text, findChild(row, "orderNumber").text,
                            findChild(row, "orderStatusLine").text])
            }
            compare(texts, [["拼团 · 5 人月卡", "订单号 41", "已支付 · ¥30"],
                            ["拼团季卡", "订单号 42", "待支付 · ¥12.5"],
                            ["团购", "订单号 43", "未知状态 · ¥0"],
                            ["普通拼团", "订单号 0", "未知状态 · ¥0"]])
            compare(findChild(list.itemAtIndex(0), "orderStatusLine").color, page.neon)
            compare(list.itemAtIndex(1).color, Qt.color("#2050aaff"))
            compare(list.itemAtIndex(1).border.color, page.primary)
            compare(list.itemAtIndex(0).color, Qt.color("transparent"))
            compare(list.itemAtIndex(0).border.color, page.edge)
            // With no order chosen, only an order without any id counts as chosen.
            page.dialog.selectedOrderId = 0
            compare(list.itemAtIndex(1).color, Qt.color("transparent"))
            compare(list.itemAtIndex(3).color, Qt.color("#2050aaff"))
            page.lightMode = true
            compare(list.itemAtIndex(3).color, Qt.color("#202f7bf2"))
        }

        function test_emptyOrderListShowsOnlyTheEmptyTexts() {
            const page = createPage({ orders: [], selectedOrderId: 0,
                                      group: { team: { name: "旧的团", members: people(3), team_id: 5 } } })
            verify(part(page, "noOrdersText").visible)
            compare(part(page, "noOrdersText").text, "暂无拼团记录")
            verify(part(page, "noGroupText").visible)
            compare(part(page, "noGroupText").text, "支付成功的普通拼团会显示在这里")
            verify(!part(page, "groupContent").visible)
            page.dialog.orders = [paidOrder]
            verify(!part(page, "noOrdersText").visible)
            verify(!part(page, "noGroupText").visible)
            verify(part(page, "groupContent").visible)
        }

        function test_loadingHidesTheMembers() {
            const page = createPage({ orders: [paidOrder], selectedOrderId: 41, loading: true,
                                      group: { team: { name: "周末车队", capacity: 5, members: people(2) } } })
            const refreshed = createTemporaryObject(spyComponent, testCase,
                                                    { target: page.dialog, signalName: "refreshRequested" })
            compare(part(page, "gameArea").count, 0)
            verify(part(page, "groupBusy").visible)
            verify(part(page, "groupBusy").running)
            verify(!part(page, "waitingText").visible)
            compare(part(page, "refreshPill").text, "刷新中…")
            // Header and info cells keep the previous record.
            compare(part(page, "groupTitle").text, "周末车队")
            compare(findChild(page.dialog, "infoValue1").text, "2 / 5 人")
            mouseClick(part(page, "refreshPill"))
            compare(refreshed.count, 0)
            page.dialog.loading = false
            compare(part(page, "gameArea").count, 2)
            verify(!part(page, "groupBusy").visible)
            compare(part(page, "refreshPill").text, "刷新状态")
            mouseClick(part(page, "refreshPill"))
            compare(refreshed.count, 1)
        }

        function test_signals() {
            const page = createPage({ orders: [paidOrder, unpaidOrder], selectedOrderId: 41, group: {} })
            const dialog = page.dialog
            const closed = createTemporaryObject(spyComponent, testCase, { target: dialog, signalName: "closeRequested" })
            const chosen = createTemporaryObject(spyComponent, testCase, { target: dialog, signalName: "orderRequested" })
            mouseClick(part(page, "orderList").itemAtIndex(1))
            compare(chosen.count, 1)
            compare(chosen.signalArguments[0][0].order_id, 42)
            compare(chosen.signalArguments[0][0].plan_name, "拼团季卡")
            // The dialog changes no selection itself.
            compare(dialog.selectedOrderId, 41)
            mouseClick(dialog, 8, 8)
            mouseClick(part(page, "groupDialogCard"), 500, 40)
            compare(closed.count, 0)
            verify(dialog.visible)
            mouseClick(part(page, "closeButton"))
            compare(closed.count, 1)
        }

        function test_layout() {
            const page = createPage({ orders: [paidOrder], selectedOrderId: 41 })
            const card = part(page, "groupDialogCard")
            compare(card.width, 980)
            compare(card.height, 620)
            compare(part(page, "orderCard").width, 260)
            compare(part(page, "groupCard").width, 980 - 40 - 274)
            compare(page.dialog.z, 85)
            page.width = 800
            page.height = 500
            compare(card.width, 730)
            compare(card.height, 446)
            page.dialog.opened = false
            verify(!page.dialog.visible)
        }

        function waitFor(target, signalName, action) {
            const spy = createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
            action()
            spy.wait(10000)
            return spy.signalArguments[0]
        }

        // A group order bought and paid through the real client and the fake service: the
        // dialog shows the records as the store holds them, ids beyond 32 bits whole.
        function test_paidGroupOrderFromTheService_data() {
            return [
                { tag: "ids of the fake's own" },
                { tag: "ids beyond 32 bits", orderId: 3000000000, teamId: 3000000005 }
            ]
        }

        function test_paidGroupOrderFromTheService(data) {
            passportApi.loginPassword(fakeService.demoPhone, fakeService.demoPassword, false)
            tryCompare(globalData, "loggedIn", true, 10000)
            const guid = globalData.userId
            if (data.orderId) {
                fakeService.setNextOrderId(data.orderId)
                fakeService.setNextTeamId(data.teamId)
            }
            const order = waitFor(rechargeApi, "orderCreated", function() {
                rechargeApi.createGroupOrder(guid, { product_id: 3003, package_name: "com.vessin.demo.starvoyage" })
            })[1]
            const orderId = order.order_id
            if (data.orderId) {
                compare(orderId, data.orderId)
                compare(order.group.team_id, data.teamId)
            }
            waitFor(rechargeApi, "pcPaymentReady", function() { rechargeApi.createPcPayment(guid, orderId) })
            waitFor(rechargeApi, "payStatusUpdated", function() { rechargeApi.queryPayStatus(guid, orderId) })
            // Paid on the second query; the client then reloads the orders and loads the group.
            const detail = createTemporaryObject(spyComponent, testCase,
                                                 { target: rechargeApi, signalName: "paidGroupDetailLoaded" })
            waitFor(rechargeApi, "payStatusUpdated", function() { rechargeApi.queryPayStatus(guid, orderId) })
            detail.wait(10000)
            tryVerify(function() { return globalData.orders.length > 0 && globalData.orders[0].payment_status === "paid" }, 10000)

            const page = createPage({ orders: globalData.orders, selectedOrderId: orderId, group: globalData.groupDetail })
            const team = globalData.groupDetail.team
            const rows = memberRows(page)
            compare(rows.length, 1)
            compare(rows[0].seat, "01")
            compare(rows[0].text, "我 · " + order.product_name)
            compare(rows[0].state, "已支付")
            compare(findChild(page.dialog, "infoLabel0").text, "拼团编号")
            compare(findChild(page.dialog, "infoValue0").text, "#" + (data.teamId || team.team_id))
            compare(findChild(page.dialog, "infoValue1").text, "1 / 5 人")
            compare(findChild(page.dialog, "infoValue2").text, "guofu")
            compare(part(page, "statusPillText").text, team.status === "formed" ? "已成团" : "组团中")
            const list = part(page, "orderList")
            compare(findChild(list.itemAtIndex(0), "orderStatusLine").text, "已支付 · ¥19.9")
        }

        // A null entry of the service's member list is a seat nobody holds: a row of its own,
        // and no script error.
        function test_nullMembersAreEmptySeats() {
            passportApi.loginPassword(fakeService.demoPhone, fakeService.demoPassword, false)
            tryCompare(globalData, "loggedIn", true, 10000)
            tryCompare(rechargeApi, "busy", false, 10000)
            fakeService.answerWithRawBody("/api/pintuan/group/detail", Kit.envelope({ group: { team: {
                team_id: 61, capacity: 5, members: [null, { nickname: "阿飞", game_name: "王者荣耀", pay_status: "paid" }, null]
            } } }))
            waitFor(rechargeApi, "groupDetailLoaded", function() {
                rechargeApi.loadGroupDetail(globalData.userId, { team_id: 61 })
            })
            fakeService.clearFaults()
            harness.startMessageCapture()
            const page = createPage({ orders: [unpaidOrder], selectedOrderId: 42, group: globalData.groupDetail })
            const rows = memberRows(page)
            const warnings = harness.capturedMessages("warning")
            harness.stopMessageCapture()
            compare(warnings.filter(text => text.indexOf("Error") >= 0), [])
            compare(rows.map(row => [row.seat, row.text, row.state]),
                    [["01", "空位 · 等待加入", ""], ["02", "阿飞 · 王者荣耀", "已支付"], ["03", "空位 · 等待加入", ""]])
            compare(findChild(page.dialog, "infoValue1").text, "1 / 5 人")
        }

        // An order id beyond 32 bits still names the order: it is selected and stands for its seat.
        function test_largeOrderIdIsSelected() {
            const order = { order_id: 3000000001, product_name: "拼团月卡", payment_status: "paid", pay_amount: 30 }
            const page = createPage({ orders: [order], selectedOrderId: 3000000001, group: {} })
            const row = part(page, "orderList").itemAtIndex(0)
            compare(findChild(row, "orderNumber").text, "订单号 3000000001")
            compare(row.border.color, page.primary)
            compare(memberRows(page).map(row => row.text), ["我 · 拼团月卡"])
        }

        // The busy indicator is drawn in the window's colours, not the style's grey.
        function test_busyIndicatorColour_data() {
            return [{ tag: "dark", light: false }, { tag: "light", light: true }]
        }

        function test_busyIndicatorColour(data) {
            const page = createPage({ orders: [paidOrder], selectedOrderId: 41, loading: true, group: {} })
            page.lightMode = data.light
            const busy = part(page, "groupBusy")
            compare(busy.contentItem.fill, page.primary)
            compare(busy.contentItem.pen, page.primary)
            const layers = ["groupCard", "groupDialogCard", "groupMask"].map(name => part(page, name).color)
            verify(Kit.lowestContrast(busy.contentItem.fill, layers, data.light) >= 3)
        }

        function cleanup() {
            if (globalData.loggedIn) {
                globalData.clearSessionData()
                passportApi.clearSession()
                rechargeApi.clearSession()
            }
        }

        function test_screenshots() {
            const page = createPage({ orders: [paidOrder, unpaidOrder], selectedOrderId: 41, group: { team: {
                name: "周末开黑车队", team_id: 57, capacity: 5, status: "forming", node_type_name: "电信 · 华东",
                members: [{ nickname: "阿飞", game_name: "王者荣耀", pay_status: "paid" },
                          { nickname: "小鱼", game_name: "原神", pay_status: "paid" },
                          { nickname: "老王", status: "待支付" }] } } })
            verify(harness.saveThemeScreenshots(page, "group-detail-dialog", page, "lightMode"))
            const empty = createPage({ orders: [], group: {} })
            verify(harness.saveThemeScreenshots(empty, "group-detail-dialog-empty", empty, "lightMode"))
            const loading = createPage({ orders: [paidOrder], selectedOrderId: 41, loading: true,
                                         group: { team: { team_type: "leader", capacity: 5 } } })
            // The indicator fades in when loading begins.
            tryCompare(part(loading, "groupBusy").contentItem, "opacity", 1)
            verify(harness.saveThemeScreenshots(loading, "group-detail-dialog-loading", loading, "lightMode"))
        }
    }
}
