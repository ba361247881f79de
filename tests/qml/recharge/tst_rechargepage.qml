import QtQuick
import QtTest
import Vessin
import "RechargeTestKit.js" as Kit

// The purchase page's visible half over the program's purchase client and store against
// the fake service: the hero, the mode and option selectors, the seat preview, the plan
// cards and the checkout bar, clicked as a user would, and photographed in every mode.
Item {
    id: scene
    width: 1218
    height: 1400

    TestCase {
        id: testCase
        name: "RechargePage"
        when: windowShown

        readonly property var ctx: ({ globalData: globalData, passportApi: passportApi, rechargeApi: rechargeApi,
                                      fakeService: fakeService })

        Component {
            id: hostComponent
            RechargePageHost {}
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        // Set when a test replaced the store's prepared lists; cleanup() brings back the
        // lists of the demo account's purchase entry.
        property bool preparedReplaced: false

        function cleanup() {
            fakeService.clearFaults()
            Kit.waitIdle(testCase, rechargeApi)
            if (preparedReplaced && globalData.loggedIn) {
                rechargeApi.loadPurchaseEntry(globalData.userId)
                Kit.waitIdle(testCase, rechargeApi)
            }
            preparedReplaced = false
        }

        function cleanupTestCase() {
            signOut()
        }

        function signIn() {
            Kit.signIn(testCase, ctx)
        }

        function signOut() {
            globalData.clearSessionData()
            passportApi.clearSession()
            rechargeApi.clearSession()
        }

        function prepare(data) {
            preparedReplaced = true
            globalData.setPreparedPurchaseData(data)
        }

        function createHost(properties) {
            var host = createTemporaryObject(hostComponent, scene, properties || { height: 1400 })
            verify(host)
            waitForRendering(host)
            return host
        }

        // A page of the demo account with its default choices in place.
        function readyPage(properties) {
            signIn()
            var host = createHost(properties)
            tryVerify(function () { return host.page.currentProducts.length > 0 }, 10000)
            // The default choices follow on the next turn of the event loop.
            wait(0)
            return host
        }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
        }

        function item(host, name) {
            var found = findChild(host.page, name)
            verify(found, name)
            return found
        }

        function lastToast(spy) {
            verify(spy.count > 0)
            return [spy.signalArguments[spy.count - 1][0], spy.signalArguments[spy.count - 1][1]]
        }

        function option(value, text) {
            return { value: value, text: text === undefined ? String(value) : text }
        }

        // Clicks where the target is drawn: the page's column and plan row lay their
        // children out before the next frame, so a click right after a change waits for it.
        function clickIn(host, target) {
            waitForItemPolished(findChild(host.page, "body"))
            waitForItemPolished(findChild(host.page, "plansRow"))
            mouseClick(target)
        }

        function cardsOf(host) {
            var row = item(host, "plansRow")
            var cards = []
            for (var i = 0; i < row.children.length; ++i) {
                if (row.children[i].objectName === "planCard")
                    cards.push(row.children[i])
            }
            return cards
        }

        function seatsOf(host) {
            var row = item(host, "seatRow")
            var seats = []
            for (var i = 0; i < row.children.length; ++i) {
                if (row.children[i].objectName.indexOf("seat_") === 0)
                    seats.push(row.children[i])
            }
            return seats
        }

        // --- Sections by mode and method ---

        function test_sectionsByModeAndMethod_data() {
            return [
                { tag: "shared", mode: "shared", method: "", shown: ["modeSelector"] },
                { tag: "private", mode: "private", method: "", shown: ["modeSelector", "privateOptions"] },
                { tag: "group, normal", mode: "group", method: "normal",
                  shown: ["modeSelector", "groupMethodSelector", "groupOptions", "groupSeatPreview"] },
                { tag: "group, leader", mode: "group", method: "leader",
                  shown: ["modeSelector", "groupMethodSelector", "leaderJoinPanel"] }
            ]
        }

        function test_sectionsByModeAndMethod(data) {
            var host = readyPage()
            var page = host.page
            clickIn(host, item(host, "modeCell_" + data.mode))
            compare(page.purchaseMode, data.mode)
            if (data.method !== "") {
                clickIn(host, findChild(item(host, "groupMethodSelector"), "methodCell_" + data.method))
                compare(page.groupMethod, data.method)
            }
            waitForItemPolished(item(host, "body"))
            var sections = ["modeSelector", "groupMethodSelector", "privateOptions", "groupOptions",
                            "leaderJoinPanel", "groupSeatPreview"]
            var y = item(host, "vipHero").height + 14
            for (var i = 0; i < sections.length; ++i) {
                var section = item(host, sections[i])
                var shown = data.shown.indexOf(sections[i]) >= 0
                compare(section.visible, shown, sections[i])
                if (!shown) {
                    compare(section.height, 0, sections[i])
                    continue
                }
                // Hidden sections take no room: each shown one follows the last 14 below.
                compare(section.y, y, sections[i])
                y += section.height + 14
            }
            compare(item(host, "planSection").y, y)
            compare(item(host, "plansArea").height, data.mode === "shared" ? 196 : 176)
            var cell = item(host, "modeCell_" + data.mode)
            compare(cell.color, Qt.color("#2050aaff"))
            compare(cell.border.color, host.primary)
            compare(item(host, "modeTitle_" + data.mode).color, host.primary)
            compare(item(host, "modeTitle_shared").color, data.mode === "shared" ? host.primary : host.ink)
        }

        function test_modeClicksResetThePlanAndKeepTheMethod() {
            var host = readyPage()
            var page = host.page
            harness.startMessageCapture()
            clickIn(host, item(host, "modeCell_group"))
            clickIn(host, findChild(item(host, "groupMethodSelector"), "methodCell_leader"))
            clickIn(host, item(host, "modeCell_shared"))
            verify(!item(host, "leaderJoinPanel").visible)
            clickIn(host, item(host, "modeCell_group"))
            // Back in the group mode the method last chosen shows again.
            verify(item(host, "leaderJoinPanel").visible)
            verify(!item(host, "groupOptions").visible)
            compare(item(host, "leaderJoinPanel").height, 142)
            clickIn(host, item(host, "modeCell_shared"))
            tryVerify(function () { return cardsOf(host).length === 2 })
            clickIn(host, cardsOf(host)[1])
            compare(page.selectedPlanIndex, 1)
            // The mode already chosen still brings the first plan back.
            clickIn(host, item(host, "modeCell_shared"))
            compare(page.selectedPlanIndex, 0)
            verify(cardsOf(host)[0].selected)
            // Plan cards of the mode left behind go without a script error.
            var warnings = harness.capturedMessages("warning")
            harness.stopMessageCapture()
            compare(warnings.filter(function (text) { return text.indexOf("Error") >= 0 }), [])
        }

        // --- Hero ---

        function test_heroSignedOut() {
            signOut()
            var host = createHost()
            var page = host.page
            var login = spyOn(page, "loginRequested")
            compare(item(host, "heroTitle").text, "尊享双链路加速 IP")
            compare(item(host, "heroDescription").text, "登录后可同步订单与加速配置")
            compare(item(host, "renewButton").text, "立即登录")
            compare(item(host, "payButton").text, "立即登录")
            clickIn(host, item(host, "ordersButton"))
            compare(login.count, 1)
            verify(!page.ordersOpened)
            verify(!item(host, "orderHistory").visible)
            clickIn(host, item(host, "modeCell_private"))
            clickIn(host, item(host, "renewButton"))
            compare(login.count, 2)
            compare(page.purchaseMode, "private")
            // The pay button signed out only asks for the sign-in, ticked or not.
            var toasts = spyOn(page, "toastRequested")
            clickIn(host, item(host, "payButton"))
            clickIn(host, item(host, "agreementArea"))
            verify(page.agreed)
            clickIn(host, item(host, "payButton"))
            compare(login.count, 4)
            compare(toasts.count, 0)
            // The leader centre asks for the sign-in too, and stays closed.
            clickIn(host, item(host, "modeCell_group"))
            clickIn(host, item(host, "leaderCenterButton"))
            compare(login.count, 5)
            verify(!page.leaderOpened)
            verify(!item(host, "leaderCenter").visible)
        }

        function test_heroSignedIn() {
            // Short enough that every mode scrolls.
            var host = readyPage({ height: 480 })
            var page = host.page
            var login = spyOn(page, "loginRequested")
            compare(item(host, "renewButton").text, "立即续费")
            compare(item(host, "heroDescription").text, "选择适合你的购买方式，微信扫码即可开通")
            clickIn(host, item(host, "modeCell_private"))
            tryVerify(function () { return cardsOf(host).length > 1 })
            clickIn(host, cardsOf(host)[1])
            var scroll = item(host, "scroll")
            scroll.contentY = 20
            clickIn(host, item(host, "renewButton"))
            compare(page.purchaseMode, "shared")
            compare(page.selectedPlanIndex, 0)
            waitForRendering(host)
            compare(scroll.contentY, 20)
            scroll.contentY = 0
            clickIn(host, item(host, "ordersButton"))
            verify(page.ordersOpened)
            verify(item(host, "orderHistory").visible)
            compare(login.count, 0)
        }

        function test_heroFollowsAPayStatusMembership() {
            var host = readyPage()
            compare(item(host, "heroTitle").text, "尊享双链路加速 IP")
            fakeService.answerWithRawBody("/api/pintuan/order/pay/status", Kit.envelope({
                order: { order_id: 1, payment_status: "pending_payment" },
                membership: { is_vip: true, vip_expire_at: 1893456000 } }))
            rechargeApi.queryPayStatus(globalData.userId, 1)
            tryCompare(item(host, "heroTitle"), "text", "尊享会员 · 生效中", 10000)
            compare(item(host, "heroDescription").text,
                    RechargeLogic.membershipDescription(globalData.membership, true))
            verify(item(host, "heroDescription").text.indexOf("2030") >= 0)
            // The next sign-in brings the account's own membership back.
            signOut()
            signIn()
        }

        // --- Private options ---

        function privateData() {
            var products = [
                { name: "DC 国服", node_type_key: "dc", region_key: "cn", region_name: "国服", price: 30 },
                { name: "DC 日服", node_type_key: "dc", region_key: "jp", region_name: "日服", price: 32 },
                { name: "住宅 美服", node_type_key: "home", region_key: "us", region_name: "美服", price: 50 },
                { name: "住宅 港服", node_type_id: 2, region_id: 7, region_name: "港服", price: 55 }
            ]
            return { private: { products: products, ipOptions: [option("dc", "机房 IP"), option("home", "住宅 IP"), option(2, "原生 IP")],
                                regionOptions: [], teamOptions: [], gameOptions: [] } }
        }

        function test_privateChips() {
            var host = readyPage()
            var page = host.page
            prepare(privateData())
            clickIn(host, item(host, "modeCell_private"))
            tryCompare(page, "selectedIpType", "dc")
            tryCompare(page, "selectedRegion", "cn")
            compare(page.availablePrivateRegionOptions.map(function (o) { return o.text }), ["国服", "日服"])
            clickIn(host, item(host, "regionChip_jp"))
            compare(page.selectedRegion, "jp")
            compare(page.selectedPlanIndex, 1)
            verify(item(host, "regionChip_jp").selected)
            // An IP type without the chosen region moves the region to its first one.
            clickIn(host, item(host, "privateIpChip_home"))
            compare(page.selectedIpType, "home")
            compare(page.selectedRegion, "us")
            compare(page.selectedPlanIndex, 2)
            var chip = item(host, "privateIpChip_home")
            verify(chip.selected)
            compare(chip.border.color, host.primary)
            // A chosen private chip shows its label in the primary colour.
            compare(findChild(chip, "").color, host.primary)
            // A numeric IP type and region, known only by ids, are chosen like texts.
            clickIn(host, item(host, "privateIpChip_2"))
            compare(page.selectedIpType, "2")
            compare(page.selectedRegion, "7")
            verify(item(host, "regionChip_7").selected)
            compare(page.selectedPlanIndex, 3)
        }

        function test_privatePlanCardBringsItsIpTypeAndRegion() {
            var host = readyPage()
            var page = host.page
            prepare(privateData())
            clickIn(host, item(host, "modeCell_private"))
            tryCompare(page, "selectedRegion", "cn")
            tryVerify(function () { return cardsOf(host).length === 4 })
            clickIn(host, cardsOf(host)[3])
            compare(page.selectedPlanIndex, 3)
            compare(page.selectedIpType, "2")
            compare(page.selectedRegion, "7")
            clickIn(host, cardsOf(host)[1])
            compare(page.selectedIpType, "dc")
            compare(page.selectedRegion, "jp")
            verify(item(host, "privateIpChip_dc").selected)
            verify(item(host, "regionChip_jp").selected)
        }

        // --- Group options ---

        function test_groupChipsAndTrace() {
            var host = readyPage()
            var page = host.page
            var traces = spyOn(page, "traceRequested")
            clickIn(host, item(host, "modeCell_group"))
            tryCompare(page, "selectedTeamSize", 2)
            compare(page.selectedIpType, "standard")
            compare(page.currentProducts.length, 1)
            verify(item(host, "teamChip_2").selected)
            compare(findChild(item(host, "teamChip_5"), "").text, "5人")
            clickIn(host, item(host, "teamChip_3"))
            compare(page.selectedTeamSize, 3)
            compare(page.currentProducts.length, 1)
            compare(traces.signalArguments[traces.count - 1][0], "[Recharge] 拼团人数切换=3 可用套餐=1")
            clickIn(host, item(host, "groupIpChip_premium"))
            compare(page.selectedIpType, "premium")
            compare(page.selectedPlanIndex, 0)
            tryVerify(function () {
                return traces.signalArguments[traces.count - 1][0] === "[Recharge] 拼团 IP 类型切换=premium 可用套餐=1"
            })
            // A chosen group chip keeps its label in ink2.
            var chip = item(host, "groupIpChip_premium")
            verify(chip.selected)
            compare(findChild(chip, "").color, host.ink2)
            // Clicks on the chips already chosen change nothing and write no line.
            var count = traces.count
            clickIn(host, chip)
            clickIn(host, item(host, "teamChip_3"))
            wait(50)
            compare(traces.count, count)
            // Five seats; the premium line has a plan for five.
            clickIn(host, item(host, "teamChip_5"))
            compare(page.currentProducts.length, 1)
            compare(seatsOf(host).length, 5)
        }

        function test_emptyPlanTexts() {
            var host = readyPage()
            var page = host.page
            var counted = [{ name: "ten", member_count: 10, price: 9 }]
            prepare({ shared: { products: [], ipOptions: [], regionOptions: [], teamOptions: [], gameOptions: [] },
                      group: { products: counted, ipOptions: [], regionOptions: [],
                               teamOptions: [option(5), option(10)], gameOptions: [] } })
            var empty = item(host, "plansEmpty")
            tryCompare(empty, "visible", true)
            compare(empty.text, "暂无可用套餐")
            compare(cardsOf(host).length, 0)
            compare(item(host, "totalPrice").text, "—")
            compare(item(host, "totalSummary").text, "请选择套餐")
            compare(item(host, "payButton").opacity, 0.45)
            var toasts = spyOn(page, "toastRequested")
            clickIn(host, item(host, "payButton"))
            compare(lastToast(toasts), ["当前购买方式暂无可用商品", true])
            clickIn(host, item(host, "modeCell_group"))
            tryCompare(page, "selectedTeamSize", 5)
            compare(empty.text, "5人暂无对应套餐")
            clickIn(host, item(host, "teamChip_10"))
            compare(cardsOf(host).length, 1)
            verify(!empty.visible)
        }

        function test_emptyPlansShowTheLastFailure() {
            var host = readyPage()
            var page = host.page
            prepare({ shared: { products: [], ipOptions: [], regionOptions: [], teamOptions: [], gameOptions: [] } })
            fakeService.answerWithRawBody("/api/pintuan/order/detail", Kit.failureBody("订单不存在"))
            rechargeApi.loadOrderDetail(globalData.userId, 99)
            tryCompare(item(host, "plansEmpty"), "text", "订单不存在", 10000)
            // A failed pay-status query is not toasted and leaves the line alone.
            fakeService.failWithStatus("/api/pintuan/order/pay/status", 500)
            rechargeApi.queryPayStatus(globalData.userId, 99)
            Kit.waitIdle(testCase, rechargeApi)
            compare(item(host, "plansEmpty").text, "订单不存在")
        }

        function test_loadingNote() {
            var host = readyPage()
            var note = item(host, "plansLoading")
            verify(!note.visible)
            prepare({ shared: { products: [], ipOptions: [], regionOptions: [], teamOptions: [], gameOptions: [] } })
            tryCompare(item(host, "plansEmpty"), "visible", true)
            fakeService.delayAnswers("/api/pintuan/purchase/entry", 1500)
            rechargeApi.loadPurchaseEntry(globalData.userId)
            tryCompare(note, "visible", true)
            compare(note.text, "正在加载商品…")
            // While loading, the area stays blank.
            verify(!item(host, "plansEmpty").visible)
            compare(cardsOf(host).length, 0)
            tryCompare(note, "visible", false, 10000)
            tryVerify(function () { return cardsOf(host).length === 2 })
            preparedReplaced = false
        }

        // --- Game box ---

        function gameList(count) {
            var games = []
            for (var i = 0; i < count; ++i)
                games.push(option("game." + i, "游戏 " + i))
            return games
        }

        function test_gameBox_data() {
            return [
                { tag: "three games", count: 3, height: 114 },
                { tag: "twenty games scroll", count: 20, height: 280 },
                { tag: "no games", count: 0, height: 12 }
            ]
        }

        function test_gameBox(data) {
            var host = readyPage()
            var page = host.page
            prepare({ group: { products: [{ name: "any", price: 9 }], ipOptions: [], regionOptions: [],
                               teamOptions: [], gameOptions: gameList(data.count) } })
            clickIn(host, item(host, "modeCell_group"))
            var combo = item(host, "gameCombo")
            var text = findChild(combo, "gameComboText")
            compare(text.text, "请选择游戏")
            compare(text.color, host.ink4)
            // The group card appears with the mode; the page's column places it on its next polish.
            mouseClick(Kit.laidOut(testCase, combo))
            tryCompare(combo.popup, "opened", true)
            compare(combo.popup.height, data.height)
            compare(combo.popup.y, combo.height + 7)
            if (data.count === 0) {
                keyClick(Qt.Key_Escape)
                tryCompare(combo.popup, "opened", false)
                compare(page.selectedGameId, "")
                return
            }
            var list = combo.popup.contentItem
            compare(list.objectName, "gamePopupList")
            if (data.count > 10)
                verify(list.contentHeight > list.height)
            tryVerify(function () { return list.itemAtIndex(1) !== null })
            mouseClick(list.itemAtIndex(1))
            tryCompare(combo.popup, "opened", false)
            compare(page.selectedGameId, "game.1")
            compare(text.text, "游戏 1")
            compare(text.color, host.ink)
            // The user's seat lights up with a chosen game.
            var seat = seatsOf(host)[0]
            compare(seat.border.color, host.primary)
            // A game that leaves the list keeps the choice but shows none.
            prepare({ group: { products: [{ name: "any", price: 9 }], ipOptions: [], regionOptions: [],
                               teamOptions: [], gameOptions: [option("other", "其他")] } })
            tryCompare(text, "text", "请选择游戏")
            compare(page.selectedGameId, "game.1")
        }

        // With its list open the arrows move the highlight and Enter takes it; with the list
        // closed an arrow takes the next game at once.
        function test_gameBoxByKeys() {
            var host = readyPage()
            var page = host.page
            prepare({ group: { products: [{ name: "any", price: 9 }], ipOptions: [], regionOptions: [],
                               teamOptions: [], gameOptions: gameList(3) } })
            clickIn(host, item(host, "modeCell_group"))
            var combo = item(host, "gameCombo")
            mouseClick(Kit.laidOut(testCase, combo))
            tryCompare(combo.popup, "opened", true)
            verify(combo.activeFocus)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(combo.highlightedIndex, 1)
            keyClick(Qt.Key_Return)
            tryCompare(combo.popup, "opened", false)
            compare(page.selectedGameId, "game.1")
            keyClick(Qt.Key_Down)
            compare(page.selectedGameId, "game.2")
            compare(findChild(combo, "gameComboText").text, "游戏 2")
            mouseClick(combo)
            tryCompare(combo.popup, "opened", true)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Escape)
            tryCompare(combo.popup, "opened", false)
            compare(page.selectedGameId, "game.2")
        }

        // The box's arrow is drawn in the window's colours, not the style's grey.
        function test_gameBoxIndicatorColour_data() {
            return [{ tag: "dark", light: false }, { tag: "light", light: true }]
        }

        function test_gameBoxIndicatorColour(data) {
            var host = readyPage()
            host.lightMode = data.light
            clickIn(host, item(host, "modeCell_group"))
            var combo = item(host, "gameCombo")
            compare(combo.indicator.color, host.ink2)
            verify(Kit.lowestContrast(combo.indicator.color, [combo.background.color, item(host, "groupOptions").color],
                                      data.light) >= 3)
        }

        // --- Seat preview ---

        function test_seats_data() {
            return [
                { tag: "no team size", size: 0, game: "", seats: 10, taken: [2, 3] },
                { tag: "five", size: 5, game: "g", seats: 5, taken: [2, 3] },
                { tag: "two", size: 2, game: "", seats: 2, taken: [2] },
                { tag: "one", size: 1, game: "g", seats: 1, taken: [] },
                { tag: "twelve share the strip", size: 12, game: "", seats: 12, taken: [2, 3] }
            ]
        }

        function test_seats(data) {
            var host = readyPage()
            var page = host.page
            clickIn(host, item(host, "modeCell_group"))
            tryCompare(page, "selectedTeamSize", 2)
            page.selectedTeamSize = data.size
            page.selectedGameId = data.game
            var seats = seatsOf(host)
            compare(seats.length, data.seats)
            var preview = item(host, "groupSeatPreview")
            var width = (preview.width - 36 - 9 * 8) / 10
            if (data.seats <= 10)
                compare(seats[0].width, width)
            // Every seat stays on the card.
            var last = seats[seats.length - 1]
            verify(last.mapToItem(preview, last.width, 0).x <= preview.width - 18 + 0.5)
            for (var i = 0; i < seats.length; ++i) {
                var number = i + 1
                var icon = findChild(seats[i], "seatIcon")
                if (number === 1 && data.game !== "") {
                    compare(seats[i].color, Qt.color("#2050aaff"))
                    compare(icon.color, host.primary)
                } else if (data.taken.indexOf(number) >= 0) {
                    compare(seats[i].color, Qt.color("#18ff8c50"))
                    compare(icon.color, host.accent)
                    compare(seats[i].border.color, host.edge)
                } else {
                    compare(seats[i].color, Qt.color("transparent"))
                    compare(icon.color, host.ink4)
                }
            }
            compare(findChild(seats[0], "").text, "01")
            if (seats.length >= 10)
                compare(findChild(seats[9], "").text, "10")
        }

        // --- Plan cards ---

        function test_planCards() {
            var host = readyPage()
            var page = host.page
            var products = [
                { name: "月卡", price: 19.9, discount_label: "限时特惠", product_id: 1 },
                { name: "季卡", price: 49.9, enabled: false, product_id: 2 },
                { name: "年卡", price: 99, price_by_ip: { dc: 88 }, product_id: 3 }
            ]
            prepare({ shared: { products: products, ipOptions: [option("dc")], regionOptions: [], teamOptions: [], gameOptions: [] } })
            tryVerify(function () { return cardsOf(host).length === 3 })
            waitForItemPolished(item(host, "plansRow"))
            var cards = cardsOf(host)
            var expected = (item(host, "plansRow").width - 28) / 3
            for (var i = 0; i < 3; ++i) {
                compare(cards[i].width, expected)
                compare(cards[i].height, 196)
            }
            compare(cards[1].x - cards[0].x, expected + 14)
            verify(cards[0].selected)
            compare(cards[0].border.color, host.primary)
            compare(findChild(cards[0], "planBadge").visible, true)
            verify(!findChild(cards[2], "planBadge").visible)
            compare(findChild(cards[2], "planPrice").text, "88")
            compare(findChild(cards[2], "planTotal").text, "合计 ¥88")
            compare(cards[1].opacity, 0.45)
            compare(item(host, "totalSummary").text, "限时特惠")
            // A disabled plan ignores clicks.
            clickIn(host, cards[1])
            compare(page.selectedPlanIndex, 0)
            clickIn(host, cards[2])
            compare(page.selectedPlanIndex, 2)
            verify(cards[2].selected)
            verify(!cards[0].selected)
            compare(cards[0].color, host.cardFill)
            compare(item(host, "totalPrice").text, "88")
            compare(item(host, "totalSummary").text, "已选 年卡")
            compare(item(host, "payButton").opacity, 1)
            verify(findChild(cards[0], "benefitList").visible)
        }

        // A plan that cannot be bought is dimmed and ignores clicks, whichever flag says so.
        function test_unofferedPlanCard_data() {
            return [
                { tag: "disabled", flags: { enabled: false } },
                { tag: "unavailable", flags: { available: false } }
            ]
        }

        function test_unofferedPlanCard(data) {
            var host = readyPage()
            var page = host.page
            var unoffered = { name: "季卡", price: 49.9, product_id: 2 }
            for (var key in data.flags)
                unoffered[key] = data.flags[key]
            prepare({ shared: { products: [{ name: "月卡", price: 19.9, product_id: 1 }, unoffered],
                                ipOptions: [], regionOptions: [], teamOptions: [], gameOptions: [] } })
            tryVerify(function () { return cardsOf(host).length === 2 })
            var cards = cardsOf(host)
            compare(cards[0].opacity, 1)
            compare(cards[1].opacity, 0.45)
            clickIn(host, cards[1])
            compare(page.selectedPlanIndex, 0)
            verify(!cards[1].selected)
        }

        // Every visible part of a card lies inside the card.
        function partsOutside(card) {
            var outside = []
            var walk = function (node) {
                for (var i = 0; i < node.children.length; ++i) {
                    var child = node.children[i]
                    if (!child.visible || child.width <= 0 || child.height <= 0)
                        continue
                    var p = child.mapToItem(card, 0, 0)
                    if (p.x < -0.5 || p.y < -0.5 || p.x + child.width > card.width + 0.5
                            || p.y + child.height > card.height + 0.5)
                        outside.push((child.objectName || String(child)) + " at " + p.x + "," + p.y
                                     + " " + child.width + "x" + child.height)
                    walk(child)
                }
            }
            walk(card)
            return outside
        }

        function elidedName(card) {
            var name = findChild(card, "planName")
            var metrics = Qt.createQmlObject("import QtQuick; TextMetrics { elide: Text.ElideRight }", testCase)
            metrics.font = name.font
            metrics.elideWidth = name.width
            metrics.text = name.text
            var shown = metrics.elidedText
            metrics.destroy()
            return shown
        }

        function crowdedPlans(count) {
            var plans = []
            for (var i = 0; i < count; ++i)
                plans.push({ name: "尊享线路年卡套餐 " + (i + 1), price: 199.9 + i, product_id: 100 + i, node_type_key: "std",
                             region_key: "r" + i })
            plans[0].badge = "限时特惠 · 首月五折"
            plans[0].benefits = ["专属线路", "不限流量", "五台设备", "优先客服", "夜间加速", "每月更新"]
            return plans
        }

        function test_crowdedPlanCardsStayInside_data() {
            return [
                { tag: "private card with a badge and six benefits", mode: "private", count: 3 },
                { tag: "six plans", mode: "shared", count: 6 }
            ]
        }

        function test_crowdedPlanCardsStayInside(data) {
            var host = readyPage()
            var record = {}
            record[data.mode] = { products: crowdedPlans(data.count), ipOptions: [option("std")], regionOptions: [],
                                  teamOptions: [], gameOptions: [] }
            prepare(record)
            if (data.mode !== "shared")
                clickIn(host, item(host, "modeCell_" + data.mode))
            tryVerify(function () { return cardsOf(host).length === data.count })
            waitForItemPolished(item(host, "plansRow"))
            waitForRendering(host)
            var cards = cardsOf(host)
            for (var i = 0; i < cards.length; ++i) {
                compare(partsOutside(cards[i]), [], "card " + i)
                // A name keeps at least its first characters and an ellipsis.
                var shown = elidedName(cards[i])
                verify(shown.length >= 3, shown)
                verify(shown.indexOf("尊享") === 0, shown)
            }
            var benefits = findChild(cards[0], "benefitList")
            var bottom = benefits.mapToItem(cards[0], 0, benefits.height).y
            verify(bottom <= cards[0].height, bottom)
            // The checkout bar below the plans is not drawn over.
            var bar = item(host, "checkoutBar")
            verify(cards[0].mapToItem(bar, 0, cards[0].height).y <= 0)
            verify(harness.saveThemeScreenshots(host, "recharge-plans-" + data.tag.replace(/[ ,]+/g, "-"), host,
                                                "lightMode"))
        }

        // In the light theme an unticked box and the chips not chosen stand out of their card
        // by at least 3:1; the dark theme keeps its edge colour.
        function test_idleOutlines_data() {
            var rows = []
            ;[true, false].forEach(function (light) {
                var theme = light ? "light" : "dark"
                rows.push({ tag: "agreement box, " + theme, light: light, mode: "shared", part: "agreementCheck",
                            card: "checkoutBar" })
                rows.push({ tag: "private IP chip, " + theme, light: light, mode: "private", part: "privateIpChip_pro",
                            card: "privateOptions" })
                rows.push({ tag: "team chip, " + theme, light: light, mode: "group", part: "teamChip_5",
                            card: "groupOptions" })
            })
            return rows
        }

        function test_idleOutlines(data) {
            var host = readyPage()
            host.lightMode = data.light
            prepare({ private: { products: [{ name: "p", price: 9, node_type_key: "std", region_key: "cn" }],
                                 ipOptions: [option("std"), option("pro")], regionOptions: [], teamOptions: [], gameOptions: [] },
                      group: { products: [{ name: "g", price: 9 }], ipOptions: [], regionOptions: [],
                               teamOptions: [option(3), option(5)], gameOptions: [] },
                      shared: { products: [{ name: "s", price: 9 }], ipOptions: [], regionOptions: [], teamOptions: [],
                                gameOptions: [] } })
            clickIn(host, item(host, "modeCell_" + data.mode))
            tryVerify(function () { return findChild(host.page, data.part) !== null })
            var mark = item(host, data.part)
            verify(!mark.selected && !host.page.agreed)
            var outline = mark.border.color
            if (data.light)
                verify(Kit.lowestContrast(outline, [item(host, data.card).color], true) >= 3,
                       Kit.lowestContrast(outline, [item(host, data.card).color], true))
            else
                compare(outline, host.edge)
        }

        function test_singlePlanFillsTheRow() {
            var host = readyPage()
            prepare({ shared: { products: [{ name: "唯一", price: 5 }], ipOptions: [], regionOptions: [], teamOptions: [], gameOptions: [] } })
            tryVerify(function () { return cardsOf(host).length === 1 })
            waitForItemPolished(item(host, "plansRow"))
            compare(cardsOf(host)[0].width, item(host, "plansRow").width)
        }

        // --- Checkout ---

        function test_checkoutCreatesTheSharedOrder() {
            var host = readyPage()
            var page = host.page
            var toasts = spyOn(page, "toastRequested")
            var plan = page.currentProduct
            compare(item(host, "totalPrice").text, RechargeLogic.money(RechargeLogic.productPrice(plan, page.selectedIpType)))
            compare(item(host, "payButton").text, "立即支付")
            fakeService.clearRequests()
            clickIn(host, item(host, "payButton"))
            compare(lastToast(toasts), ["请先阅读并同意《服务协议》与《购买须知》", true])
            compare(fakeService.requestsTo("/api/pintuan/order/shared/create").length, 0)
            clickIn(host, item(host, "agreementArea"))
            verify(page.agreed)
            verify(findChild(item(host, "agreementCheck"), "").visible)
            clickIn(host, item(host, "payButton"))
            compare(item(host, "payButton").text, "正在创建订单…")
            compare(item(host, "payButton").opacity, 0.45)
            // While the order is under way further clicks are ignored.
            clickIn(host, item(host, "payButton"))
            tryVerify(function () { return page.paymentOpened }, 10000)
            var created = fakeService.requestsTo("/api/pintuan/order/shared/create")
            compare(created.length, 1)
            compare(String(created[0].body.product_id), String(plan.product_id))
            verify(item(host, "paymentDialog").visible)
            compare(item(host, "payButton").text, "立即支付")
            compare(lastToast(toasts), ["请使用微信扫码支付", false])
            // The box stays ticked across modes.
            // The dialog's button row places "取消订单" beside "关闭窗口" only on its next polish.
            mouseClick(Kit.laidOut(testCase, findChild(item(host, "paymentDialog"), "closeWindowButton")))
            verify(!page.paymentOpened)
            clickIn(host, item(host, "modeCell_group"))
            clickIn(host, item(host, "modeCell_shared"))
            verify(page.agreed)
            clickIn(host, item(host, "agreementArea"))
            verify(!page.agreed)
        }

        function test_checkoutOfTheLeaderSeat() {
            var host = readyPage()
            var page = host.page
            var toasts = spyOn(page, "toastRequested")
            clickIn(host, item(host, "modeCell_group"))
            clickIn(host, findChild(item(host, "groupMethodSelector"), "methodCell_leader"))
            tryVerify(function () { return page.currentProduct !== null })
            compare(item(host, "totalSummary").text, "请先查询拼团")
            compare(item(host, "totalPrice").text, RechargeLogic.money(RechargeLogic.productPrice(page.currentProduct, page.selectedIpType)))
            compare(item(host, "payButton").opacity, 0.45)
            clickIn(host, item(host, "payButton"))
            compare(lastToast(toasts), ["请先阅读并同意《服务协议》与《购买须知》", true])
            clickIn(host, item(host, "agreementArea"))
            clickIn(host, item(host, "payButton"))
            compare(lastToast(toasts), ["请输入团码并查询拼团", true])
            // A team of the user's own, queried from the page's panel.
            rechargeApi.createLeaderTeam(globalData.userId, { product_id: 3005, node_type_id: 2, country_id: 13, member_count: 5 })
            tryVerify(function () { return !!globalData.leaderTeamDetail.team_code }, 10000)
            Kit.waitIdle(testCase, rechargeApi)
            var code = globalData.leaderTeamDetail.team_code
            var panel = item(host, "leaderJoinPanel")
            var input = findChild(panel, "codeInput")
            input.remove(0, input.length)
            input.insert(0, code)
            clickIn(host, findChild(panel, "queryButton"))
            tryCompare(panel, "teamReady", true, 10000)
            compare(panel.height, 706)
            compare(item(host, "totalSummary").text, "已选团长团席位")
            compare(item(host, "totalPrice").text, RechargeLogic.money(page.selectedPrice()))
            compare(item(host, "payButton").opacity, 1)
            // The hidden leader centre still hears the reply and tells the user.
            tryVerify(function () {
                for (var i = 0; i < toasts.count; ++i) {
                    if (toasts.signalArguments[i][0] === "团长团信息已更新")
                        return true
                }
                return false
            })
        }

        // --- Leader centre and my groups ---

        function test_groupButtons() {
            var host = readyPage()
            var page = host.page
            clickIn(host, item(host, "modeCell_group"))
            fakeService.clearRequests()
            clickIn(host, item(host, "myGroupsButton"))
            verify(page.groupDetailOpened)
            verify(item(host, "groupDetailDialog").visible)
            tryVerify(function () { return fakeService.requestsTo("/api/pintuan/orders").length === 1 }, 10000)
            item(host, "groupDetailDialog").closeRequested()
            verify(!page.groupDetailOpened)
            Kit.waitIdle(testCase, rechargeApi)
            clickIn(host, item(host, "leaderCenterButton"))
            verify(page.leaderOpened)
            verify(item(host, "leaderCenter").visible)
        }

        // --- Screenshots ---

        function shoot(host, name) {
            waitForRendering(host)
            verify(harness.saveThemeScreenshots(host, name, host, "lightMode"))
        }

        function test_screenshots() {
            var host = readyPage({ height: 716 })
            var page = host.page
            shoot(host, "recharge-page-shared")
            clickIn(host, item(host, "modeCell_private"))
            tryVerify(function () { return page.selectedRegion !== "" })
            shoot(host, "recharge-page-private")
            clickIn(host, item(host, "modeCell_group"))
            tryVerify(function () { return page.selectedTeamSize > 0 })
            page.selectedGameId = page.gameSelectorOptions[0].value
            shoot(host, "recharge-page-group")
            item(host, "scroll").contentY = item(host, "scroll").contentHeight - item(host, "scroll").height
            shoot(host, "recharge-page-group-scrolled")
            item(host, "scroll").contentY = 0
            clickIn(host, findChild(item(host, "groupMethodSelector"), "methodCell_leader"))
            shoot(host, "recharge-page-leader")
            var tall = createHost({ height: 1400 })
            tryVerify(function () { return tall.page.currentProducts.length > 0 })
            clickIn(tall, findChild(tall.page, "modeCell_group"))
            tryVerify(function () { return tall.page.selectedTeamSize > 0 })
            clickIn(tall, findChild(tall.page, "agreementArea"))
            shoot(tall, "recharge-page-group-full")
            signOut()
            var out = createHost({ height: 716 })
            shoot(out, "recharge-page-signed-out")
        }
    }
}
