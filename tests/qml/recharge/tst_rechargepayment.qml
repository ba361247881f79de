import QtQuick
import QtTest
import Vessin
import "RechargeTestKit.js" as Kit
import "../standins"

// Order submission and the payment session of the purchase page, over the
// real store and purchase client against the fake service; replies of exact
// shape (orders without ids, other amounts, late statuses) come from the fake
// as raw bodies.
RechargeViewCase {
    id: testCase
    name: "RechargePayment"

    readonly property string createSharedPath: "/api/pintuan/order/shared/create"
    readonly property string pcPayPath: "/api/pintuan/order/pc-pay"
    readonly property string payStatusPath: "/api/pintuan/order/pay/status"

    Component {
        id: standInComponent
        RecordingRechargeApi {}
    }

    function toastsOf(spy) {
        var list = []
        for (var i = 0; i < spy.count; ++i)
            list.push({ text: spy.signalArguments[i][0], warning: spy.signalArguments[i][1] })
        return list
    }

    function textsOf(spy) {
        return toastsOf(spy).map(function (t) { return t.text })
    }

    // Every value the property takes from now on, in order.
    function record(target, property) {
        var values = []
        target[property + "Changed"].connect(function () { values.push(target[property]) })
        return values
    }

    function nowSeconds() {
        return Math.floor(Date.now() / 1000)
    }

    function requestCount(path) {
        return fakeService.requestsTo(path).length
    }

    function answer(path, data, serverTime) {
        fakeService.answerWithRawBody(path, Kit.envelope(data, serverTime))
    }

    function refuse(path, message) {
        fakeService.answerWithRawBody(path, Kit.failureBody(message))
    }

    // A session as the payment dialog shows it, without going through an order.
    function openSession(view, orderId, secondsLeft) {
        view.paymentOrderId = orderId
        view.paymentServerOffset = 0
        view.paymentExpireAt = secondsLeft > 0 ? nowSeconds() + secondsLeft : 0
        view.paymentOpened = true
    }

    // --- Submission ---

    function product(extra) {
        var p = { product_id: 1001, name: "共享加速 · 月卡", price: 19.9 }
        for (var key in extra)
            p[key] = extra[key]
        return p
    }

    function test_submissionChecks_data() {
        var agreement = "请先阅读并同意《服务协议》与《购买须知》"
        return [
            { tag: "signed out", state: { loggedIn: false }, login: 1, toasts: ["请先登录后再购买"] },
            { tag: "user id 0", state: { guid: 0 }, login: 1, toasts: ["请先登录后再购买"] },
            { tag: "leader seat before agreement", mode: "group", state: { groupMethod: "leader" }, products: [],
              toasts: [agreement] },
            { tag: "leader seat while an order is made", mode: "group",
              state: { groupMethod: "leader", agreed: true, orderCreating: true }, toasts: [] },
            { tag: "leader seat without a team", mode: "group", state: { groupMethod: "leader", agreed: true },
              toasts: ["请输入团码并查询拼团"] },
            { tag: "no plan before the agreement", products: [], toasts: ["当前购买方式暂无可用商品"] },
            { tag: "disabled plan with a description", products: [product({ enabled: false, description: "已售罄" })],
              toasts: ["已售罄"] },
            { tag: "unavailable plan", products: [product({ available: false })], toasts: ["当前商品暂不可购买"] },
            { tag: "enabled 0 and available empty pass", products: [product({ enabled: 0, available: "" })],
              toasts: [agreement] },
            { tag: "private without a region", mode: "private", products: [product()], toasts: ["请选择加速区服"] },
            { tag: "group without a game", mode: "group", products: [product()], state: { selectedRegion: "" },
              toasts: ["请选择要加速的游戏"] },
            { tag: "agreement", products: [product()], toasts: [agreement] },
            { tag: "second click while an order is made", products: [product()],
              state: { agreed: true, orderCreating: true }, toasts: [] },
            { tag: "plan without order keys", products: [{ name: "无标识", price: 9 }], state: { agreed: true },
              toasts: ["该套餐缺少下单标识，已停止创建订单，请联系服务端检查购买入口数据"] }
        ]
    }

    function test_submissionChecks(data) {
        var mode = data.mode || "shared"
        var record = {}
        record[mode] = { products: data.products === undefined ? [product()] : data.products }
        globalData.setPreparedPurchaseData(record)
        var view = createView({ purchaseMode: mode })
        var state = data.state || {}
        var wasCreating = !!state.orderCreating
        for (var key in state)
            view[key] = state[key]
        var toasts = spyOn(view, "toastRequested")
        var login = spyOn(view, "loginRequested")
        fakeService.clearRequests()

        view.startPayment()
        compare(textsOf(toasts), data.toasts)
        verify(toastsOf(toasts).every(function (t) { return t.warning }))
        compare(login.count, data.login || 0)
        compare(view.orderCreating, wasCreating)
        compare(rechargeApi.busy, false)
        wait(50)
        compare(fakeService.requests().length, 0)
    }

    function test_payButton() {
        globalData.setPreparedPurchaseData({ shared: { products: [product()] } })
        var view = createView({ loggedIn: false })
        var toasts = spyOn(view, "toastRequested")
        var login = spyOn(view, "loginRequested")
        view.payButtonClicked()
        compare(login.count, 1)
        compare(toasts.count, 0)
        view.loggedIn = true
        view.orderCreating = true
        view.payButtonClicked()
        compare(login.count, 1)
        compare(toasts.count, 0)
        view.orderCreating = false
        view.payButtonClicked()
        compare(textsOf(toasts), ["请先阅读并同意《服务协议》与《购买须知》"])
    }

    // The client refuses a request of another account while the call runs: the
    // session must already stand then, so that the refusal can unlock the page.
    function test_sessionIsSetBeforeTheCreateCall() {
        globalData.setPreparedPurchaseData({ shared: { products: [product({ badge: "热卖" })] } })
        var view = createView({ guid: globalData.userId + 1, agreed: true })
        var toasts = spyOn(view, "toastRequested")
        var traces = spyOn(view, "traceRequested")
        var failed = spyOn(rechargeApi, "requestFailed")
        fakeService.clearRequests()
        view.startPayment()
        compare(failed.count, 1)
        compare(failed.signalArguments[0][0], "create_shared_order")
        compare(view.orderCreating, false)
        compare(view.paymentProductName, "共享加速 · 月卡")
        compare(view.paymentAmount, 19.9)
        compare(view.expectedPaymentAmount, 19.9)
        compare(view.errorMessage, "登录状态无效，请重新登录后再购买")
        compare(toastsOf(toasts), [{ text: "登录状态无效，请重新登录后再购买", warning: true }])
        compare(traces.count, 2)
        compare(traces.signalArguments[0][0], "[Recharge] creating shared order; product keys=badge,name,price,product_id")
        compare(traces.signalArguments[1][0], "[Recharge] order payload={\"product_id\":1001}")
        wait(50)
        compare(fakeService.requests().length, 0)
    }

    // The client has no other way to fail inside the call than a missing client:
    // without one nothing may be locked.
    function test_missingClientChangesNothing() {
        globalData.setPreparedPurchaseData({ shared: { products: [product()] } })
        var view = createView({ api: null, agreed: true })
        var toasts = spyOn(view, "toastRequested")
        view.startPayment()
        compare(view.orderCreating, false)
        compare(view.paymentProductName, "会员订单")
        view.queryLeaderTeam("ABC")
        compare(view.leaderTeamCode, "")
        view.openMyGroups()
        compare(view.groupDetailOpened, false)
        view.refreshGroupDetail({ order_id: 5 })
        compare(view.groupDetailOrderId, 0)
        compare(view.groupDetailLoading, false)
        view.runOrderAction({ order_id: 5, can_pay: true })
        compare(view.orderCreating, false)
        compare(view.paymentOrderId, 0)
        compare(textsOf(toasts), ["网络管理器未初始化", "网络管理器未初始化", "网络管理器未初始化",
                                  "网络管理器未初始化", "网络管理器未初始化"])
        compare(view.loading, false)
    }

    function restoreDemoPlans() {
        var changed = spyOn(globalData, "preparedPurchaseDataChanged")
        rechargeApi.loadPurchaseEntry(globalData.userId)
        changed.wait(10000)
        Kit.waitIdle(testCase, rechargeApi)
    }

    function test_createCallPerMode_data() {
        return [
            { tag: "shared", mode: "shared", path: "/api/pintuan/order/shared/create", body: { product_id: 1001, duration_days: 30 },
              amount: 19.9 },
            { tag: "private", mode: "private", path: "/api/pintuan/order/private/create",
              body: { product_id: 2001, product_type: "private", days: 30, node_type_id: 1, node_type_key: "standard",
                      region_id: 11, region_key: "guofu", ip_type: "standard", region: "guofu" },
              amount: 59 },
            { tag: "group", mode: "group", path: "/api/pintuan/order/group/create", gameId: "com.vessin.demo.pixelsiege",
              body: { product_id: 3001, product_key: "1_guofu_2", product_type: "group", node_type_id: 1,
                      node_type_key: "standard", region_key: "guofu", ip_type: "standard", member_count: 2,
                      package_name: "com.vessin.demo.pixelsiege", game_id: 104 },
              amount: 29.9 }
        ]
    }

    function test_createCallPerMode(data) {
        restoreDemoPlans()
        var view = createView({ purchaseMode: data.mode, agreed: true })
        tryVerify(function () { return view.currentProduct !== null && view.selectedIpType !== "" || data.mode === "shared" })
        wait(0)
        if (data.gameId)
            view.selectedGameId = data.gameId
        var toasts = spyOn(view, "toastRequested")
        fakeService.clearRequests()
        view.startPayment()
        verify(view.orderCreating)
        compare(view.expectedPaymentAmount, data.amount)
        tryCompare(view, "paymentOpened", true, 10000)
        var paths = fakeService.requestPaths()
        compare(paths[0], data.path)
        verify(paths.indexOf(pcPayPath) > 0, paths)
        var body = Kit.withoutGuid(Kit.lastBody(fakeService, data.path))
        compare(body, data.body)
        verify(view.paymentCodeUrl.indexOf("weixin://wxpay/bizpayurl?pr=") === 0)
        compare(view.orderCreating, false)
        compare(view.paymentAmount, data.amount)
        compare(view.paymentStatusText, "等待微信扫码")
        compare(toastsOf(toasts).slice(-1), [{ text: "请使用微信扫码支付", warning: false }])
        // The fake gives 15 minutes to pay.
        verify(view.paymentRemainingSeconds > 890 && view.paymentRemainingSeconds <= 900, view.paymentRemainingSeconds)
        view.paymentOpened = false
    }

    // --- The created order and its payment code ---

    function order(id, price, extra) {
        var o = { order_id: id, amount: { order_price: price }, product_name: "测试订单", expire_at: nowSeconds() + 600 }
        for (var key in extra)
            o[key] = extra[key]
        return o
    }

    function test_amountChecks_data() {
        return [
            { tag: "cent apart", expected: 29.99, created: 30, paid: 30, pass: false,
              toast: "订单金额不一致：所选 ¥29.99，服务器创建 ¥30。已停止支付，请在订单历史中取消该订单" },
            { tag: "exactly half a cent below", expected: 40, created: 39.995, paid: 39.995, pass: true },
            { tag: "exactly half a cent above", expected: 19.9, created: 19.905, paid: 19.905, pass: true },
            { tag: "more than half a cent", expected: 40, created: 40.0051, paid: 40.0051, pass: false,
              toast: "订单金额不一致：所选 ¥40，服务器创建 ¥40.01。已停止支付，请在订单历史中取消该订单" },
            { tag: "no expectation takes the order's amount", expected: 0, created: 25, paid: 25, pass: true },
            { tag: "free order is not compared", expected: 10, created: 0, paid: 0, pass: true },
            { tag: "leader seat takes its own amount", kind: "leader_join", expected: 5, created: 30, paid: 30, pass: true },
            { tag: "payment code of another amount", expected: 30, created: 30, paid: 31, pass: true, codePass: false },
            { tag: "payment code without an amount", expected: 30, created: 30, paid: undefined, pass: true }
        ]
    }

    function test_amountChecks(data) {
        var view = createView()
        var toasts = spyOn(view, "toastRequested")
        var id = 770000 + Math.floor(Math.random() * 10000)
        view.orderCreating = true
        view.expectedPaymentAmount = data.expected
        view.paymentAmount = data.expected
        var path = data.kind === "leader_join" ? "/api/pintuan/leader/join/order/create" : createSharedPath
        answer(path, { order: order(id, data.created) })
        var payment = { order_id: id, wechat: { code_url: "weixin://wxpay/bizpayurl?pr=T" + id } }
        if (data.paid !== undefined)
            payment.amount = { order_price: data.paid }
        answer(pcPayPath, payment)
        fakeService.clearRequests()
        var statusTexts = record(view, "paymentStatusText")
        var created = spyOn(rechargeApi, "orderCreated")
        var ready = spyOn(rechargeApi, "pcPaymentReady")
        if (data.kind === "leader_join")
            rechargeApi.createLeaderJoinOrder(globalData.userId, { team_code: "T" })
        else
            rechargeApi.createSharedOrder(globalData.userId, { product_id: 1001 })
        created.wait(10000)
        compare(view.paymentOrderId, id)
        compare(statusTexts[0], data.pass ? "正在获取微信二维码" : undefined)
        if (!data.pass) {
            compare(view.orderCreating, false)
            compare(view.paymentOpened, false)
            compare(toastsOf(toasts), [{ text: data.toast, warning: true }])
            wait(100)
            compare(requestCount(pcPayPath), 0)
            return
        }
        tryVerify(function () { return ready.count === 1 }, 10000)
        compare(Kit.withoutGuid(Kit.lastBody(fakeService, pcPayPath)), { order_id: id })
        compare(view.orderCreating, false)
        if (data.codePass === false) {
            compare(view.paymentOpened, false)
            compare(textsOf(toasts), ["微信支付金额与所选套餐不一致，已停止支付"])
            return
        }
        compare(view.paymentOpened, true)
        compare(view.paymentAmount, data.paid === undefined ? data.created : data.paid)
        if (data.kind === "leader_join")
            compare(view.expectedPaymentAmount, data.created)
        compare(view.paymentCodeUrl, "weixin://wxpay/bizpayurl?pr=T" + id)
        compare(textsOf(toasts), ["请使用微信扫码支付"])
        view.paymentOpened = false
    }

    // The real client reports an order without id as a failed creation; the
    // page still refuses to pay for one that reaches it.
    function test_orderWithoutId() {
        var view = createView()
        var toasts = spyOn(view, "toastRequested")
        view.orderCreating = true
        answer(createSharedPath, { order: { amount: { order_price: 19.9 } } })
        var failed = spyOn(rechargeApi, "requestFailed")
        rechargeApi.createSharedOrder(globalData.userId, { product_id: 1001 })
        failed.wait(10000)
        compare(view.orderCreating, false)
        compare(toastsOf(toasts), [{ text: "服务器返回数据格式错误", warning: true }])

        var standIn = createTemporaryObject(standInComponent, testCase)
        var standInView = createView({ api: standIn })
        var standInToasts = spyOn(standInView, "toastRequested")
        standInView.orderCreating = true
        standIn.orderCreated("shared", { amount: { order_price: 19.9 } }, 0)
        compare(standInView.orderCreating, false)
        compare(standInView.paymentOrderId, 0)
        compare(toastsOf(standInToasts), [{ text: "订单创建成功，但未返回订单号", warning: true }])
        compare(standIn.calls, [])
    }

    // A status reply without a status word (only a stand-in can send one: the
    // real client takes it for a format error) leaves the session open.
    function test_statusWithoutStatusWord() {
        var standIn = createTemporaryObject(standInComponent, testCase)
        var view = createView({ api: standIn })
        var toasts = spyOn(view, "toastRequested")
        openSession(view, 776101, 600)
        standIn.payStatusUpdated({ order: { order_id: 776101 } }, 0)
        verify(view.paymentOpened)
        compare(view.paymentStatusText, "未知状态")
        compare(toasts.count, 0)
        standIn.payStatusUpdated({ payment_status: "expired", order_id: 776101 }, 0)
        compare(view.paymentOpened, false)
        compare(toastsOf(toasts), [{ text: "已过期", warning: true }])
        view.paymentOpened = false
    }

    function test_leaderJoinOrderNamesTheSeat() {
        var view = createView({ leaderOpened: true })
        var id = 771234
        answer("/api/pintuan/leader/join/order/create", { order: { order_id: id, amount: { order_price: 12 } } })
        refuse(pcPayPath, "order not payable")
        var created = spyOn(rechargeApi, "orderCreated")
        rechargeApi.createLeaderJoinOrder(globalData.userId, { team_code: "T" })
        created.wait(10000)
        compare(view.leaderOpened, false)
        compare(view.paymentProductName, "团长团席位")
        compare(view.expectedPaymentAmount, 12)
        tryCompare(view, "orderCreating", false, 10000)
        compare(view.errorMessage, "order not payable")
    }

    function test_expiredOnArrival() {
        var view = createView()
        var toasts = spyOn(view, "toastRequested")
        var serverNow = nowSeconds() + 300
        answer(createSharedPath, { order: order(772001, 19.9, { expire_at: serverNow - 5 }) }, serverNow)
        answer(pcPayPath, { order_id: 772001, wechat: { code_url: "weixin://x" } }, serverNow)
        var ready = spyOn(rechargeApi, "pcPaymentReady")
        rechargeApi.createSharedOrder(globalData.userId, { product_id: 1001 })
        ready.wait(10000)
        compare(view.paymentOpened, false)
        compare(view.paymentStatusText, "订单已过期")
        compare(view.paymentRemainingSeconds, 0)
        // No call to scan a code whose dialog has closed again.
        compare(toastsOf(toasts), [{ text: "订单已过期，请重新下单", warning: true }])
        verify(view.paymentServerOffset === 300 || view.paymentServerOffset === 299, view.paymentServerOffset)
    }

    function test_serverClockShortensTheCountdown() {
        var view = createView()
        var serverNow = nowSeconds() + 300
        answer(createSharedPath, { order: order(772002, 19.9, { expire_at: serverNow + 100 }) }, serverNow)
        answer(pcPayPath, { order_id: 772002, wechat: { code_url: "weixin://x" } }, serverNow)
        var ready = spyOn(rechargeApi, "pcPaymentReady")
        rechargeApi.createSharedOrder(globalData.userId, { product_id: 1001 })
        ready.wait(10000)
        verify(view.paymentOpened)
        verify(view.paymentRemainingSeconds >= 98 && view.paymentRemainingSeconds <= 100, view.paymentRemainingSeconds)
        view.paymentOpened = false
    }

    // --- The payment tick ---

    // Ticks by hand with the remaining time set before each: a query goes out at
    // each multiple of 3 while the client is idle, and is skipped while busy.
    function test_tickQueriesEveryThirdSecond() {
        var view = createView()
        answer(payStatusPath, { order: { order_id: 773001, payment_status: "pending_payment" } })
        openSession(view, 773001, 125)
        findChild(view, "paymentTimer").stop()
        var asked = []
        var busyAt = 120
        for (var left = 125; left >= 114; --left) {
            Kit.waitIdle(testCase, rechargeApi)
            if (left === busyAt) {
                fakeService.delayAnswers("/api/pintuan/order/detail", 800)
                rechargeApi.loadOrderDetail(globalData.userId, 1)
                verify(rechargeApi.busy)
            }
            view.paymentExpireAt = nowSeconds() + view.paymentServerOffset + left
            var before = requestCount(payStatusPath)
            view.paymentTick()
            var remaining = view.paymentRemainingSeconds
            Kit.waitIdle(testCase, rechargeApi)
            var queried = requestCount(payStatusPath) > before
            // The wall clock may pass a second boundary between setting and ticking.
            verify(remaining === left || remaining === left - 1, remaining)
            compare(queried, remaining % 3 === 0 && remaining !== busyAt && left !== busyAt, "at " + remaining)
            if (queried)
                asked.push(remaining)
            if (left === busyAt)
                fakeService.clearFault("/api/pintuan/order/detail")
        }
        verify(asked.length >= 2, asked)
        compare(Kit.withoutGuid(Kit.lastBody(fakeService, payStatusPath)), { order_id: 773001 })
        compare(view.paymentStatusText, "待支付")
        verify(view.paymentOpened)
        view.paymentOpened = false
    }

    function test_timerTicksWhileTheDialogIsOpen() {
        var view = createView()
        var timer = findChild(view, "paymentTimer")
        compare(timer.running, false)
        answer(payStatusPath, { order: { order_id: 773002, payment_status: "pending_payment" } })
        openSession(view, 773002, 600)
        verify(timer.running)
        compare(timer.interval, 1000)
        var start = requestCount(payStatusPath)
        tryVerify(function () { return requestCount(payStatusPath) > start }, 6000)
        view.paymentOpened = false
        compare(timer.running, false)
    }

    // An order without expiry has no countdown: the status is asked every third
    // tick, from a countdown of 0, and still not while the client is busy.
    function test_paymentWithoutExpiry() {
        var view = createView()
        view.paymentRemainingSeconds = 60 // left over from an earlier payment on the page
        answer(createSharedPath, { order: { order_id: 774001, amount: { order_price: 19.9 } } })
        answer(pcPayPath, { order_id: 774001, amount: { order_price: 19.9 }, wechat: { code_url: "weixin://y" } })
        var ready = spyOn(rechargeApi, "pcPaymentReady")
        rechargeApi.createSharedOrder(globalData.userId, { product_id: 1001 })
        ready.wait(10000)
        verify(view.paymentOpened)
        compare(view.paymentExpireAt, 0)
        compare(view.paymentRemainingSeconds, 0)
        findChild(view, "paymentTimer").stop()
        answer(payStatusPath, { order: { order_id: 774001, payment_status: "pending_payment" } })
        var pattern = []
        for (var tick = 1; tick <= 9; ++tick) {
            Kit.waitIdle(testCase, rechargeApi)
            if (tick === 6) {
                fakeService.delayAnswers("/api/pintuan/order/detail", 800)
                rechargeApi.loadOrderDetail(globalData.userId, 1)
            }
            var before = requestCount(payStatusPath)
            view.paymentTick()
            Kit.waitIdle(testCase, rechargeApi)
            pattern.push(requestCount(payStatusPath) > before)
            fakeService.clearFault("/api/pintuan/order/detail")
        }
        compare(pattern, [false, false, true, false, false, false, false, false, true])
        verify(view.paymentOpened)
        compare(view.paymentRemainingSeconds, 0)
        view.paymentOpened = false
    }

    function test_expiryDuringTheSession() {
        var view = createView()
        var toasts = spyOn(view, "toastRequested")
        openSession(view, 775001, 100)
        fakeService.clearRequests()
        view.paymentExpireAt = nowSeconds() - 1
        view.paymentTick()
        compare(view.paymentOpened, false)
        compare(view.paymentRemainingSeconds, 0)
        compare(view.paymentStatusText, "订单已过期")
        compare(toastsOf(toasts), [{ text: "订单已过期，请重新下单", warning: true }])
        compare(rechargeApi.busy, false)
    }

    // --- Pay status replies ---

    function test_payStatus_data() {
        return [
            { tag: "paid group node", status: { payment_status: "paid", product_type: "group_node" }, open: false,
              text: "已支付", toasts: [{ text: "支付成功，正在刷新拼团状态", warning: false }], group: true },
            { tag: "paid with a group status", status: { payment_status: "paid", group_status: "forming" }, open: false,
              text: "已支付", toasts: [{ text: "支付成功，正在刷新拼团状态", warning: false }], group: true },
            { tag: "paid with a group map", status: { payment_status: "paid", group: { team_id: 7 } }, open: false,
              text: "已支付", toasts: [{ text: "支付成功，正在刷新拼团状态", warning: false }], group: true },
            { tag: "paid group type alone", status: { payment_status: "paid", product_type: "group" }, open: false,
              text: "已支付", toasts: [{ text: "支付成功，会员权益已更新", warning: false }], group: false },
            { tag: "closed", status: { payment_status: "closed" }, open: false, text: "已关闭",
              toasts: [{ text: "已关闭", warning: true }] },
            { tag: "expired", status: { payment_status: "expired" }, open: false, text: "已过期",
              toasts: [{ text: "已过期", warning: true }] },
            { tag: "refunded", status: { payment_status: "refunded" }, open: false, text: "已退款",
              toasts: [{ text: "已退款", warning: true }] },
            { tag: "exception", status: { payment_status: "exception" }, open: false, text: "支付异常",
              toasts: [{ text: "支付异常", warning: true }] },
            { tag: "pending", status: { payment_status: "pending_payment" }, open: true, text: "待支付", toasts: [] },
            { tag: "cancelled keeps the dialog", status: { payment_status: "cancelled" }, open: true, text: "已关闭",
              toasts: [] },
            { tag: "unlisted status", status: { payment_status: "waiting" }, open: true, text: "waiting", toasts: [] }
        ]
    }

    function test_payStatus(data) {
        var view = createView()
        var toasts = spyOn(view, "toastRequested")
        openSession(view, 776001, 600)
        var status = { order_id: 776001, expire_at: nowSeconds() + 500 }
        for (var key in data.status)
            status[key] = data.status[key]
        answer(payStatusPath, { order: status })
        refuse("/api/pintuan/group/detail", "team not found")
        var updated = spyOn(rechargeApi, "payStatusUpdated")
        view.refreshPaymentStatus()
        updated.wait(10000)
        compare(view.paymentOpened, data.open)
        compare(view.paymentStatusText, data.text)
        compare(toastsOf(toasts).slice(0, data.toasts.length), data.toasts)
        verify(view.paymentRemainingSeconds > 400)
        compare(view.groupDetailOpened, !!data.group)
        if (data.group) {
            compare(view.groupDetailOrderId, 776001)
            tryVerify(function () { return Kit.lastBody(fakeService, "/api/pintuan/group/detail") !== null }, 10000)
        }
        view.paymentOpened = false
    }

    // A status for an earlier order arriving late must neither close nor
    // confirm the order being paid now.
    function test_statusOfAnotherOrderIsIgnored() {
        var view = createView()
        var toasts = spyOn(view, "toastRequested")
        openSession(view, 777002, 600)
        view.paymentStatusText = "等待微信扫码"
        answer(payStatusPath, { order: { order_id: 777001, payment_status: "paid" } })
        var updated = spyOn(rechargeApi, "payStatusUpdated")
        rechargeApi.queryPayStatus(globalData.userId, 777001)
        updated.wait(10000)
        verify(view.paymentOpened)
        compare(view.paymentStatusText, "等待微信扫码")
        compare(toasts.count, 0)

        // A status record carries no order "id" of its own: another one there names nothing.
        answer(payStatusPath, { order: { id: 777001, payment_status: "pending_payment" } })
        view.refreshPaymentStatus()
        updated.wait(10000)
        verify(view.paymentOpened)
        compare(view.paymentStatusText, "待支付")

        // A status that names no order is taken for the open one.
        answer(payStatusPath, { order: { payment_status: "closed" } })
        view.refreshPaymentStatus()
        updated.wait(10000)
        compare(view.paymentOpened, false)
        compare(textsOf(toasts), ["已关闭"])
    }

    function test_paymentDialogRequests() {
        var view = createView()
        var toasts = spyOn(view, "toastRequested")
        fakeService.clearRequests()
        // No order: the dialog's buttons have nothing to ask about.
        view.cancelPaymentOrder()
        view.refreshPaymentStatus()
        compare(rechargeApi.busy, false)
        openSession(view, 778001, 600)
        answer("/api/pintuan/order/cancel", { order_id: 778001 })
        var cancelled = spyOn(rechargeApi, "orderCancelled")
        view.cancelPaymentOrder()
        cancelled.wait(10000)
        compare(Kit.withoutGuid(Kit.lastBody(fakeService, "/api/pintuan/order/cancel")), { order_id: 778001 })
        compare(view.paymentOpened, false)
        compare(toastsOf(toasts), [{ text: "订单已取消", warning: false }])

        // The refresh asks at once, also while another request is pending.
        fakeService.delayAnswers("/api/pintuan/order/detail", 500)
        rechargeApi.loadOrderDetail(globalData.userId, 1)
        answer(payStatusPath, { order: { order_id: 778001, payment_status: "pending_payment" } })
        var before = requestCount(payStatusPath)
        view.refreshPaymentStatus()
        tryVerify(function () { return requestCount(payStatusPath) === before + 1 }, 10000)
    }

    // --- Failures ---

    function test_alreadyPaidPaymentCode() {
        var view = createView()
        var toasts = spyOn(view, "toastRequested")
        view.orderCreating = true
        view.paymentOrderId = 779001
        refuse(pcPayPath, "订单已支付，请勿重复支付")
        answer(payStatusPath, { order: { order_id: 779001, payment_status: "paid" } })
        var updated = spyOn(rechargeApi, "payStatusUpdated")
        var refused = spyOn(rechargeApi, "requestFailed")
        var statusTexts = record(view, "paymentStatusText")
        rechargeApi.createPcPayment(globalData.userId, 779001)
        refused.wait(10000)
        compare(statusTexts[0], "正在确认订单状态")
        compare(view.orderCreating, false)
        tryVerify(function () { return updated.count === 1 }, 10000)
        compare(Kit.withoutGuid(Kit.lastBody(fakeService, payStatusPath)), { order_id: 779001 })
        compare(view.paymentOpened, false)
        compare(toastsOf(toasts), [{ text: "支付成功，会员权益已更新", warning: false }])

        // Without an order of the page the same message is an ordinary failure.
        var other = createView()
        var otherToasts = spyOn(other, "toastRequested")
        other.orderCreating = true
        var failed = spyOn(rechargeApi, "requestFailed")
        rechargeApi.createPcPayment(globalData.userId, 779001)
        failed.wait(10000)
        compare(other.orderCreating, false)
        compare(toastsOf(otherToasts), [{ text: "订单已支付，请勿重复支付", warning: true }])
        compare(other.errorMessage, "订单已支付，请勿重复支付")
    }

    function test_requestFailures_data() {
        return [
            { tag: "public entry", path: "/api/pintuan/purchase/entry", call: "entry", toast: false },
            { tag: "pay status", path: payStatusPath, call: "status", toast: false, statusText: "网络波动，稍后继续查询" },
            { tag: "group detail", path: "/api/pintuan/group/detail", call: "group", toast: true, unlocks: false },
            { tag: "create shared", path: createSharedPath, call: "create", toast: true, unlocks: true },
            { tag: "create private", path: "/api/pintuan/order/private/create", call: "createPrivate", toast: true,
              unlocks: true },
            { tag: "create group", path: "/api/pintuan/order/group/create", call: "createGroup", toast: true,
              unlocks: true },
            { tag: "leader join", path: "/api/pintuan/leader/join/order/create", call: "join", toast: true, unlocks: true },
            { tag: "payment code", path: pcPayPath, call: "pay", toast: true, unlocks: true },
            { tag: "orders", path: "/api/pintuan/orders", call: "orders", toast: true, unlocks: false },
            { tag: "leader team", path: "/api/pintuan/leader/create", call: "leader", toast: true, unlocks: false }
        ]
    }

    function test_requestFailures(data) {
        var view = createView()
        var toasts = spyOn(view, "toastRequested")
        view.orderCreating = true
        view.groupDetailLoading = true
        view.paymentStatusText = "等待微信扫码"
        refuse(data.path, "服务繁忙")
        var failed = spyOn(rechargeApi, "requestFailed")
        var guid = globalData.userId
        var calls = {
            entry: function () { rechargeApi.loadPublicPurchaseEntry() },
            status: function () { rechargeApi.queryPayStatus(guid, 1) },
            group: function () { rechargeApi.loadGroupDetail(guid, { order_id: 1 }) },
            create: function () { rechargeApi.createSharedOrder(guid, { product_id: 1001 }) },
            createPrivate: function () { rechargeApi.createPrivateOrder(guid, { product_id: 2001 }) },
            createGroup: function () { rechargeApi.createGroupOrder(guid, { product_id: 3001 }) },
            join: function () { rechargeApi.createLeaderJoinOrder(guid, { team_code: "T" }) },
            pay: function () { rechargeApi.createPcPayment(guid, 1) },
            orders: function () { rechargeApi.loadOrders(guid, 1, 20) },
            leader: function () { rechargeApi.createLeaderTeam(guid, { product_id: 3001 }) }
        }
        calls[data.call]()
        failed.wait(10000)
        compare(toastsOf(toasts), data.toast ? [{ text: "服务繁忙", warning: true }] : [])
        compare(view.errorMessage, data.toast ? "服务繁忙" : "")
        compare(view.orderCreating, !data.unlocks)
        compare(view.groupDetailLoading, data.call !== "group")
        compare(view.paymentStatusText, data.statusText || "等待微信扫码")
    }

    function test_orderDetailReply() {
        var view = createView()
        var toasts = spyOn(view, "toastRequested")
        answer("/api/pintuan/order/detail", { order: { order_id: 5 } })
        var loaded = spyOn(rechargeApi, "orderDetailLoaded")
        rechargeApi.loadOrderDetail(globalData.userId, 5)
        loaded.wait(10000)
        compare(toastsOf(toasts), [{ text: "订单详情已刷新", warning: false }])
    }

    // --- The whole road against the fake service ---

    // A shared order is created and its QR code shown; the fake service takes
    // the payment on its second status query; the page sees it paid and the
    // store's membership is the paid one.
    function test_paidOrderUpdatesTheMembership() {
        restoreDemoPlans()
        var before = globalData.membership
        var view = createView({ agreed: true })
        var toasts = spyOn(view, "toastRequested")
        fakeService.clearRequests()
        view.startPayment()
        tryCompare(view, "paymentOpened", true, 10000)
        var orderId = view.paymentOrderId
        verify(orderId > 0)
        var picture = qrCodeGenerator.toDataUrl(view.paymentCodeUrl, 260, 4)
        verify(picture.indexOf("data:image/png;base64,") === 0)

        tryCompare(view, "paymentOpened", false, 20000)
        compare(view.paymentStatusText, "已支付")
        compare(toastsOf(toasts).slice(-1), [{ text: "支付成功，会员权益已更新", warning: false }])
        var statusQueries = fakeService.requestsTo(payStatusPath)
        compare(statusQueries.length, 2)
        compare(statusQueries[0].body.order_id, orderId)
        tryVerify(function () { return globalData.membership.is_vip === true }, 10000)
        verify(globalData.membership.vip_expire_at > nowSeconds() + 29 * 86400)
        verify(!before.is_vip)
        compare(RechargeLogic.membershipTitle(view.membership), "尊享会员 · 生效中")
        // The client reloads the entry and the orders after a payment.
        tryVerify(function () {
            return fakeService.requestPaths().indexOf("/api/pintuan/purchase/entry") >= 0
                && view.orders.some(function (o) { return RechargeLogic.orderId(o) === orderId && o.payment_status === "paid" })
        }, 10000)
    }

    // A user with a paid group order buys a shared plan: the client loads that order's group
    // after each order list into the store, and nothing more. The group dialog stays shut, the
    // payment's own toasts stand.
    function test_sharedPurchaseWithAPaidGroupOrder() {
        restoreDemoPlans()
        answer("/api/pintuan/orders", { items: [{ order_id: 77, product_type: "group_node", payment_status: "paid",
                                                  group: { team_id: 8 } }] })
        answer("/api/pintuan/group/detail", { team: { team_id: 8, team_type: "normal", member_count: 2 } })
        var view = createView({ agreed: true })
        var toasts = spyOn(view, "toastRequested")
        var stored = spyOn(globalData, "groupDetailChanged")
        var opened = record(view, "groupDetailOpened")
        view.startPayment()
        tryCompare(view, "paymentOpened", true, 10000)
        // The list reloaded after the new order holds the group order.
        tryCompare(stored, "count", 1, 10000)
        compare(globalData.groupDetail.team.team_id, 8)
        verify(view.paymentOpened)
        compare(textsOf(toasts), ["请使用微信扫码支付"])

        tryCompare(view, "paymentOpened", false, 20000)
        // And the list reloaded after the payment.
        tryCompare(stored, "count", 2, 10000)
        Kit.waitIdle(testCase, rechargeApi)
        compare(opened, [])
        verify(!findChild(view, "groupDetailDialog").visible)
        compare(textsOf(toasts), ["请使用微信扫码支付", "支付成功，会员权益已更新"])
    }

    // An order id beyond 32 bits travels whole through the page: the dialog shows it and
    // offers the cancellation, and every status query names that order until it is paid.
    function test_paidOrderWithAnIdBeyond32Bits() {
        restoreDemoPlans()
        var id = 3000000000
        fakeService.setNextOrderId(id)
        var view = createView({ agreed: true })
        fakeService.clearRequests()
        view.startPayment()
        tryCompare(view, "paymentOpened", true, 10000)
        compare(view.paymentOrderId, id)
        var dialog = findChild(view, "paymentDialog")
        compare(dialog.orderId, id)
        compare(findChild(dialog, "orderNumberText").text, "订单号  3000000000")
        verify(findChild(dialog, "cancelOrderButton").visible)
        tryCompare(view, "paymentOpened", false, 20000)
        compare(view.paymentStatusText, "已支付")
        var queries = fakeService.requestsTo(payStatusPath)
        compare(queries.length, 2)
        compare(queries.map(function (q) { return String(q.body.order_id) }), ["3000000000", "3000000000"])
    }
}
