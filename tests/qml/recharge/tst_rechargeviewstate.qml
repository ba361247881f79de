import QtQuick
import QtTest
import Vessin
import "RechargeTestKit.js" as Kit

// The purchase page's state over the real store and purchase client against
// the fake service: the prepared lists, the derived plan and option lists,
// default choices, the order bodies and the leader seat.
RechargeViewCase {
    id: testCase
    name: "RechargeViewState"


    function prepare(data) {
        globalData.setPreparedPurchaseData(data)
    }

    function option(value, text, raw) {
        var item = { value: value, text: text === undefined ? value : text }
        if (raw !== undefined)
            item.raw = raw
        return item
    }

    function namesOf(list) {
        var names = []
        for (var i = 0; i < list.length; ++i)
            names.push(list[i].name)
        return names
    }

    function valuesOf(list) {
        var values = []
        for (var i = 0; i < list.length; ++i)
            values.push(String(list[i].value))
        return values
    }

    function warnings(spy) {
        var texts = []
        for (var i = 0; i < spy.count; ++i) {
            if (spy.signalArguments[i][1])
                texts.push(spy.signalArguments[i][0])
        }
        return texts
    }

    // --- Derived lists ---

    function test_isGroupOrder_data() {
        return [
            { tag: "group product type", order: { product_type: "group_node" }, group: true },
            { tag: "order type in capitals", order: { order_type: "GROUP" }, group: true },
            { tag: "type after empty keys", order: { product_type: "", type: "leader_group" }, group: true },
            { tag: "group id", order: { product_type: "shared", group_id: 4 }, group: true },
            { tag: "group status", order: { group_status: "forming" }, group: true },
            { tag: "team code", order: { team_code: "T1" }, group: true },
            { tag: "shared order", order: { product_type: "shared", group_id: 0, team_code: "" }, group: false },
            { tag: "no order", order: null, group: false }
        ]
    }

    function test_isGroupOrder(data) {
        var view = createView()
        compare(view.isGroupOrder(data.order), data.group)
    }

    function test_groupOrdersFollowTheStore() {
        var view = createView()
        var orders = [{ order_id: 1, product_type: "shared", payment_status: "pending_payment" },
                      { order_id: 2, product_type: "group", payment_status: "pending_payment" },
                      null,
                      { order_id: 3, team_code: "TX", payment_status: "closed" }]
        fakeService.answerWithRawBody("/api/pintuan/orders", Kit.envelope({ items: orders }))
        rechargeApi.loadOrders(globalData.userId, 1, 20)
        tryVerify(function () { return view.orders.length === 4 }, 10000)
        compare(view.groupOrders.length, 2)
        compare(view.groupOrders[0].order_id, 2)
        compare(view.groupOrders[1].order_id, 3)
    }

    function test_groupPlans_data() {
        var counted = [{ name: "five-a", member_count: 5 }, { name: "ten", member_count: 10 },
                       { name: "five-b", member_count: "5" }, { name: "uncounted" }]
        var noded = [{ name: "dc", node_type_key: "dc", member_count: 5 },
                     { name: "two", node_type_id: 2, member_count: 5 },
                     { name: "ip", ip_type: "home", team_size: 5 },
                     { name: "bare" }]
        var plain = [{ name: "a" }, { name: "b" }]
        return [
            { tag: "no metadata keeps every plan", products: plain, size: 5, ip: "x", names: ["a", "b"] },
            { tag: "team size narrows", products: counted, size: 5, ip: "", names: ["five-a", "five-b"] },
            { tag: "no team size keeps all", products: counted, size: 0, ip: "", names: ["five-a", "ten", "five-b", "uncounted"] },
            { tag: "IP type ignored without node data", products: counted, size: 10, ip: "dc", names: ["ten"] },
            { tag: "node key", products: noded, size: 0, ip: "dc", names: ["dc"] },
            { tag: "numeric node id", products: noded, size: 0, ip: "2", names: ["two"] },
            { tag: "ip_type as node", products: noded, size: 5, ip: "home", names: ["ip"] },
            { tag: "unknown node", products: noded, size: 0, ip: "none", names: [] },
            { tag: "team size and node", products: noded, size: 5, ip: "", names: ["dc", "two", "ip"] }
        ]
    }

    function test_groupPlans(data) {
        prepare({ group: { products: data.products } })
        var view = createView({ purchaseMode: "group" })
        view.selectedTeamSize = data.size
        view.selectedIpType = data.ip
        compare(namesOf(view.currentProducts), data.names)
        // The shared and private modes never filter.
        prepare({ shared: { products: data.products } })
        view.selectMode("shared")
        compare(view.currentProducts.length, data.products.length)
    }

    function test_currentProductFollowsTheFilter() {
        prepare({ group: { products: [{ name: "a", member_count: 5 }, { name: "b", member_count: 10 },
                                      { name: "c", member_count: 10 }] } })
        var view = createView({ purchaseMode: "group" })
        view.selectedPlanIndex = 2
        compare(view.currentProduct.name, "c")
        view.selectedTeamSize = 10
        compare(view.currentProduct, null)
    }

    function test_privateRegions_data() {
        var products = [{ node_type_key: "std", region_key: "guofu", region_name: "国服" },
                        { node_type_key: "pro", region_key: "guofu", region_name: "国服 Pro" },
                        { node_type_key: "pro", region_key: "rifu" },
                        { node_type_id: 7, region_id: 13, region_name: "" },
                        { node_type_key: "std", region_key: "" }]
        var fallback = [option("all", "全部")]
        return [
            { tag: "no IP type: each region once", ip: "", values: ["guofu", "rifu", "13"], texts: ["国服", "rifu", "13"] },
            { tag: "one node type", ip: "pro", values: ["guofu", "rifu"], texts: ["国服 Pro", "rifu"] },
            { tag: "node id and region id", ip: "7", values: ["13"], texts: ["13"] },
            { tag: "type without regions", ip: "none", values: ["all"], texts: ["全部"] }
        ].map(function (row) { row.products = products; row.fallback = fallback; return row })
    }

    function test_privateRegions(data) {
        prepare({ private: { products: data.products, regionOptions: data.fallback } })
        var view = createView({ purchaseMode: "private" })
        view.selectedIpType = data.ip
        compare(valuesOf(view.availablePrivateRegionOptions), data.values)
        var texts = view.availablePrivateRegionOptions.map(function (o) { return o.text })
        compare(texts, data.texts)
        view.selectMode("shared")
        compare(view.availablePrivateRegionOptions, view.regionOptions)
    }

    function test_normalizedOptions_data() {
        var gameValues = ["package_name", "game_id", "id", "value", "code"]
        var gameTexts = ["name", "title", "label", "value"]
        return [
            { tag: "plain values", list: ["5", 10, true], values: gameValues, texts: gameTexts,
              options: [{ value: "5", text: "5" }, { value: "10", text: "10" }, { value: "true", text: "true" }] },
            { tag: "empty first key", list: [{ package_name: "", id: 7, name: "A" }], values: gameValues, texts: gameTexts,
              options: [{ value: "7", text: "A", raw: { package_name: "", id: 7, name: "A" } }] },
            { tag: "no value is dropped", list: [{ title: "B" }, null], values: gameValues, texts: gameTexts, options: [] },
            { tag: "text falls back to the value", list: [{ code: "x.y" }], values: gameValues, texts: gameTexts,
              options: [{ value: "x.y", text: "x.y", raw: { code: "x.y" } }] },
            { tag: "null is no text", list: [{ package_name: null, game_id: 3, name: null, title: "T" }],
              values: gameValues, texts: gameTexts,
              options: [{ value: "3", text: "T", raw: { package_name: null, game_id: 3, name: null, title: "T" } }] },
            { tag: "missing list", list: null, values: gameValues, texts: gameTexts, options: [] }
        ]
    }

    function test_normalizedOptions(data) {
        var view = createView()
        compare(view.normalizedOptions(data.list, data.values, data.texts), data.options)
    }

    function test_catalogueGamesFillTheGameChoice() {
        prepare({ group: { products: [{ name: "p" }] } })
        var view = createView({ purchaseMode: "group" })
        compare(view.gameSelectorOptions.length, 0)
        view.selectedGameId = "com.gone"
        view.games = [{ id: 7, package_name: "com.demo.a", name: "A" }, { id: 8, name: "B" }, { title: "no value" }]
        compare(valuesOf(view.preparedGameOptions), ["com.demo.a", "8"])
        compare(valuesOf(view.gameSelectorOptions), ["com.demo.a", "8"])
        compare(view.selectedGameId, "")

        // The entry's own game list stays whatever the catalogue brings.
        prepare({ group: { products: [{ name: "p" }], gameOptions: [option("com.entry", "E")] } })
        view.selectedGameId = "com.entry"
        view.games = [{ id: 9, package_name: "com.other" }]
        compare(valuesOf(view.gameSelectorOptions), ["com.entry"])
        compare(view.selectedGameId, "com.entry")
    }

    function test_emptyCatalogueAppliesTheRecordAgain() {
        prepare({ group: { products: [{ name: "p" }] } })
        var view = createView({ purchaseMode: "group" })
        view.preparedProducts = []
        view.games = []
        compare(view.preparedProducts.length, 1)
    }

    function test_hiddenViewPreparesNothing() {
        prepare({ shared: { products: [{ name: "one" }] } })
        var view = createView()
        compare(namesOf(view.preparedProducts), ["one"])
        view.visible = false
        prepare({ shared: { products: [{ name: "two" }] }, private: { products: [{ name: "three" }] } })
        view.selectMode("private")
        view.requestDataPreparation()
        compare(namesOf(view.preparedProducts), ["one"])
        view.visible = true
        compare(namesOf(view.preparedProducts), ["three"])
    }

    function test_modeWithoutRecordEmptiesTheLists() {
        prepare({ shared: { products: [{ name: "a" }, { name: "b" }, { name: "c" }], ipOptions: [option("x")] } })
        var view = createView()
        view.selectedPlanIndex = 2
        prepare({ private: { products: [] } })
        compare(view.preparedProducts, [])
        compare(view.preparedIpOptions, [])
        compare(view.selectedPlanIndex, 2)
        compare(view.currentProduct, null)
    }

    function test_planIndexAcrossRecords() {
        var five = [{ name: "1" }, { name: "2" }, { name: "3" }, { name: "4" }, { name: "5" }]
        prepare({ shared: { products: five } })
        var view = createView()
        view.selectedPlanIndex = 3
        prepare({ shared: { products: five.concat([{ name: "6" }]) } })
        compare(view.selectedPlanIndex, 3)
        prepare({ shared: { products: five.slice(0, 2) } })
        compare(view.selectedPlanIndex, 0)

        // A new purchase entry resets the plan even when its plans are the same.
        Kit.waitIdle(testCase, rechargeApi)
        rechargeApi.loadPurchaseEntry(globalData.userId)
        tryVerify(function () { return view.preparedProducts.length === 2 && view.preparedProducts[0].product_id }, 10000)
        view.selectedPlanIndex = 1
        var changes = spyOn(globalData, "purchaseEntryChanged")
        rechargeApi.loadPurchaseEntry(globalData.userId)
        changes.wait(10000)
        compare(view.selectedPlanIndex, 0)
    }

    // --- Default choices ---

    function test_defaultsAreChosenOnTheNextTurn() {
        prepare({ group: { products: [{ name: "g", member_count: 3, node_type_key: "std" }],
                           ipOptions: [option("std"), option("pro")],
                           regionOptions: [option("guofu")],
                           teamOptions: [option("3"), option("5")] } })
        var view = createView({ purchaseMode: "group" })
        compare(view.selectedIpType, "")
        compare(view.selectedTeamSize, 0)
        tryCompare(view, "selectedIpType", "std")
        compare(view.selectedRegion, "guofu")
        compare(view.selectedTeamSize, 3)
        compare(view.selectedGameId, "")

        // Choices that are set stay, also across a change of mode.
        view.selectedTeamSize = 5
        prepare({ group: { products: [], ipOptions: [option("pro")], teamOptions: [option("2")] },
                  shared: { products: [{ name: "s" }], ipOptions: [option("dc")] } })
        view.selectMode("shared")
        compare(view.selectedPlanIndex, 0)
        wait(0)
        compare(view.selectedIpType, "std")
        compare(view.selectedTeamSize, 5)
    }

    function test_syncWithEmptyListsChangesNothing() {
        prepare({ shared: { products: [] } })
        var view = createView()
        view.selectedRegion = "r"
        view.syncDefaultSelections()
        compare(view.selectedIpType, "")
        compare(view.selectedRegion, "r")
        compare(view.selectedTeamSize, 0)
        compare(view.selectedPlanIndex, 0)
    }

    function privateRecord() {
        return { private: { products: [{ name: "std-guofu", node_type_key: "std", region_key: "guofu" },
                                       { name: "std-hanfu", node_type_key: "std", region_key: "hanfu" },
                                       { name: "pro-guofu", node_type_key: "pro", region_key: "guofu" },
                                       { name: "pro-rifu", node_type_key: "pro", region_key: "rifu" }],
                            ipOptions: [option("std"), option("pro")],
                            regionOptions: [option("guofu"), option("hanfu"), option("rifu")] } }
    }

    function test_privateRegionFollowsTheIpType() {
        prepare(privateRecord())
        var view = createView({ purchaseMode: "private" })
        tryCompare(view, "selectedIpType", "std")
        compare(view.selectedRegion, "guofu")
        compare(view.currentProduct.name, "std-guofu")

        view.selectedRegion = "hanfu"
        view.selectPrivateProductForOptions()
        compare(view.currentProduct.name, "std-hanfu")

        // Another node type without that region: the region moves to its first one.
        view.selectedIpType = "pro"
        view.syncPrivateRegionSelection()
        compare(view.selectedRegion, "guofu")
        view.selectPrivateProductForOptions()
        compare(view.currentProduct.name, "pro-guofu")

        // An offered region stays.
        view.selectedRegion = "rifu"
        view.syncDefaultSelections()
        compare(view.selectedRegion, "rifu")
        compare(view.currentProduct.name, "pro-rifu")
    }

    // The defaults follow one another: the IP type first, then the region offered for it (before
    // the first of the full region list), then the plan of that pair. Every other order of these
    // steps ends on another region or plan here.
    function test_defaultsInTheirOrder() {
        prepare({ private: { products: [{ name: "pro-rifu", node_type_key: "pro", region_key: "rifu" },
                                        { name: "std-hanfu", node_type_key: "std", region_key: "hanfu" },
                                        { name: "std-guofu", node_type_key: "std", region_key: "guofu" }],
                             ipOptions: [option("std"), option("pro")],
                             regionOptions: [option("guofu"), option("hanfu"), option("rifu")] } })
        var view = createView({ purchaseMode: "private" })
        tryCompare(view, "selectedIpType", "std")
        compare(view.selectedRegion, "hanfu")
        compare(view.selectedPlanIndex, 1)
        compare(view.currentProduct.name, "std-hanfu")
    }

    function test_selectModeResetsThePlanAndSyncsOnce() {
        prepare(privateRecord())
        var view = createView({ purchaseMode: "private" })
        tryCompare(view, "selectedIpType", "std")
        view.selectedPlanIndex = 3
        view.selectMode("private")
        compare(view.selectedPlanIndex, 0)
        wait(0)
        // The deferred sync picked the plan of the chosen type and region again.
        compare(view.currentProduct.name, "std-guofu")
    }

    function test_teamSizeAndIpTypeChoices() {
        prepare({ group: { products: [{ name: "a", member_count: 5, node_type_key: "std" },
                                      { name: "b", member_count: 3, node_type_key: "std" },
                                      { name: "c", member_count: 3, node_type_key: "pro" }] } })
        var view = createView({ purchaseMode: "group" })
        var traces = spyOn(view, "traceRequested")
        view.selectedPlanIndex = 1
        view.selectTeamSize("3")
        compare(view.selectedTeamSize, 3)
        compare(view.selectedPlanIndex, 0)
        compare(traces.count, 1)
        compare(traces.signalArguments[0][0], "[Recharge] 拼团人数切换=3 可用套餐=2")
        view.selectTeamSize(3)
        view.selectedPlanIndex = 1
        compare(traces.count, 1)
        view.selectTeamSize("x")
        compare(view.selectedTeamSize, 0)
        compare(traces.count, 2)
        view.selectTeamSize("y")
        compare(traces.count, 2)

        view.selectTeamSize(3)
        view.selectedPlanIndex = 1
        view.selectGroupIpType("pro")
        compare(view.selectedIpType, "pro")
        compare(view.selectedPlanIndex, 0)
        compare(traces.count, 3)
        tryCompare(traces, "count", 4)
        compare(traces.signalArguments[3][0], "[Recharge] 拼团 IP 类型切换=pro 可用套餐=1")
        view.selectGroupIpType("pro")
        wait(0)
        compare(traces.count, 4)
    }

    // --- Order bodies ---

    function test_productPayload_data() {
        return [
            { tag: "JSON source and own keys", product: { order_payload: "{\"product_id\":3}", product_code: "M1", days: 30 },
              payload: { product_id: 3, product_code: "M1", days: 30 } },
            { tag: "a code is no product id", product: { product_code: "M1", name: "Monthly" }, payload: { product_code: "M1" } },
            { tag: "id becomes product id", product: { id: 7, price: 10 }, payload: { id: 7, product_id: 7 } },
            { tag: "text that is not JSON", product: { order_payload: "{oops", product_id: 5 }, payload: { product_id: 5 } },
            { tag: "JSON that is not an object", product: { order_payload: "[1,2]", purchase_payload: "x", plan_id: 4 },
              payload: { plan_id: 4, product_id: 4 } },
            { tag: "JSON number", product: { create_payload: "12", sku_id: 2 }, payload: { sku_id: 2, product_id: 2 } },
            { tag: "empty product id", product: { product_id: "", plan_id: 9 }, payload: { plan_id: 9, product_id: 9 } },
            { tag: "source wins", product: { order_payload: { product_id: 1 }, product_id: 2 }, payload: { product_id: 1 } },
            { tag: "held falsy keys stay", product: { params: { days: 0, type: "" }, days: 30, type: "m", goods_id: 6 },
              payload: { days: 0, type: "", goods_id: 6, product_id: 6 } },
            { tag: "null keys are not copied", product: { region: null, ip_type: "", tier: "gold" }, payload: { tier: "gold" } },
            { tag: "first truthy source", product: { order_payload: "", payload: { sku: "S" } }, payload: { sku: "S" } },
            { tag: "no selector keys", product: { name: "x", price: 3 }, payload: {} },
            { tag: "no product", product: null, payload: {} }
        ]
    }

    function test_productPayload(data) {
        var view = createView()
        compare(view.productPayload(data.product), data.payload)
    }

    function test_privateOrderSelection() {
        prepare({ private: {
            products: [{ product_id: 2001, node_type_key: "std", region_key: "guofu" },
                       { product_id: 2101, node_type_key: "pro", node_type_id: 2, region_key: "guofu", region_id: 21 }],
            ipOptions: [option("std", "标准", { node_type_id: 1, node_type_key: "std" }),
                        option("pro", "高级", { node_type_id: 20, node_type_key: "pro" })],
            regionOptions: [option("guofu", "国服", { region_id: 11, region_key: "guofu" })] } })
        var view = createView({ purchaseMode: "private" })
        tryCompare(view, "selectedIpType", "std")
        view.selectedIpType = "pro"
        view.selectPrivateProductForOptions()
        var body = view.orderSelection(view.productPayload(view.currentProduct))
        compare(body, { product_id: 2101, node_type_key: "pro", node_type_id: 2, region_key: "guofu", region_id: 21,
                        ip_type: "pro", region: "guofu" })
        // Without a matching plan the option maps give the ids.
        view.selectedRegion = "hanfu"
        body = view.orderSelection({ product_id: 1 })
        compare(body, { product_id: 1, ip_type: "pro", node_type_id: 20, node_type_key: "pro", region: "hanfu" })
    }

    function test_groupOrderSelection_data() {
        return [
            { tag: "catalogue game", gameId: "com.demo.a", payload: { product_id: 1, game_id: 99, node_type_id: "3" },
              games: [{ id: 7, package_name: "com.demo.a", name: "A" }], gameOptions: [],
              body: { product_id: 1, game_id: 7, node_type_id: 3, ip_type: "std", member_count: 5, package_name: "com.demo.a" } },
            { tag: "entry game with game_id", gameId: "g1", payload: { product_id: 1, package_name: "keep" },
              games: [], gameOptions: [option("g1", "G", { game_id: 101, id: 5 })],
              body: { product_id: 1, package_name: "keep", game_id: 101, ip_type: "std", member_count: 5 } },
            { tag: "dotted value without a package name", gameId: "com.x.y", payload: { node_type_id: "abc" },
              games: [], gameOptions: [option("com.x.y")],
              body: { node_type_id: "abc", ip_type: "std", member_count: 5, package_name: "com.x.y" } },
            { tag: "no matching game", gameId: "none", payload: { game_id: 4, node_type_id: "0" },
              games: [], gameOptions: [option("other", "O", { id: 3 })],
              body: { node_type_id: "0", ip_type: "std", member_count: 5 } }
        ]
    }

    function test_groupOrderSelection(data) {
        prepare({ group: { products: [{ product_id: 1 }], gameOptions: data.gameOptions } })
        var view = createView({ purchaseMode: "group", games: data.games })
        view.selectedIpType = "std"
        view.selectedTeamSize = 5
        view.selectedGameId = data.gameId
        compare(view.orderSelection(data.payload), data.body)
    }

    function test_sharedOrderSelectionIsThePayload() {
        prepare({ shared: { products: [{ product_id: 1001 }] } })
        var view = createView()
        view.selectedIpType = "dc"
        compare(view.orderSelection({ product_id: 1001 }), { product_id: 1001 })
    }

    // --- Leader seats ---

    function answerTeam(team) {
        fakeService.answerWithRawBody("/api/pintuan/group/detail", Kit.envelope({ team: team }))
    }

    function queryTeam(view, code, team) {
        answerTeam(team)
        var loaded = spyOn(rechargeApi, "leaderTeamDetailLoaded")
        view.queryLeaderTeam(code)
        loaded.wait(10000)
        fakeService.clearFault("/api/pintuan/group/detail")
    }

    function test_selectedPrice_data() {
        return [
            { tag: "seat amount map with price", team: { team_code: "ABC", amount: { price: 19.9 } }, price: 19.9 },
            { tag: "seat price text", team: { team_code: "ABC", seat_price: "12" }, price: 12 },
            { tag: "order amount first", team: { team_code: "ABC", amount: { order_price: 8 }, seat_price: 12 }, price: 8 },
            { tag: "no seat amount: the plan", team: { team_code: "ABC", price: 0 }, price: 29.9 },
            { tag: "another team: the plan", team: { team_code: "XYZ", seat_price: 12 }, price: 29.9 }
        ]
    }

    function test_selectedPrice(data) {
        prepare({ group: { products: [{ product_id: 1, price: 29.9 }] } })
        var view = createView({ purchaseMode: "group", groupMethod: "leader" })
        compare(view.selectedPrice(), 29.9)
        queryTeam(view, "abc", data.team)
        compare(view.selectedPrice(), data.price)
        view.groupMethod = "normal"
        compare(view.selectedPrice(), 29.9)
    }

    function test_queryLeaderTeam() {
        var view = createView({ purchaseMode: "group", groupMethod: "leader" })
        var toasts = spyOn(view, "toastRequested")
        fakeService.clearRequests()
        view.leaderGameId = "com.demo.a"
        queryTeam(view, "  ab12c ", { team_code: "AB12C" })
        compare(view.leaderTeamCode, "AB12C")
        compare(view.leaderGameId, "")
        compare(Kit.withoutGuid(Kit.lastBody(fakeService, "/api/pintuan/group/detail")), { team_code: "AB12C" })

        view.queryLeaderTeam("   ")
        compare(warnings(toasts), ["请输入团码"])

        var signedOut = createView({ loggedIn: false, guid: 0 })
        var login = spyOn(signedOut, "loginRequested")
        var signedOutToasts = spyOn(signedOut, "toastRequested")
        signedOut.queryLeaderTeam("AB12C")
        compare(login.count, 1)
        compare(warnings(signedOutToasts), ["请先登录后查询团长团"])
        compare(signedOut.leaderTeamCode, "")
        compare(fakeService.requestsTo("/api/pintuan/group/detail").length, 1)
    }

    function createOwnTeam() {
        var created = spyOn(rechargeApi, "leaderTeamCreated")
        rechargeApi.createLeaderTeam(globalData.userId, { product_id: 3001, member_count: 2 })
        created.wait(10000)
        tryVerify(function () { return globalData.leaderTeams.length > 0 }, 10000)
        Kit.waitIdle(testCase, rechargeApi)
        return globalData.leaderTeamDetail
    }

    function test_ownTeamIsQueriedById() {
        var team = createOwnTeam()
        var view = createView({ purchaseMode: "group", groupMethod: "leader" })
        var loaded = spyOn(rechargeApi, "leaderTeamDetailLoaded")
        view.queryLeaderTeam(" " + String(team.team_code).toLowerCase())
        loaded.wait(10000)
        compare(Kit.withoutGuid(Kit.lastBody(fakeService, "/api/pintuan/group/detail")), { team_id: team.team_id })
        verify(view.leaderTeamReady)
    }

    // The store keeps the leader team received last, whoever asked for it: the
    // seat goes only into the team of the code the user queried.
    function test_seatOnlyInTheQueriedTeam() {
        var team = createOwnTeam()
        var view = createView({ purchaseMode: "group", groupMethod: "leader", agreed: true })
        var toasts = spyOn(view, "toastRequested")
        compare(view.leaderTeam.team_code, team.team_code)
        verify(!view.leaderTeamReady)
        compare(view.checkoutSummary, "请先查询拼团")
        verify(!view.checkoutReady)
        view.leaderGameId = "com.demo.a"
        view.createLeaderSeatOrder()
        compare(warnings(toasts), ["请输入团码并查询拼团"])

        // A query for another code that fails leaves the other team in the store.
        var failed = spyOn(rechargeApi, "requestFailed")
        view.queryLeaderTeam("NOPE42")
        failed.wait(10000)
        compare(view.leaderTeam.team_code, team.team_code)
        view.leaderGameId = "com.demo.a"
        view.createLeaderSeatOrder()
        verify(!view.orderCreating)
        compare(warnings(toasts).slice(-1), ["请输入团码并查询拼团"])
        compare(fakeService.requestsTo("/api/pintuan/leader/join/order/create").length, 0)

        var loaded = spyOn(rechargeApi, "leaderTeamDetailLoaded")
        view.queryLeaderTeam(String(team.team_code).toLowerCase())
        loaded.wait(10000)
        verify(view.leaderTeamReady)
        compare(view.checkoutSummary, "已选团长团席位")
        verify(view.checkoutReady)
        view.createLeaderSeatOrder()
        compare(warnings(toasts).slice(-1), ["请选择要加速的游戏"])

        view.leaderGameId = "com.vessin.demo.starvoyage"
        view.createLeaderSeatOrder()
        verify(view.orderCreating)
        compare(view.paymentAmount, 29.9)
        compare(view.expectedPaymentAmount, 29.9)
        tryVerify(function () { return fakeService.requestsTo("/api/pintuan/leader/join/order/create").length === 1 }, 10000)
        var body = Kit.withoutGuid(Kit.lastBody(fakeService, "/api/pintuan/leader/join/order/create"))
        compare(body, { product_id: 3001, node_type_id: 1, member_count: 2, team_code: team.team_code,
                        package_name: "com.vessin.demo.starvoyage" })
    }

    function test_seatPayloadDropsTheGameId() {
        var view = createView({ purchaseMode: "group", groupMethod: "leader" })
        queryTeam(view, "zz9", { team_code: "ZZ9", name: "好友团", join_payload: { game_id: 5, team_code: "old", region_key: "guofu" },
                                 order_payload: { ignored: true } })
        view.leaderGameId = "com.demo.b"
        fakeService.clearRequests()
        fakeService.answerWithRawBody("/api/pintuan/leader/join/order/create", Kit.failureBody("team full"))
        view.createLeaderSeatOrder()
        compare(view.paymentProductName, "好友团")
        tryVerify(function () { return Kit.lastBody(fakeService, "/api/pintuan/leader/join/order/create") !== null }, 10000)
        compare(Kit.withoutGuid(Kit.lastBody(fakeService, "/api/pintuan/leader/join/order/create")),
                { team_code: "ZZ9", region_key: "guofu", package_name: "com.demo.b" })
    }

    // --- Checkout bar ---

    function test_checkoutTexts() {
        prepare({ shared: { products: [{ product_id: 1, name: "月卡", price: 30.0 }, { product_id: 2, name: "季卡",
                                                                                    price: "29.90", badge: "推荐" }] },
                  group: { products: [{ product_id: 3, price: 29.95 }] } })
        var view = createView({ loggedIn: false })
        compare(view.payButtonText, "立即登录")
        compare(view.checkoutTotalText, "30")
        compare(view.checkoutSummary, "已选 月卡")
        verify(view.checkoutReady)
        view.selectedPlanIndex = 1
        compare(view.checkoutTotalText, "29.9")
        compare(view.checkoutSummary, "推荐")
        view.selectedPlanIndex = 5
        compare(view.checkoutTotalText, "—")
        compare(view.checkoutSummary, "请选择套餐")
        verify(!view.checkoutReady)

        view.loggedIn = true
        compare(view.payButtonText, "立即支付")
        view.selectMode("group")
        compare(view.checkoutTotalText, "29.95")
        view.groupMethod = "leader"
        compare(view.checkoutSummary, "请先查询拼团")
        compare(view.checkoutTotalText, "29.95")
        verify(!view.checkoutReady)
        view.orderCreating = true
        compare(view.payButtonText, "正在创建订单…")
    }
}
