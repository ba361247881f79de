import QtQuick
import QtTest
import Vessin
import "RechargeTestKit.js" as Kit

// Group orders of the purchase page over the real store and purchase client
// against the fake service: the group query of an order, the selection when
// the group dialog opens, the 3-second poll for a leader team's code, and the
// requests of the order rows and dialogs.
RechargeViewCase {
    id: testCase
    name: "RechargeGroups"

    readonly property string groupPath: "/api/pintuan/group/detail"
    readonly property string ordersPath: "/api/pintuan/orders"

    Component {
        id: hostComponent
        RechargePageHost {}
    }

    function init() {
        setOrders([])
        fakeService.clearRequests()
    }

    function textsOf(spy) {
        var list = []
        for (var i = 0; i < spy.count; ++i)
            list.push(spy.signalArguments[i][0])
        return list
    }

    function answer(path, data) {
        fakeService.answerWithRawBody(path, Kit.envelope(data))
    }

    // The store's order list, as the service would send it.
    function setOrders(orders) {
        answer(ordersPath, { items: orders })
        var loaded = spyOn(rechargeApi, "ordersLoaded")
        rechargeApi.loadOrders(globalData.userId, 1, 20)
        loaded.wait(10000)
        fakeService.clearFault(ordersPath)
        Kit.waitIdle(testCase, rechargeApi)
    }

    function groupQueries() {
        return fakeService.requestsTo(groupPath).map(function (r) { return Kit.withoutGuid(r.body) })
    }

    function arrivals(path) {
        return fakeService.requestsTo(path).length
    }

    // --- The group query ---

    function test_groupQuery_data() {
        return [
            { tag: "team id wins over the code", order: { order_id: 10, team_id: 12, team_code: "TC" }, query: { team_id: 12 } },
            { tag: "group map id", order: { order_id: 12, group: { id: 7, team_code: "TC" } }, query: { group_id: 7 } },
            { tag: "group map team id", order: { order_id: 12, group: { team_id: 3, group_id: 4 } }, query: { team_id: 3 } },
            { tag: "order group id", order: { order_id: 12, group_id: "9", group: { id: 7 } }, query: { group_id: 9 } },
            { tag: "team code", order: { order_id: 5, team_code: "TC", team_id: 0 }, query: { team_code: "TC" } },
            { tag: "group map code", order: { order_id: 5, group: { team_code: "GC" } }, query: { team_code: "GC" } },
            { tag: "order id", order: { id: 5 }, query: { order_id: 5 } },
            { tag: "the order being paid", order: {}, paying: 33, query: { order_id: 33 } }
        ]
    }

    function test_groupQuery(data) {
        var view = createView({ paymentOrderId: data.paying || 0 })
        var toasts = spyOn(view, "toastRequested")
        answer(groupPath, { team: { team_code: "X", team_type: "normal" } })
        var loaded = spyOn(rechargeApi, "groupDetailLoaded")
        view.refreshGroupDetail(data.order)
        verify(view.groupDetailOpened)
        verify(view.groupDetailLoading)
        compare(view.groupDetailOrderId, data.query.order_id || RechargeLogic.orderId(data.order))
        loaded.wait(10000)
        compare(groupQueries(), [data.query])
        compare(view.groupDetailLoading, false)
        compare(textsOf(toasts), ["拼团状态已刷新"])
        compare(view.currentGroup.team.team_code, "X")
    }

    function test_orderWithoutAnyKey_data() {
        return [
            { tag: "nothing at all", order: undefined },
            { tag: "no id", order: { product_type: "group" } },
            { tag: "negative id", order: { order_id: -3 } }
        ]
    }

    function test_orderWithoutAnyKey(data) {
        var view = createView()
        var toasts = spyOn(view, "toastRequested")
        view.refreshGroupDetail(data.order)
        verify(view.groupDetailOpened)
        compare(view.groupDetailLoading, false)
        compare(toasts.count, 1)
        compare(toasts.signalArguments[0][0], "暂时无法确定要查询的拼团订单")
        compare(toasts.signalArguments[0][1], true)
        compare(rechargeApi.busy, false)
        wait(50)
        compare(arrivals(groupPath), 0)
    }

    function test_selectedOrderStandsInForAnOrderWithoutId() {
        setOrders([{ order_id: 41, product_type: "shared" }, { order_id: 42, product_type: "group", team_code: "G42" }])
        var view = createView({ groupDetailOrderId: 42 })
        compare(view.selectedGroupOrder().team_code, "G42")
        answer(groupPath, { team: { team_code: "G42" } })
        var loaded = spyOn(rechargeApi, "groupDetailLoaded")
        view.refreshGroupDetail({ note: "no id" })
        loaded.wait(10000)
        compare(groupQueries(), [{ team_code: "G42" }])
        compare(view.groupDetailOrderId, 42)

        // An order that is not a group order is still found among all orders.
        view.groupDetailOrderId = 41
        compare(view.selectedGroupOrder().order_id, 41)
        view.groupDetailOrderId = 99
        compare(view.selectedGroupOrder(), {})
    }

    // --- Opening the group dialog ---

    function test_openMyGroupsSignedOut() {
        var view = createView({ loggedIn: false, guid: 0 })
        var login = spyOn(view, "loginRequested")
        var toasts = spyOn(view, "toastRequested")
        view.openMyGroups()
        compare(login.count, 1)
        compare(toasts.count, 0)
        compare(view.groupDetailOpened, false)
    }

    function test_openMyGroupsSelectsFromTheReload_data() {
        return [
            { tag: "first group order", orders: [{ order_id: 51, product_type: "shared" },
                                                 { order_id: 52, product_type: "group", team_code: "G52" },
                                                 { order_id: 53, product_type: "group_node", team_id: 8 }],
              query: { team_code: "G52" }, selected: 52 },
            // A shared order has no group: the dialog shows its empty state and asks nothing.
            { tag: "no group order", orders: [{ order_id: 61, product_type: "shared" }, { order_id: 62 }],
              query: null, selected: 0 },
            { tag: "first order without an id", orders: [{ product_type: "shared" }, { order_id: 72 }],
              query: null, selected: 0 }
        ]
    }

    function test_openMyGroupsSelectsFromTheReload(data) {
        var view = createView()
        var toasts = spyOn(view, "toastRequested")
        answer(ordersPath, { items: data.orders })
        answer(groupPath, { team: { team_type: "normal", team_code: "ANY" } })
        var loaded = spyOn(rechargeApi, "ordersLoaded")
        view.openMyGroups()
        verify(view.groupDetailOpened)
        loaded.wait(10000)
        if (data.query) {
            tryCompare(view, "groupDetailOrderId", data.selected, 10000)
            Kit.waitIdle(testCase, rechargeApi)
            compare(groupQueries(), [data.query])
        } else {
            wait(100)
            compare(view.groupDetailOrderId, 0)
            compare(arrivals(groupPath), 0)
            compare(textsOf(toasts), [])
            verify(view.groupDetailOpened)
            verify(findChild(findChild(view, "groupDetailDialog"), "noOrdersText").visible)
        }
        compare(Kit.withoutGuid(Kit.lastBody(fakeService, ordersPath)), { page: 1, page_size: 20 })
    }

    function test_reopeningKeepsTheSelection() {
        setOrders([{ order_id: 81, product_type: "group", team_code: "G81" },
                   { order_id: 82, product_type: "group", team_code: "G82" }])
        var view = createView()
        answer(groupPath, { team: { team_type: "normal", team_code: "G82" } })
        var loaded = spyOn(rechargeApi, "groupDetailLoaded")
        view.refreshGroupDetail(view.groupOrders[1])
        loaded.wait(10000)
        view.groupDetailOpened = false
        fakeService.clearRequests()
        answer(ordersPath, { items: view.orders })
        view.openMyGroups()
        tryVerify(function () { return loaded.count === 2 }, 10000)
        compare(groupQueries(), [{ team_code: "G82" }])
        compare(view.groupDetailOrderId, 82)

        // The dialog's refresh reloads the selected group order, and nothing for another order.
        view.refreshSelectedGroup()
        tryVerify(function () { return loaded.count === 3 }, 10000)
        view.groupDetailOrderId = 5
        view.refreshSelectedGroup()
        compare(rechargeApi.busy, false)
    }

    // A group asked for opens the dialog with its toast, whoever asked; the group of a paid
    // group order that the client loads by itself after an order list only reaches the store.
    function test_groupRepliesAndTheDialog_data() {
        return [
            { tag: "a group asked for", opens: true },
            { tag: "the paid group order of an order list", opens: false,
              orders: [{ order_id: 141, product_type: "group_node", payment_status: "paid", group: { team_id: 14 } }] }
        ]
    }

    function test_groupRepliesAndTheDialog(data) {
        var view = createView()
        var toasts = spyOn(view, "toastRequested")
        var stored = spyOn(globalData, "groupDetailChanged")
        answer(groupPath, { team: { team_code: "Z" } })
        if (data.orders)
            setOrders(data.orders)
        else
            rechargeApi.loadGroupDetail(globalData.userId, { team_code: "Z" })
        tryCompare(stored, "count", 1, 10000)
        Kit.waitIdle(testCase, rechargeApi)
        compare(view.currentGroup.team.team_code, "Z")
        compare(view.groupDetailOpened, data.opens)
        compare(findChild(view, "groupDetailDialog").visible, data.opens)
        compare(textsOf(toasts), data.opens ? ["拼团状态已刷新"] : [])
    }

    // Signing in on the shop page loads the orders, and with them a paid group order's group:
    // the page takes it and opens nothing.
    function test_signInOnTheShopPageOpensNothing() {
        globalData.clearSessionData()
        passportApi.clearSession()
        rechargeApi.clearSession()
        var host = createTemporaryObject(hostComponent, testCase.Window.contentItem)
        var page = host.page
        verify(!page.loggedIn)
        var toasts = spyOn(page, "toastRequested")
        var opened = spyOn(page, "groupDetailOpenedChanged")
        answer(ordersPath, { items: [{ order_id: 151, product_type: "group_node", payment_status: "paid",
                                       group: { team_id: 15 } }] })
        answer(groupPath, { team: { team_id: 15, member_count: 2, paid_member_count: 1 } })
        Kit.signIn(testCase, ctx)
        tryVerify(function () { return !!globalData.groupDetail.team && globalData.groupDetail.team.team_id === 15 }, 10000)
        Kit.waitIdle(testCase, rechargeApi)
        verify(page.loggedIn)
        compare(page.groupOrders.length, 1)
        compare(opened.count, 0)
        verify(!findChild(page, "groupDetailDialog").visible)
        compare(textsOf(toasts), [])
    }

    // A group order of the demo account in the fake's own shop, paid when asked for.
    function buyGroupOrder(paid) {
        var guid = globalData.userId
        var created = spyOn(rechargeApi, "orderCreated")
        rechargeApi.createGroupOrder(guid, { product_id: 3003, package_name: "com.vessin.demo.starvoyage" })
        created.wait(10000)
        var order = created.signalArguments[0][1]
        if (paid) {
            var ready = spyOn(rechargeApi, "pcPaymentReady")
            rechargeApi.createPcPayment(guid, order.order_id)
            ready.wait(10000)
            // The fake takes the payment on the second status query.
            var statuses = spyOn(rechargeApi, "payStatusUpdated")
            rechargeApi.queryPayStatus(guid, order.order_id)
            statuses.wait(10000)
            rechargeApi.queryPayStatus(guid, order.order_id)
            statuses.wait(10000)
        }
        // The client reloads the orders after each new order and after the payment.
        tryVerify(function () {
            return globalData.orders.some(function (o) {
                return o.order_id === order.order_id && o.payment_status === (paid ? "paid" : "pending_payment")
            })
        }, 10000)
        Kit.waitIdle(testCase, rechargeApi)
        return order
    }

    // "我的拼团" reopened on an order that is not the first paid group order: the dialog shows
    // that order's group, which the reloaded list's paid group order does not replace.
    function test_reopeningShowsTheSelectedOrdersGroup() {
        var pending = buyGroupOrder(false)
        var paid = buyGroupOrder(true)
        var view = createView({ groupDetailOrderId: pending.order_id })
        compare(view.groupOrders.slice(0, 2).map(RechargeLogic.orderId), [paid.order_id, pending.order_id])
        fakeService.clearRequests()
        var loaded = spyOn(rechargeApi, "groupDetailLoaded")
        view.openMyGroups()
        verify(view.groupDetailOpened)
        compare(view.groupDetailOrderId, pending.order_id)
        loaded.wait(10000)
        Kit.waitIdle(testCase, rechargeApi)
        var team = pending.group.team_id
        compare(view.currentGroup.team.team_id, team)
        compare(findChild(findChild(view, "groupDetailDialog"), "infoValue0").text, "#" + team)
        // The reloaded list's paid group order is not asked for.
        compare(groupQueries(), [{ team_id: team }])
    }

    function test_newGroupOrdersSelectWhileTheDialogIsOpen() {
        var view = createView({ groupDetailOpened: true })
        answer(groupPath, { team: { team_code: "N1" } })
        var loaded = spyOn(rechargeApi, "groupDetailLoaded")
        setOrders([{ order_id: 91, product_type: "group", team_code: "N1" }])
        tryVerify(function () { return loaded.count >= 1 }, 10000)
        Kit.waitIdle(testCase, rechargeApi)
        wait(50)
        // The list's two handlers choose once.
        compare(groupQueries(), [{ team_code: "N1" }])
        compare(view.groupDetailOrderId, 91)
    }

    // --- The poll for a leader team's code ---

    function test_leaderTeamWithoutCodeIsPolled() {
        setOrders([{ order_id: 101, product_type: "group", team_type: "leader", payment_status: "pending_payment" }])
        var view = createView()
        var timer = findChild(view, "groupDetailRefreshTimer")
        compare(timer.interval, 3000)
        var toasts = spyOn(view, "toastRequested")
        answer(groupPath, { team: { team_type: "leader" } })
        var loaded = spyOn(rechargeApi, "groupDetailLoaded")
        view.refreshGroupDetail(view.groupOrders[0])
        loaded.wait(10000)
        verify(view.shouldPollGroupCode())
        tryVerify(function () { return timer.running })
        var answeredAt = Date.now()
        tryVerify(function () { return arrivals(groupPath) === 2 }, 8000)
        var gap = Date.now() - answeredAt
        verify(gap >= 2500, gap)
        tryVerify(function () { return loaded.count === 2 }, 10000)
        compare(textsOf(toasts), ["拼团状态已刷新", "拼团状态已刷新"])

        // A pending request at the trigger skips it; the next follows 3 s later.
        answeredAt = Date.now()
        fakeService.delayAnswers("/api/pintuan/order/detail", 4000)
        rechargeApi.loadOrderDetail(globalData.userId, 1)
        tryVerify(function () { return arrivals(groupPath) === 3 }, 12000)
        gap = Date.now() - answeredAt
        verify(gap >= 5500, gap)
        fakeService.clearFault("/api/pintuan/order/detail")
        tryVerify(function () { return loaded.count === 3 }, 10000)

        // The code arrives: the poll ends.
        answer(groupPath, { team: { team_type: "leader", team_code: "LC1" } })
        tryVerify(function () { return loaded.count === 4 }, 12000)
        verify(view.hasGroupCode())
        compare(timer.running, false)
        wait(3500)
        compare(arrivals(groupPath), 4)
    }

    function test_otherTeamsAreNotPolled_data() {
        return [
            { tag: "normal team", team: { team_type: "normal" }, order: { order_id: 111, product_type: "group" } },
            { tag: "no type anywhere", team: {}, order: { order_id: 111, product_type: "group" } },
            { tag: "code on the order", team: { team_type: "leader" },
              order: { order_id: 111, product_type: "group", group: { team_code: "OC" } } },
            { tag: "leader type on the order's team map", team: {}, polled: true,
              order: { order_id: 111, product_type: "group", team: { team_type: "Leader" } } }
        ]
    }

    function test_otherTeamsAreNotPolled(data) {
        setOrders([data.order])
        var view = createView()
        var timer = findChild(view, "groupDetailRefreshTimer")
        answer(groupPath, { team: data.team })
        var loaded = spyOn(rechargeApi, "groupDetailLoaded")
        view.refreshGroupDetail(view.orders[0])
        loaded.wait(10000)
        compare(view.shouldPollGroupCode(), !!data.polled)
        compare(timer.running, !!data.polled)
        view.groupDetailOpened = false
        compare(timer.running, false)
    }

    // --- Order rows ---

    function test_orderAction_data() {
        return [
            { tag: "pay wins", order: { order_id: 1, can_pay: true, can_cancel: true }, action: "pay" },
            { tag: "paid but payable", order: { order_id: 1, payment_status: "paid", can_pay: 1 }, action: "pay" },
            { tag: "cancel", order: { order_id: 1, can_cancel: true }, action: "cancel" },
            { tag: "group detail", order: { order_id: 1, product_type: "group_node" }, action: "group" },
            { tag: "plain detail", order: { order_id: 1, product_type: "shared" }, action: "detail" },
            { tag: "no order", order: null, action: "detail" }
        ]
    }

    function test_orderAction(data) {
        var view = createView()
        compare(view.orderAction(data.order), data.action)
    }

    function test_orderRows_data() {
        return [
            { tag: "pay again", order: { order_id: 121, can_pay: true, plan_name: "年卡", price: 30,
                                         amount: { order_price: 0 }, expire_at: 2000000000 },
              path: "/api/pintuan/order/pc-pay", body: { order_id: 121 }, creating: true },
            { tag: "pay again without an id", order: { can_pay: true, price: 30 }, path: null, creating: false },
            { tag: "cancel", order: { order_id: 122, can_cancel: true }, path: "/api/pintuan/order/cancel",
              body: { order_id: 122 } },
            { tag: "cancel without an id", order: { order_id: 0, can_cancel: true }, path: null },
            { tag: "detail", order: { id: 123, product_type: "shared" }, path: "/api/pintuan/order/detail",
              body: { order_id: 123 } },
            { tag: "detail without an id", order: { product_type: "shared" }, path: null },
            { tag: "group order", order: { order_id: 124, team_code: "RC" }, path: groupPath, body: { team_code: "RC" },
              closes: true }
        ]
    }

    function test_orderRows(data) {
        var view = createView({ ordersOpened: true })
        fakeService.delayAnswers("/api/pintuan/order/pc-pay", 1000)
        view.runOrderAction(data.order)
        compare(view.orderCreating, !!data.creating)
        compare(view.ordersOpened, !data.closes)
        if (data.creating) {
            compare(view.paymentOrderId, 121)
            compare(view.paymentProductName, "年卡")
            compare(view.paymentAmount, 0)
            compare(view.expectedPaymentAmount, 0)
            compare(view.paymentExpireAt, 2000000000)
        }
        if (!data.path) {
            compare(rechargeApi.busy, false)
            wait(50)
            compare(fakeService.requests().length, 0)
            return
        }
        tryVerify(function () { return arrivals(data.path) === 1 }, 10000)
        compare(Kit.withoutGuid(Kit.lastBody(fakeService, data.path)), data.body)
        if (data.creating) {
            // While one is being requested every row waits.
            view.runOrderAction({ order_id: 125, can_cancel: true })
            wait(50)
            compare(arrivals("/api/pintuan/order/cancel"), 0)
        }
        view.orderCreating = false
        fakeService.clearFaults()
    }
}
