import QtQuick
import QtTest
import Vessin
import "RechargeTestKit.js" as Kit

// The purchase page's layers over the program's purchase client and store against the
// fake service: the order history overlay with one action per order, and the hosts of the
// leader centre, the group dialog and the payment dialog. Order lists of exact shape come
// from the fake as raw bodies.
Item {
    id: scene
    width: 1218
    height: 716

    TestCase {
        id: testCase
        name: "RechargeOrderHistory"
        when: windowShown

        readonly property var ctx: ({ globalData: globalData, passportApi: passportApi, rechargeApi: rechargeApi,
                                      fakeService: fakeService })
        readonly property string ordersPath: "/api/pintuan/orders"

        Component {
            id: hostComponent
            RechargePageHost {}
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        function initTestCase() {
            Kit.signIn(testCase, ctx)
        }

        function cleanup() {
            fakeService.clearFaults()
            Kit.waitIdle(testCase, rechargeApi)
        }

        function cleanupTestCase() {
            globalData.clearSessionData()
            passportApi.clearSession()
            rechargeApi.clearSession()
        }

        function createHost() {
            var host = createTemporaryObject(hostComponent, scene)
            verify(host)
            waitForRendering(host)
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

        function requestCount(path) {
            return fakeService.requestsTo(path).length
        }

        function lastBody(path) {
            return Kit.lastBody(fakeService, path)
        }

        // The store's orders as the service lists them.
        function listOrders(orders) {
            fakeService.answerWithRawBody(ordersPath, Kit.envelope({ items: orders }))
            rechargeApi.loadOrders(globalData.userId, 1, 20)
            tryVerify(function () { return globalData.orders.length === orders.length }, 10000)
            Kit.waitIdle(testCase, rechargeApi)
            fakeService.clearFault(ordersPath)
        }

        function openHistory(host, orders) {
            listOrders(orders)
            mouseClick(item(host, "ordersButton"))
            var overlay = item(host, "orderHistory")
            verify(overlay.visible)
            var list = findChild(overlay, "historyList")
            tryCompare(list, "count", orders.length)
            return overlay
        }

        function row(overlay, index) {
            var list = findChild(overlay, "historyList")
            var found = null
            tryVerify(function () { found = list.itemAtIndex(index); return found !== null })
            return found
        }

        // A Row places its buttons on the next polish, not when they appear: a click before
        // that lands where the layout has not put them yet.
        function laidOut(found) {
            verify(waitForItemPolished(found.parent, 10000), found.objectName)
            return found
        }

        function rowAction(overlay, index) {
            return laidOut(findChild(row(overlay, index), "orderAction"))
        }

        // --- Rows ---

        function test_rowTexts() {
            var host = createHost()
            var overlay = openHistory(host, [
                { order_id: 11, product_name: "共享月卡", pay_amount: 19.9, payment_status: "paid" },
                { id: 12, title: "旧订单", amount: { order_price: 0 }, price: 30, payment_status: "closed" },
                { payment_status: "weird" },
                { order_id: 14, plan_name: "季卡", order_price: 49.9 }
            ])
            var first = row(overlay, 0)
            compare(findChild(first, "orderName").text, "共享月卡")
            compare(findChild(first, "orderNumber").text, "订单号：11")
            compare(findChild(first, "orderAmount").text, "¥19.9")
            compare(findChild(first, "orderStatus").text, "已支付")
            compare(findChild(first, "orderStatus").color, host.neon)
            var second = row(overlay, 1)
            compare(findChild(second, "orderName").text, "旧订单")
            compare(findChild(second, "orderNumber").text, "订单号：12")
            // The first present amount key wins, even when it is 0.
            compare(findChild(second, "orderAmount").text, "¥0")
            compare(findChild(second, "orderStatus").text, "已关闭")
            compare(findChild(second, "orderStatus").color, host.ink3)
            var third = row(overlay, 2)
            compare(findChild(third, "orderName").text, "会员订单")
            compare(findChild(third, "orderNumber").text, "订单号：0")
            compare(findChild(third, "orderStatus").text, "weird")
            compare(findChild(row(overlay, 3), "orderStatus").text, "未知状态")
            verify(!findChild(overlay, "ordersEmpty").visible)
        }

        function test_actionByFlags_data() {
            return [
                { tag: "pay", order: { order_id: 21, can_pay: true }, label: "继续支付", colour: "primary", border: "primary" },
                { tag: "pay and cancel offers pay", order: { order_id: 22, can_pay: 1, can_cancel: true },
                  label: "继续支付", colour: "primary", border: "primary" },
                { tag: "paid but payable follows the flag", order: { order_id: 23, can_pay: true, payment_status: "paid" },
                  label: "继续支付", colour: "primary", border: "primary" },
                { tag: "cancel", order: { order_id: 24, can_cancel: true }, label: "取消订单", colour: "accent", border: "accent" },
                { tag: "group", order: { order_id: 25, product_type: "group_node" }, label: "查看详情", colour: "ink3", border: "edge" },
                { tag: "detail", order: { order_id: 26, product_type: "shared" }, label: "查看详情", colour: "ink3", border: "edge" }
            ]
        }

        function test_actionByFlags(data) {
            var host = createHost()
            var action = rowAction(openHistory(host, [data.order]), 0)
            compare(findChild(action, "").text, data.label)
            compare(findChild(action, "").color, host[data.colour])
            compare(action.border.color, host[data.border])
        }

        function test_payAgain() {
            var host = createHost()
            var page = host.page
            var overlay = openHistory(host, [{ order_id: 31, product_name: "共享月卡", pay_amount: 19.9, can_pay: true,
                                               can_cancel: true, expire_at: 1893456000 }])
            fakeService.answerWithRawBody("/api/pintuan/order/pc-pay", Kit.envelope({
                order_id: 31, expire_at: 1893456000, amount: { order_price: 19.9 },
                wechat: { code_url: "weixin://wxpay/bizpayurl?pr=test31" } }))
            fakeService.clearRequests()
            mouseClick(rowAction(overlay, 0))
            verify(page.orderCreating)
            compare(page.paymentOrderId, 31)
            compare(page.paymentProductName, "共享月卡")
            compare(page.expectedPaymentAmount, 19.9)
            compare(page.paymentExpireAt, 1893456000)
            // Every row button locks while the code is being fetched.
            compare(rowAction(overlay, 0).opacity, 0.45)
            mouseClick(rowAction(overlay, 0))
            tryVerify(function () { return page.paymentOpened }, 10000)
            compare(requestCount("/api/pintuan/order/pc-pay"), 1)
            compare(String(lastBody("/api/pintuan/order/pc-pay").order_id), "31")
            // The payment dialog opens over the overlay, which stays open below it.
            var dialog = item(host, "paymentDialog")
            verify(dialog.visible)
            verify(overlay.visible)
            verify(dialog.z > overlay.z)
            compare(rowAction(overlay, 0).opacity, 1)
            verify(findChild(dialog, "cancelOrderButton").visible)
            mouseClick(laidOut(findChild(dialog, "closeWindowButton")))
            verify(!page.paymentOpened)
            verify(overlay.visible)
        }

        function test_cancel() {
            var host = createHost()
            var page = host.page
            var toasts = spyOn(page, "toastRequested")
            var overlay = openHistory(host, [{ order_id: 41, can_cancel: true }])
            fakeService.answerWithRawBody("/api/pintuan/order/cancel", Kit.envelope({ order_id: 41 }))
            fakeService.clearRequests()
            mouseClick(rowAction(overlay, 0))
            // No confirmation and no lock.
            verify(!page.orderCreating)
            tryVerify(function () { return requestCount("/api/pintuan/order/cancel") === 1 }, 10000)
            compare(String(lastBody("/api/pintuan/order/cancel").order_id), "41")
            tryVerify(function () { return toasts.count > 0 && lastToast(toasts)[0] === "订单已取消" }, 10000)
            verify(overlay.visible)
        }

        function test_groupOrderOpensTheGroupDialog() {
            var host = createHost()
            var page = host.page
            var overlay = openHistory(host, [{ order_id: 51, product_type: "group_node", payment_status: "paid" }])
            fakeService.clearRequests()
            mouseClick(rowAction(overlay, 0))
            verify(!page.ordersOpened)
            verify(!overlay.visible)
            verify(page.groupDetailOpened)
            compare(page.groupDetailOrderId, 51)
            verify(item(host, "groupDetailDialog").visible)
            tryVerify(function () { return requestCount("/api/pintuan/group/detail") === 1 }, 10000)
        }

        function test_otherOrderLoadsItsDetail() {
            var host = createHost()
            var page = host.page
            var toasts = spyOn(page, "toastRequested")
            var overlay = openHistory(host, [{ order_id: 61, product_type: "shared", payment_status: "paid" }])
            fakeService.answerWithRawBody("/api/pintuan/order/detail", Kit.envelope({ order: { order_id: 61 } }))
            fakeService.clearRequests()
            mouseClick(rowAction(overlay, 0))
            tryVerify(function () { return toasts.count > 0 && lastToast(toasts)[0] === "订单详情已刷新" }, 10000)
            compare(String(lastBody("/api/pintuan/order/detail").order_id), "61")
            verify(overlay.visible)
            verify(!page.groupDetailOpened)
            compare(requestCount("/api/pintuan/group/detail"), 0)
        }

        function test_lockedRowsAndClose() {
            var host = createHost()
            var page = host.page
            var overlay = openHistory(host, [{ order_id: 71, can_cancel: true }, { order_id: 72, product_type: "shared" }])
            page.orderCreating = true
            fakeService.clearRequests()
            compare(rowAction(overlay, 1).opacity, 0.45)
            mouseClick(rowAction(overlay, 0))
            mouseClick(rowAction(overlay, 1))
            wait(100)
            compare(fakeService.requests().length, 0)
            // The close button still works.
            mouseClick(findChild(overlay, "ordersCloseButton"))
            verify(!page.ordersOpened)
            verify(!overlay.visible)
            page.orderCreating = false
        }

        function test_emptyAndShade() {
            var host = createHost()
            var page = host.page
            var overlay = openHistory(host, [])
            verify(findChild(overlay, "ordersEmpty").visible)
            compare(findChild(overlay, "ordersEmpty").text, "暂无购买记录")
            // A click beside the card neither closes the overlay nor reaches the page.
            mouseClick(overlay, 20, 20)
            verify(page.ordersOpened)
            compare(page.purchaseMode, "shared")
        }

        // --- Dialog hosts ---

        function test_layersStack() {
            var host = createHost()
            compare(item(host, "orderHistory").z, 70)
            compare(item(host, "leaderCenter").z, 80)
            compare(item(host, "groupDetailDialog").z, 85)
            compare(item(host, "paymentDialog").z, 90)
            var page = host.page
            page.leaderOpened = true
            page.groupDetailOpened = true
            page.paymentOpened = true
            verify(item(host, "leaderCenter").visible && item(host, "groupDetailDialog").visible
                   && item(host, "paymentDialog").visible)
            item(host, "paymentDialog").closeRequested()
            verify(!page.paymentOpened)
            item(host, "groupDetailDialog").closeRequested()
            verify(!page.groupDetailOpened)
            item(host, "leaderCenter").closeRequested()
            verify(!page.leaderOpened)
            verify(!item(host, "leaderCenter").visible)
        }

        function test_paymentDialogHost() {
            var host = createHost()
            var page = host.page
            var dialog = item(host, "paymentDialog")
            page.paymentCodeUrl = "weixin://wxpay/bizpayurl?pr=host"
            page.paymentProductName = "季卡"
            page.paymentAmount = 49.9
            page.paymentStatusText = "等待微信扫码"
            page.paymentOpened = true
            compare(dialog.codeUrl, "weixin://wxpay/bizpayurl?pr=host")
            compare(dialog.productName, "季卡")
            compare(dialog.amount, 49.9)
            compare(dialog.statusText, "等待微信扫码")
            verify(!dialog.canCancel)
            page.paymentOrderId = 81
            verify(dialog.canCancel)
            compare(dialog.orderId, 81)
            fakeService.answerWithRawBody("/api/pintuan/order/cancel", Kit.failureBody("订单不可取消"))
            fakeService.clearRequests()
            mouseClick(laidOut(findChild(dialog, "refreshButton")))
            tryVerify(function () { return requestCount("/api/pintuan/order/pay/status") === 1 }, 10000)
            compare(String(lastBody("/api/pintuan/order/pay/status").order_id), "81")
            mouseClick(laidOut(findChild(dialog, "cancelOrderButton")))
            tryVerify(function () { return requestCount("/api/pintuan/order/cancel") === 1 }, 10000)
            compare(String(lastBody("/api/pintuan/order/cancel").order_id), "81")
            Kit.waitIdle(testCase, rechargeApi)
            // A refused cancellation leaves the dialog open.
            verify(page.paymentOpened)
            mouseClick(laidOut(findChild(dialog, "closeButton")))
            verify(!page.paymentOpened)
            verify(!dialog.visible)
        }

        function test_refreshWhileAListIsPending() {
            var host = createHost()
            var page = host.page
            page.paymentOrderId = 82
            page.paymentOpened = true
            fakeService.delayAnswers(ordersPath, 1500)
            rechargeApi.loadOrders(globalData.userId, 1, 20)
            verify(rechargeApi.busy)
            fakeService.clearRequests()
            mouseClick(laidOut(findChild(item(host, "paymentDialog"), "refreshButton")))
            tryVerify(function () { return requestCount("/api/pintuan/order/pay/status") === 1 }, 10000)
            page.paymentOpened = false
        }

        function test_groupDialogHost() {
            var host = createHost()
            var page = host.page
            listOrders([{ order_id: 91, product_type: "group_node", payment_status: "paid", product_name: "拼团月卡" },
                        { order_id: 92, product_type: "shared" },
                        { order_id: 93, team_code: "T93", payment_status: "paid" }])
            var dialog = item(host, "groupDetailDialog")
            compare(dialog.orders.length, 2)
            fakeService.clearRequests()
            dialog.orderRequested(page.groupOrders[1])
            compare(page.groupDetailOrderId, 93)
            verify(page.groupDetailOpened)
            compare(dialog.selectedOrderId, 93)
            verify(dialog.loading)
            tryVerify(function () { return requestCount("/api/pintuan/group/detail") === 1 }, 10000)
            tryVerify(function () { return !dialog.loading }, 10000)
            Kit.waitIdle(testCase, rechargeApi)
            // Its refresh asks again for the selected order.
            dialog.refreshRequested()
            tryVerify(function () { return requestCount("/api/pintuan/group/detail") === 2 }, 10000)
            Kit.waitIdle(testCase, rechargeApi)
            // A selection that is no group order refreshes nothing.
            page.groupDetailOrderId = 92
            dialog.refreshRequested()
            wait(100)
            compare(requestCount("/api/pintuan/group/detail"), 2)
            // Closing keeps the selection.
            dialog.closeRequested()
            verify(!page.groupDetailOpened)
            compare(page.groupDetailOrderId, 92)
        }

        function test_leaderCentreHost() {
            var host = createHost()
            var page = host.page
            var toasts = spyOn(page, "toastRequested")
            var centre = item(host, "leaderCenter")
            compare(centre.api, rechargeApi)
            compare(centre.dataStore, globalData)
            compare(centre.guid, globalData.userId)
            centre.toastRequested("团码已复制", false)
            compare(lastToast(toasts), ["团码已复制", false])
            centre.toastRequested("请输入团码", true)
            compare(lastToast(toasts), ["请输入团码", true])
            page.leaderOpened = true
            verify(centre.visible)
            mouseClick(findChild(centre, "closeButton"))
            tryVerify(function () { return !page.leaderOpened })
        }

        // A turn of the wheel over a shade or its card scrolls nothing beneath it.
        function test_shadesHoldTheWheel_data() {
            return [
                { tag: "order history", flag: "ordersOpened", layer: "orderHistory", card: "ordersCard" },
                { tag: "leader centre", flag: "leaderOpened", layer: "leaderCenter", card: "card" },
                { tag: "group dialog", flag: "groupDetailOpened", layer: "groupDetailDialog", card: "groupDialogCard" },
                { tag: "payment dialog", flag: "paymentOpened", layer: "paymentDialog", card: "paymentCard" }
            ]
        }

        function test_shadesHoldTheWheel(data) {
            var host = createTemporaryObject(hostComponent, scene, { height: 420 })
            verify(host)
            var page = host.page
            var scroll = item(host, "scroll")
            tryVerify(function () { return scroll.contentHeight > scroll.height + 60 }, 10000)
            waitForRendering(host)
            // Without a shade the page scrolls under the wheel.
            mouseWheel(scroll, 600, 240, 0, -120)
            tryVerify(function () { return scroll.contentY > 0 }, 5000)
            scroll.contentY = 0
            page[data.flag] = true
            var layer = item(host, data.layer)
            verify(layer.visible)
            waitForRendering(host)
            mouseWheel(layer, 8, 8, 0, -120)
            mouseWheel(findChild(layer, data.card), 30, 30, 0, -120)
            mouseWheel(findChild(layer, data.card), 30, 30, 0, 120)
            wait(100)
            compare(scroll.contentY, 0)
            page[data.flag] = false
        }

        // Keys typed while shades are shown edit nothing beneath them, Tab included; the focus
        // goes back to the field beneath once the last one closes, in whatever order they close.
        function test_shadesHoldTheKeys_data() {
            return [
                { tag: "order history", open: ["ordersOpened"] },
                { tag: "leader centre", open: ["leaderOpened"] },
                { tag: "leader centre, typed into its own code field", open: ["leaderOpened"],
                  layer: "leaderCenter", tab: "tab_join", field: "teamCodeInput" },
                { tag: "group dialog", open: ["groupDetailOpened"] },
                { tag: "payment dialog", open: ["paymentOpened"] },
                { tag: "payment over the order history", open: ["ordersOpened", "paymentOpened"] },
                { tag: "order history closed under the payment dialog", open: ["ordersOpened", "paymentOpened"],
                  lowerClosesFirst: true }
            ]
        }

        function test_shadesHoldTheKeys(data) {
            var host = createHost()
            var page = host.page
            mouseClick(item(host, "modeCell_group"))
            mouseClick(Kit.laidOut(testCase, findChild(item(host, "groupMethodSelector"), "methodCell_leader")))
            var field = Kit.laidOut(testCase, item(host, "codeInput"))
            waitForRendering(host)
            mouseClick(field)
            for (var c = 0; c < 4; ++c)
                keyClick("TAE8"[c])
            compare(field.text, "TAE8")
            for (var i = 0; i < data.open.length; ++i)
                page[data.open[i]] = true
            waitForRendering(host)
            verify(!field.activeFocus, "the field beneath lost the focus")
            var own = null
            if (data.field) {
                var layer = item(host, data.layer)
                mouseClick(Kit.laidOut(testCase, findChild(layer, data.tab)))
                own = Kit.laidOut(testCase, findChild(layer, data.field))
                mouseClick(own)
                verify(own.activeFocus, "a field of the dialog takes the focus")
            }
            keyClick("Y")
            keyClick(Qt.Key_Tab)
            keyClick("Z")
            keyClick(Qt.Key_Backspace)
            compare(field.text, "TAE8")
            verify(!field.activeFocus, "Tab leaves the focus with the shades")
            if (own)
                compare(own.text.charAt(0), "Y")

            var closing = data.lowerClosesFirst ? data.open : data.open.slice().reverse()
            for (var j = 0; j < closing.length; ++j) {
                page[closing[j]] = false
                keyClick("W")
                compare(field.text, j + 1 < closing.length ? "TAE8" : "TAE8W", closing[j] + " closed")
            }
            verify(field.activeFocus, "the focus is back in the field beneath")
        }

        // The payment session and the dialogs belong to the account that opened them:
        // signing out as the window's account menu does ends the session and closes every
        // shop dialog, and nothing of that order is asked for after the next sign-in.
        function test_signOutEndsTheSessionAndClosesTheDialogs_data() {
            return [
                { tag: "payment dialog open", creating: false },
                { tag: "order being created", creating: true }
            ]
        }

        function test_signOutEndsTheSessionAndClosesTheDialogs(data) {
            var host = createHost()
            var page = host.page
            tryVerify(function () { return page.currentProduct !== null }, 10000)
            page.agreed = true
            if (data.creating)
                fakeService.delayAnswers("/api/pintuan/order/shared/create", 1500)
            page.startPayment()
            if (data.creating)
                verify(page.orderCreating)
            else
                tryVerify(function () { return page.paymentOpened }, 10000)
            page.ordersOpened = true
            page.leaderOpened = true
            page.groupDetailOpened = true
            var timer = findChild(page, "paymentTimer")
            compare(timer.running, !data.creating)

            passportApi.clearSession()
            rechargeApi.clearSession()
            globalData.clearSessionData()
            compare([page.paymentOpened, page.ordersOpened, page.leaderOpened, page.groupDetailOpened],
                    [false, false, false, false])
            verify(!item(host, "paymentDialog").visible && !item(host, "orderHistory").visible
                   && !item(host, "leaderCenter").visible && !item(host, "groupDetailDialog").visible)
            verify(!timer.running)
            verify(!page.orderCreating)
            compare(page.paymentOrderId, 0)
            compare(page.paymentCodeUrl, "")

            fakeService.clearRequests()
            Kit.signIn(testCase, ctx)
            compare(item(host, "payButton").text, "立即支付")
            // Longer than a status poll's three seconds; a late reply of the creation is dropped.
            wait(3500)
            Kit.waitIdle(testCase, rechargeApi)
            compare(requestCount("/api/pintuan/order/pay/status"), 0)
            compare(requestCount("/api/pintuan/order/pc-pay"), 0)
            verify(!page.paymentOpened)
            verify(!page.orderCreating)
        }

        // --- Screenshots ---

        function test_screenshots() {
            var host = createHost()
            openHistory(host, [
                { order_id: 1001, product_name: "共享加速 · 月卡", pay_amount: 19.9, payment_status: "pending_payment", can_pay: true, can_cancel: true },
                { order_id: 1002, product_name: "标准独享 · 国服", pay_amount: 59, payment_status: "pending_payment", can_cancel: true },
                { order_id: 1003, product_name: "标准拼团线路 · 国服 · 2人", pay_amount: 29.9, payment_status: "paid", product_type: "group_node" },
                { order_id: 1004, product_name: "共享加速 · 季卡", pay_amount: 49.9, payment_status: "closed" }
            ])
            waitForRendering(host)
            verify(harness.saveThemeScreenshots(host, "recharge-order-history", host, "lightMode"))
            mouseClick(findChild(item(host, "orderHistory"), "ordersCloseButton"))
            listOrders([])
            mouseClick(item(host, "ordersButton"))
            waitForRendering(host)
            verify(harness.saveThemeScreenshots(host, "recharge-order-history-empty", host, "lightMode"))
        }
    }
}
