import QtQuick
import QtQuick.Controls
import "RechargeLogic.js" as Logic
import "RechargeSelection.js" as Selection

// The membership shop page of the "vip" tab. This half holds the page's state:
// the inputs from the window, the store's records, the prepared plan and
// option lists of the current purchase mode, the user's choices with their
// defaults, the order bodies, order submission, the payment session with its
// countdown and status polling, and the group-order tracking with its code poll.
// The window builds the page afresh on every visit of the tab, so nothing here
// outlives a visit.
Item {
    id: root

    // --- Inputs from the window ---
    property var api: null
    property var dataStore: null
    property int guid: 0
    property bool loggedIn: false
    property var games: []
    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color neon: "#3dffa8"
    property color cardFill: "#16ffffff"
    property color edge: "#48ffffff"

    signal toastRequested(string message, bool warning)
    signal loginRequested()
    signal traceRequested(string message)

    // --- The store's records ---
    readonly property var entry: dataStore ? dataStore.purchaseEntry : ({})
    readonly property var membership: dataStore ? dataStore.membership : ({ vip_num: 0, is_vip: false })
    readonly property var orders: dataStore ? dataStore.orders : []
    readonly property var currentGroup: dataStore ? dataStore.groupDetail : ({})
    readonly property var leaderTeam: dataStore ? dataStore.leaderTeamDetail : ({})
    readonly property var preparedByMode: dataStore ? dataStore.preparedPurchaseData : ({})
    readonly property bool loading: api ? api.busy : false

    // --- Choices ---
    property string purchaseMode: "shared"
    property string groupMethod: "normal"
    property int selectedPlanIndex: 0
    property string selectedIpType: ""
    property string selectedRegion: ""
    property int selectedTeamSize: 0
    property string selectedGameId: ""
    property string leaderTeamCode: ""
    property string leaderGameId: ""
    property bool agreed: false

    // --- Requests and layers ---
    property bool orderCreating: false
    property string errorMessage: ""
    property bool ordersOpened: false
    property bool leaderOpened: false
    property bool groupDetailOpened: false
    property bool groupDetailLoading: false
    // Order ids are whole numbers beyond the 32 bits of an int: they are held as doubles.
    property double groupDetailOrderId: 0

    // --- The payment session of the order being paid ---
    property bool paymentOpened: false
    property double paymentOrderId: 0
    property string paymentCodeUrl: ""
    property string paymentProductName: "会员订单"
    property real paymentAmount: 0
    property real expectedPaymentAmount: 0
    property int paymentRemainingSeconds: 0
    property double paymentExpireAt: 0
    property double paymentServerOffset: 0
    property string paymentStatusText: "等待扫码"
    // The signed-in account that the session and the dialogs belong to (0: none).
    property int sessionAccount: 0
    // Ticks of a session whose order carries no expiry: without a countdown
    // the status is asked every third tick of this counter.
    property int paymentTicksWithoutExpiry: 0

    // --- The current mode's prepared lists ---
    property var preparedProducts: []
    property var preparedIpOptions: []
    property var preparedRegionOptions: []
    property var preparedTeamOptions: []
    property var preparedGameOptions: []

    // --- Derived ---
    readonly property var groupOrders: Selection.groupOrdersOf(orders)
    readonly property var currentProducts: Selection.offeredProducts(purchaseMode, preparedProducts,
                                                                     selectedTeamSize, selectedIpType)
    readonly property var currentProduct: selectedPlanIndex >= 0 && selectedPlanIndex < currentProducts.length
                                          ? currentProducts[selectedPlanIndex] : null
    readonly property var ipOptions: preparedIpOptions
    readonly property var regionOptions: preparedRegionOptions
    readonly property var teamOptions: preparedTeamOptions
    readonly property var gameOptions: preparedGameOptions
    readonly property var availablePrivateRegionOptions: Selection.privateRegionOptions(
                                                             purchaseMode, currentProducts, selectedIpType,
                                                             regionOptions)
    readonly property var gameSelectorOptions: Selection.gameSelectorOptions(gameOptions, games)
    readonly property color controlEdge: Logic.idleOutline(lightMode, ink2, edge)

    // --- Checkout bar ---
    readonly property bool leaderMethod: purchaseMode === "group" && groupMethod === "leader"
    readonly property bool leaderTeamReady: Selection.leaderTeamMatches(leaderTeam, leaderTeamCode)
    readonly property string checkoutTotalText: (leaderMethod && leaderTeamReady) || currentProduct
                                                ? Logic.money(selectedPrice()) : "—"
    readonly property string checkoutSummary: {
        if (leaderMethod)
            return leaderTeamReady ? "已选团长团席位" : "请先查询拼团";
        if (!currentProduct)
            return "请选择套餐";
        var flag = Logic.productFlag(currentProduct);
        return flag !== "" ? flag : "已选 " + Logic.productName(currentProduct, purchaseMode);
    }
    readonly property bool checkoutReady: !orderCreating && (leaderMethod ? leaderTeamReady : !!currentProduct)
    readonly property string payButtonText: orderCreating ? "正在创建订单…" : (loggedIn ? "立即支付" : "立即登录")

    // --- Messages ---

    function toast(message, warning) {
        toastRequested(message, !!warning)
    }

    function trace(message) {
        var text = message === undefined || message === null ? "" : String(message)
        console.info(text)
        traceRequested(text)
    }

    // Qt.callLater: one run on the next turn of the event loop however often it is asked for.
    function runLater(callback) {
        Qt.callLater(callback) // qmllint disable type
    }

    function copyMap(source) {
        return Selection.copyMap(source)
    }

    // A missing client would leave the page locked half-way through a request.
    function clientReady() {
        if (api)
            return true
        toast("网络管理器未初始化", true)
        return false
    }

    // --- Prepared lists ---

    function normalizedOptions(list, valueKeys, textKeys) {
        return Selection.normalizedOptions(list, valueKeys, textKeys)
    }

    function refreshGameOptions() {
        if (preparedGameOptions.length > 0)
            return true
        var options = Selection.catalogueGameOptions(games)
        if (options.length === 0)
            return false
        preparedGameOptions = options
        if (selectedGameId !== "" && !Selection.containsOptionValue(options, selectedGameId))
            selectedGameId = ""
        return true
    }

    function requestDataPreparation() {
        if (!visible)
            return
        var cached = preparedByMode ? preparedByMode[purchaseMode] : undefined
        if (cached) {
            applyPrepared(cached)
            return
        }
        preparedProducts = []
        preparedIpOptions = []
        preparedRegionOptions = []
        preparedTeamOptions = []
        preparedGameOptions = []
    }

    function applyPrepared(prepared) {
        var record = prepared || {}
        preparedProducts = record.products || []
        preparedIpOptions = record.ipOptions || []
        preparedRegionOptions = record.regionOptions || []
        preparedTeamOptions = record.teamOptions || []
        preparedGameOptions = record.gameOptions || []
        if (selectedPlanIndex >= preparedProducts.length)
            selectedPlanIndex = 0
        runLater(syncDefaultSelections)
    }

    // --- Choices ---

    function syncDefaultSelections() {
        if (selectedIpType === "" && ipOptions.length > 0)
            selectedIpType = ipOptions[0].value
        syncPrivateRegionSelection()
        if (selectedRegion === "" && regionOptions.length > 0)
            selectedRegion = regionOptions[0].value
        if (selectedTeamSize <= 0 && teamOptions.length > 0)
            selectedTeamSize = Logic.number(teamOptions[0].value, 0)
        selectPrivateProductForOptions()
    }

    function syncPrivateRegionSelection() {
        if (purchaseMode !== "private")
            return
        var regions = availablePrivateRegionOptions
        if (Selection.containsOptionValue(regions, selectedRegion) || regions.length === 0)
            return
        selectedRegion = regions[0].value
    }

    function selectPrivateProductForOptions() {
        if (purchaseMode !== "private" || selectedIpType === "" || selectedRegion === "")
            return
        var index = Selection.privateProductIndex(preparedProducts, selectedIpType, selectedRegion)
        if (index >= 0)
            selectedPlanIndex = index
    }

    function selectMode(mode) {
        purchaseMode = mode
        selectedPlanIndex = 0
        runLater(syncDefaultSelections)
    }

    function selectTeamSize(size) {
        var next = Logic.number(size, 0)
        if (selectedTeamSize === next)
            return
        selectedTeamSize = next
        selectedPlanIndex = 0
        trace("[Recharge] 拼团人数切换=" + next + " 可用套餐=" + currentProducts.length)
    }

    function selectGroupIpType(value) {
        var next = Selection.textOf(value)
        if (selectedIpType === next)
            return
        selectedIpType = next
        selectedPlanIndex = 0
        runLater(traceGroupIpType)
    }

    function traceGroupIpType() {
        trace("[Recharge] 拼团 IP 类型切换=" + selectedIpType + " 可用套餐=" + currentProducts.length)
    }

    function selectedPrice() {
        if (leaderMethod && leaderTeamReady) {
            var seatPrice = Selection.leaderSeatPrice(leaderTeam)
            if (seatPrice > 0)
                return seatPrice
        }
        return Logic.productPrice(currentProduct, selectedIpType)
    }

    function productPayload(product) {
        return Selection.productPayload(product)
    }

    // The product-order form of the order body: the plan's payload and the
    // current mode's keys (none for "shared").
    function orderSelection(payload) {
        var choice = {
            products: currentProducts,
            ipType: selectedIpType,
            region: selectedRegion,
            teamSize: selectedTeamSize,
            gameId: selectedGameId,
            ipOptions: ipOptions,
            regionOptions: regionOptions,
            gameOptions: gameSelectorOptions
        }
        if (purchaseMode === "private")
            return Selection.addPrivateSelection(payload, choice)
        if (purchaseMode === "group")
            return Selection.addGroupSelection(payload, choice)
        return payload
    }

    // --- Leader seats ---

    function queryLeaderTeam(code) {
        var wanted = Selection.normalizedCode(code)
        if (!loggedIn || guid <= 0) {
            loginRequested()
            toast("请先登录后查询团长团", true)
            return
        }
        if (wanted === "") {
            toast("请输入团码", true)
            return
        }
        if (!clientReady())
            return
        leaderTeamCode = wanted
        leaderGameId = ""
        var teamId = Selection.leaderTeamIdForCode(dataStore ? dataStore.leaderTeams : [], wanted)
        api.loadLeaderTeamDetail(guid, wanted, teamId)
    }

    // The leader join panel's copy buttons: the team code, or the share link.
    function copyLeaderText(kind, value) {
        if (dataStore && dataStore.copyToClipboard(String(value)))
            toast(kind === "code" ? "团码已复制" : "分享链接已复制", false)
    }

    function leaveLeaderTeam() {
        toast("退出当前团功能暂未开放", true)
    }

    function createLeaderSeatOrder() {
        if (!leaderTeamReady) {
            toast("请输入团码并查询拼团", true)
            return
        }
        if (leaderGameId === "") {
            toast("请选择要加速的游戏", true)
            return
        }
        if (!clientReady())
            return
        var selection = Selection.leaderSeatSelection(leaderTeam, String(leaderTeam.team_code), leaderGameId)
        orderCreating = true
        paymentProductName = Logic.firstTruthy(leaderTeam, ["name", "title"]) || "团长团席位"
        paymentAmount = selectedPrice()
        expectedPaymentAmount = paymentAmount
        trace("[Recharge] creating leader seat order; payload=" + JSON.stringify(selection))
        api.createLeaderJoinOrder(guid, selection)
    }

    // --- Order submission ---

    // The first failed check of the current choice, or "" when it may be ordered.
    function productRefusal() {
        if (!currentProduct)
            return "当前购买方式暂无可用商品"
        if (currentProduct.enabled === false || currentProduct.available === false)
            return currentProduct.description ? String(currentProduct.description) : "当前商品暂不可购买"
        if (purchaseMode === "private" && selectedRegion === "")
            return "请选择加速区服"
        if (purchaseMode === "group" && selectedGameId === "")
            return "请选择要加速的游戏"
        if (!agreed)
            return "请先阅读并同意《服务协议》与《购买须知》"
        return ""
    }

    function startPayment() {
        if (!loggedIn || guid <= 0) {
            loginRequested()
            toast("请先登录后再购买", true)
            return
        }
        if (leaderMethod) {
            if (!agreed)
                toast("请先阅读并同意《服务协议》与《购买须知》", true)
            else if (!orderCreating)
                createLeaderSeatOrder()
            return
        }
        var refusal = productRefusal()
        if (refusal !== "") {
            toast(refusal, true)
            return
        }
        if (orderCreating)
            return
        var payload = productPayload(currentProduct)
        if (!Selection.hasKeys(payload)) {
            toast("该套餐缺少下单标识，已停止创建订单，请联系服务端检查购买入口数据", true)
            return
        }
        if (!clientReady())
            return
        var body = orderSelection(payload)
        orderCreating = true
        paymentProductName = Logic.productName(currentProduct, purchaseMode)
        paymentAmount = selectedPrice()
        expectedPaymentAmount = paymentAmount
        trace("[Recharge] creating " + purchaseMode + " order; product keys=" + Object.keys(currentProduct).join(","))
        trace("[Recharge] order payload=" + JSON.stringify(body))
        if (purchaseMode === "shared")
            api.createSharedOrder(guid, body)
        else if (purchaseMode === "private")
            api.createPrivateOrder(guid, body)
        else
            api.createGroupOrder(guid, body)
    }

    // The pay button: only an order under way blocks it; signed out it asks for the sign-in.
    function payButtonClicked() {
        if (orderCreating)
            return
        if (loggedIn)
            startPayment()
        else
            loginRequested()
    }

    // --- Payment session ---

    function statusObject(data) {
        return Selection.statusObject(data)
    }

    // The payment session and the shop's dialogs belong to the account that opened them:
    // once it signs out (or another account takes its place) nothing of them may go on
    // polling, cancelling or showing that account's orders.
    function endAccountSession() {
        paymentOpened = false
        orderCreating = false
        paymentOrderId = 0
        paymentCodeUrl = ""
        paymentProductName = "会员订单"
        paymentAmount = 0
        expectedPaymentAmount = 0
        paymentExpireAt = 0
        paymentServerOffset = 0
        paymentRemainingSeconds = 0
        paymentTicksWithoutExpiry = 0
        paymentStatusText = "等待扫码"
        ordersOpened = false
        leaderOpened = false
        groupDetailOpened = false
        groupDetailLoading = false
        groupDetailOrderId = 0
    }

    function takeServerClock(serverTime) {
        paymentServerOffset = Selection.serverOffset(serverTime)
    }

    function updatePaymentCountdown() {
        if (!paymentOpened || paymentExpireAt <= 0)
            return
        var now = Selection.localSeconds() + paymentServerOffset
        paymentRemainingSeconds = Math.max(0, Math.floor(paymentExpireAt - now))
        if (paymentRemainingSeconds === 0) {
            paymentOpened = false
            paymentStatusText = "订单已过期"
            toast("订单已过期，请重新下单", true)
        }
    }

    function paymentStatusDue() {
        if (paymentExpireAt > 0)
            return paymentRemainingSeconds > 0 && paymentRemainingSeconds % 3 === 0
        paymentTicksWithoutExpiry += 1
        return paymentTicksWithoutExpiry % 3 === 0
    }

    function paymentTick() {
        updatePaymentCountdown()
        if (!paymentOpened || paymentOrderId <= 0)
            return
        if (paymentStatusDue() && api && !api.busy)
            api.queryPayStatus(guid, paymentOrderId)
    }

    function handleOrderCreated(kind, order, serverTime) {
        orderCreating = true
        if (kind === "leader_join") {
            leaderOpened = false
            paymentProductName = Logic.firstTruthy(order, ["product_name", "plan_name"])
                    || Logic.firstTruthy(leaderTeam, ["name", "title"]) || "团长团席位"
        }
        var id = Logic.orderId(order)
        if (id <= 0) {
            orderCreating = false
            toast("订单创建成功，但未返回订单号", true)
            return
        }
        paymentOrderId = id
        paymentExpireAt = Logic.number(order.expire_at, 0)
        takeServerClock(serverTime)
        var amount = Logic.orderAmount(order)
        if (kind === "leader_join" || expectedPaymentAmount <= 0)
            expectedPaymentAmount = amount
        if (amount > 0)
            paymentAmount = amount
        if (Selection.amountsMismatch(expectedPaymentAmount, amount)) {
            orderCreating = false
            paymentOpened = false
            toast("订单金额不一致：所选 ¥" + Logic.money(expectedPaymentAmount) + "，服务器创建 ¥"
                  + Logic.money(amount) + "。已停止支付，请在订单历史中取消该订单", true)
            return
        }
        paymentStatusText = "正在获取微信二维码"
        api.createPcPayment(guid, id)
    }

    function handlePaymentReady(payment, codeUrl, serverTime) {
        orderCreating = false
        var data = payment || {}
        if (data.order_id)
            paymentOrderId = Logic.number(data.order_id, paymentOrderId)
        paymentCodeUrl = codeUrl ? codeUrl : ""
        if (data.expire_at)
            paymentExpireAt = Logic.number(data.expire_at, paymentExpireAt)
        takeServerClock(serverTime)
        var amount = data.amount && data.amount.order_price !== undefined
                ? Logic.number(data.amount.order_price, 0) : paymentAmount
        if (Selection.amountsMismatch(expectedPaymentAmount, amount)) {
            paymentOpened = false
            toast("微信支付金额与所选套餐不一致，已停止支付", true)
            return
        }
        paymentAmount = amount
        paymentStatusText = "等待微信扫码"
        // A new session starts its countdown afresh; without an expiry it stays at 0.
        paymentRemainingSeconds = 0
        paymentTicksWithoutExpiry = 0
        paymentOpened = true
        updatePaymentCountdown()
        // An order already past its expiry closes again at once: the expiry warning stays.
        if (paymentOpened)
            toast("请使用微信扫码支付")
    }

    // The order a pay status names by its order_id, 0 when it names none. A status record
    // carries no order "id" of its own: an "id" there may be anything's.
    function statusOrderId(data, order) {
        if (Logic.isSet(order.order_id))
            return Logic.number(order.order_id, 0)
        return data && Logic.isSet(data.order_id) ? Logic.number(data.order_id, 0) : 0
    }

    function handlePayStatus(data, serverTime) {
        var order = statusObject(data)
        // A reply for another order than the one being paid (a late answer to an
        // earlier session) must not close or confirm this one.
        var named = statusOrderId(data, order)
        if (named >= 1 && named !== paymentOrderId) {
            trace("[Recharge] pay status of order " + named + " ignored; paying order " + paymentOrderId)
            return
        }
        if (order.expire_at)
            paymentExpireAt = Logic.number(order.expire_at, paymentExpireAt)
        if (serverTime)
            takeServerClock(serverTime)
        updatePaymentCountdown()
        var status = order.payment_status ? String(order.payment_status) : ""
        paymentStatusText = Logic.paymentStatusText(status)
        if (status === "paid") {
            paymentOpened = false
            if (order.product_type === "group_node" || order.group_status || order.group) {
                refreshGroupDetail(order)
                toast("支付成功，正在刷新拼团状态")
            } else {
                toast("支付成功，会员权益已更新")
            }
        } else if (["closed", "expired", "refunded", "exception"].indexOf(status) >= 0) {
            paymentOpened = false
            toast(paymentStatusText, true)
        }
    }

    function isAlreadyPaidMessage(message) {
        var text = String(message)
        return text.indexOf("订单已处理") >= 0 || text.indexOf("已经支付") >= 0 || text.indexOf("订单已支付") >= 0
    }

    function handleRequestFailed(operation, message) {
        if (operation === "public_purchase_entry")
            return
        if (operation === "pay_status") {
            paymentStatusText = "网络波动，稍后继续查询"
            return
        }
        if (operation === "group_detail")
            groupDetailLoading = false
        if (operation === "pc_pay" && paymentOrderId > 0 && isAlreadyPaidMessage(message)) {
            orderCreating = false
            paymentStatusText = "正在确认订单状态"
            api.queryPayStatus(guid, paymentOrderId)
            return
        }
        if (operation.indexOf("create_") === 0 || operation === "leader_join_order" || operation === "pc_pay")
            orderCreating = false
        errorMessage = message
        toast(message, true)
    }

    // --- Group order tracking ---

    function isGroupOrder(order) {
        return Selection.isGroupOrder(order)
    }

    function selectedGroupOrder() {
        return Selection.findOrder(groupOrders, groupDetailOrderId)
                || Selection.findOrder(orders, groupDetailOrderId) || {}
    }

    function hasGroupCode() {
        return Selection.hasGroupCode(currentGroup, selectedGroupOrder())
    }

    function shouldPollGroupCode() {
        return Selection.groupTeamType(currentGroup, selectedGroupOrder()) === "leader" && !hasGroupCode()
    }

    function openMyGroups() {
        if (!loggedIn) {
            loginRequested()
            return
        }
        if (!clientReady())
            return
        var known = groupOrders
        groupDetailOpened = true
        api.loadOrders(guid, 1, 20)
        if (known.length > 0)
            refreshGroupDetail(Selection.findOrder(known, groupDetailOrderId) || known[0])
    }

    function refreshGroupDetail(order) {
        var chosen = order || {}
        if (Logic.orderId(chosen) <= 0 && groupDetailOrderId > 0)
            chosen = selectedGroupOrder()
        var id = Logic.number(chosen.order_id || chosen.id || paymentOrderId || 0, 0)
        if (id <= 0 && groupDetailOrderId > 0)
            id = groupDetailOrderId
        if (!clientReady())
            return
        groupDetailOrderId = id
        groupDetailOpened = true
        groupDetailLoading = true
        var query = Selection.groupDetailQuery(chosen, id)
        if (query.order_id !== undefined && id < 1) {
            groupDetailLoading = false
            toast("暂时无法确定要查询的拼团订单", true)
            return
        }
        api.loadGroupDetail(guid, query)
    }

    // The store takes the new list after this handler has run: choose on the next turn.
    function handleOrdersLoaded() {
        if (groupDetailOpened && groupDetailOrderId <= 0)
            runLater(selectFirstGroupOrder)
    }

    // Only a group order has a group to ask for: without one the dialog shows its empty state.
    function selectFirstGroupOrder() {
        if (groupDetailOrderId > 0 || groupOrders.length === 0)
            return
        var order = groupOrders[0]
        if (Logic.orderId(order) > 0)
            refreshGroupDetail(order)
    }

    function selectFirstOfGroupOrders() {
        // The order list's own handler may have chosen an order for the same reply already.
        if (groupDetailOrderId <= 0 && groupOrders.length > 0)
            refreshGroupDetail(groupOrders[0])
    }

    // --- Dialog requests that reach the client ---

    // Buttons of the payment dialog and the order history act on orders the
    // service named; an order without an id has nothing to ask about.
    function cancelPaymentOrder() {
        if (paymentOrderId >= 1 && clientReady())
            api.cancelOrder(guid, paymentOrderId)
    }

    function refreshPaymentStatus() {
        if (paymentOrderId >= 1 && clientReady())
            api.queryPayStatus(guid, paymentOrderId)
    }

    function refreshSelectedGroup() {
        var order = Selection.findOrder(groupOrders, groupDetailOrderId)
        if (order)
            refreshGroupDetail(order)
    }

    // "pay", "cancel", "group" or "detail": the one action an order row offers.
    function orderAction(order) {
        var o = order || {}
        if (o.can_pay)
            return "pay"
        if (o.can_cancel)
            return "cancel"
        return isGroupOrder(o) ? "group" : "detail"
    }

    function runOrderAction(order) {
        if (orderCreating)
            return
        var action = orderAction(order)
        if (action === "group") {
            ordersOpened = false
            refreshGroupDetail(order)
            return
        }
        var id = Logic.orderId(order)
        if (id < 1 || !clientReady())
            return
        if (action === "pay") {
            orderCreating = true
            paymentOrderId = id
            paymentProductName = Logic.firstTruthy(order, ["product_name", "plan_name"]) || "会员订单"
            paymentAmount = Logic.orderAmount(order)
            expectedPaymentAmount = paymentAmount
            paymentExpireAt = Logic.number(order.expire_at, 0)
            api.createPcPayment(guid, id)
        } else if (action === "cancel") {
            api.cancelOrder(guid, id)
        } else {
            api.loadOrderDetail(guid, id)
        }
    }

    // --- Reactions ---

    Component.onCompleted: {
        sessionAccount = guid
        requestDataPreparation()
    }
    onLoggedInChanged: {
        if (!loggedIn)
            endAccountSession()
    }
    onGuidChanged: {
        if (sessionAccount > 0 && guid !== sessionAccount)
            endAccountSession()
        sessionAccount = guid
    }
    onEntryChanged: {
        selectedPlanIndex = 0
        requestDataPreparation()
    }
    onPreparedByModeChanged: requestDataPreparation()
    onGamesChanged: {
        if (visible && !refreshGameOptions())
            requestDataPreparation()
    }
    onVisibleChanged: {
        if (visible)
            requestDataPreparation()
    }
    onPurchaseModeChanged: requestDataPreparation()
    onGroupOrdersChanged: {
        if (groupDetailOpened && groupDetailOrderId <= 0 && groupOrders.length > 0)
            runLater(selectFirstOfGroupOrders)
    }

    Connections {
        target: root.api
        ignoreUnknownSignals: true

        function onOrderCreated(kind, order, serverTime) {
            root.handleOrderCreated(kind, order, serverTime)
        }
        function onPcPaymentReady(payment, codeUrl, serverTime) {
            root.handlePaymentReady(payment, codeUrl, serverTime)
        }
        function onPayStatusUpdated(status, serverTime) {
            root.handlePayStatus(status, serverTime)
        }
        function onOrderDetailLoaded(order, serverTime) {
            root.toast("订单详情已刷新")
        }
        function onOrderCancelled(orderId) {
            root.paymentOpened = false
            root.toast("订单已取消")
        }
        function onRequestFailed(operation, message) {
            root.handleRequestFailed(operation, message)
        }
        function onOrdersLoaded(orders, page, pageSize, total, hasMore, serverTime) {
            root.handleOrdersLoaded()
        }
        function onGroupDetailLoaded(group, serverTime) {
            root.groupDetailLoading = false
            root.groupDetailOpened = true
            root.toast("拼团状态已刷新")
        }
    }

    Timer {
        id: paymentTimer
        objectName: "paymentTimer"
        interval: 1000
        repeat: true
        running: root.paymentOpened
        onTriggered: root.paymentTick()
    }

    Timer {
        id: groupDetailRefreshTimer
        objectName: "groupDetailRefreshTimer"
        interval: 3000
        repeat: true
        running: root.groupDetailOpened && root.groupDetailOrderId > 0 && !root.groupDetailLoading
                 && root.shouldPollGroupCode()
        onTriggered: {
            if (!root.api || root.api.busy)
                return
            var order = root.selectedGroupOrder()
            if (Logic.orderId(order) > 0)
                root.refreshGroupDetail(order)
        }
    }

    // --- The page's controls ---

    function openOrderHistory() {
        if (loggedIn)
            ordersOpened = true
        else
            loginRequested()
    }

    function renewMembership() {
        if (loggedIn)
            selectMode("shared")
        else
            loginRequested()
    }

    function openLeaderCenter() {
        if (loggedIn)
            leaderOpened = true
        else
            loginRequested()
    }

    function choosePrivateIpType(value) {
        selectedIpType = Selection.textOf(value)
        syncPrivateRegionSelection()
        selectPrivateProductForOptions()
    }

    function choosePrivateRegion(value) {
        selectedRegion = Selection.textOf(value)
        selectPrivateProductForOptions()
    }

    // A plan card's click; in the private mode the plan also brings its IP type and region.
    function selectPlanCard(index) {
        var product = currentProducts[index]
        if (!product || product.enabled === false || product.available === false)
            return
        selectedPlanIndex = index
        if (purchaseMode !== "private")
            return
        var ipType = Logic.isSet(product.node_type_key) ? product.node_type_key : product.node_type_id
        if (Logic.isSet(ipType))
            selectedIpType = Selection.textOf(ipType)
        var region = Logic.isSet(product.region_key) ? product.region_key : product.region_id
        if (Logic.isSet(region))
            selectedRegion = Selection.textOf(region)
    }

    // --- The page ---

    Flickable {
        id: scroll
        objectName: "scroll"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: body.height
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        Column {
            id: body
            objectName: "body"
            width: scroll.width
            spacing: 14

            MembershipHero {
                id: vipHero
                objectName: "vipHero"
                width: body.width
                membership: root.membership
                loggedIn: root.loggedIn
                lightMode: root.lightMode
                ink: root.ink
                ink2: root.ink2
                ink3: root.ink3
                primary: root.primary
                onOrdersClicked: root.openOrderHistory()
                onRenewClicked: root.renewMembership()
            }

            PurchaseModeSelector {
                objectName: "modeSelector"
                width: body.width
                purchaseMode: root.purchaseMode
                lightMode: root.lightMode
                ink: root.ink
                ink3: root.ink3
                primary: root.primary
                onModeSelected: mode => root.selectMode(mode)
            }

            GroupMethodSelector {
                objectName: "groupMethodSelector"
                width: body.width
                visible: root.purchaseMode === "group"
                height: visible ? 76 : 0
                selectedMethod: root.groupMethod
                lightMode: root.lightMode
                ink: root.ink
                ink3: root.ink3
                primary: root.primary
                onMethodSelected: method => root.groupMethod = method
            }

            PrivateOptionsCard {
                objectName: "privateOptions"
                width: body.width
                visible: root.purchaseMode === "private"
                height: visible ? 116 : 0
                ipOptions: root.ipOptions
                regionOptions: root.availablePrivateRegionOptions
                selectedIpType: root.selectedIpType
                selectedRegion: root.selectedRegion
                lightMode: root.lightMode
                ink2: root.ink2
                ink3: root.ink3
                primary: root.primary
                edge: root.controlEdge
                onIpTypeChosen: value => root.choosePrivateIpType(value)
                onRegionChosen: value => root.choosePrivateRegion(value)
            }

            GroupOptionsCard {
                objectName: "groupOptions"
                width: body.width
                visible: root.purchaseMode === "group" && root.groupMethod === "normal"
                height: visible ? 126 : 0
                ipOptions: root.ipOptions
                teamOptions: root.teamOptions
                gameOptions: root.gameSelectorOptions
                selectedIpType: root.selectedIpType
                selectedTeamSize: root.selectedTeamSize
                selectedGameId: root.selectedGameId
                lightMode: root.lightMode
                ink: root.ink
                ink2: root.ink2
                ink3: root.ink3
                ink4: root.ink4
                primary: root.primary
                edge: root.controlEdge
                onIpTypeChosen: value => root.selectGroupIpType(value)
                onTeamSizeChosen: value => root.selectTeamSize(value)
                onGameChosen: gameId => root.selectedGameId = gameId
                onMyGroupsClicked: root.openMyGroups()
                onLeaderCenterClicked: root.openLeaderCenter()
            }

            LeaderJoinPanel {
                id: leaderJoinPanel
                objectName: "leaderJoinPanel"
                width: body.width
                visible: root.leaderMethod
                height: visible ? (teamReady ? 706 : 142) : 0
                team: root.leaderTeam
                availableGames: Logic.listValue(root.leaderTeam, ["available_games", "games"])
                teamCode: root.leaderTeamCode
                selectedGameId: root.leaderGameId
                apiBusy: root.loading
                lightMode: root.lightMode
                ink: root.ink
                ink2: root.ink2
                ink3: root.ink3
                ink4: root.ink4
                primary: root.primary
                accent: root.accent
                neon: root.neon
                edge: root.edge
                onQueryRequested: code => root.queryLeaderTeam(code)
                onGameSelected: gameId => root.leaderGameId = gameId
                onCopyRequested: (kind, value) => root.copyLeaderText(kind, value)
                onLeaveRequested: root.leaveLeaderTeam()
            }

            GroupSeatPreview {
                objectName: "groupSeatPreview"
                width: body.width
                visible: root.purchaseMode === "group" && root.groupMethod === "normal"
                height: visible ? 96 : 0
                selectedTeamSize: root.selectedTeamSize
                selectedGameId: root.selectedGameId
                lightMode: root.lightMode
                ink: root.ink
                ink4: root.ink4
                primary: root.primary
                accent: root.accent
                edge: root.edge
            }

            PlanSection {
                objectName: "planSection"
                width: body.width
                purchaseMode: root.purchaseMode
                products: root.currentProducts
                preparedCount: root.preparedProducts.length
                selectedPlanIndex: root.selectedPlanIndex
                selectedIpType: root.selectedIpType
                selectedTeamSize: root.selectedTeamSize
                loading: root.loading
                errorMessage: root.errorMessage
                lightMode: root.lightMode
                ink: root.ink
                ink2: root.ink2
                ink3: root.ink3
                ink4: root.ink4
                primary: root.primary
                accent: root.accent
                cardFill: root.cardFill
                edge: root.edge
                onPlanChosen: index => root.selectPlanCard(index)
            }

            CheckoutBar {
                objectName: "checkoutBar"
                width: body.width
                agreed: root.agreed
                totalText: root.checkoutTotalText
                summaryText: root.checkoutSummary
                payText: root.payButtonText
                ready: root.checkoutReady
                creating: root.orderCreating
                lightMode: root.lightMode
                ink: root.ink
                ink2: root.ink2
                ink3: root.ink3
                primary: root.primary
                accent: root.accent
                neon: root.neon
                edge: root.edge
                onAgreementToggled: root.agreed = !root.agreed
                onPayClicked: root.payButtonClicked()
            }
        }
    }

    // --- Layers over the page ---

    OrderHistoryOverlay {
        objectName: "orderHistory"
        visible: root.ordersOpened
        orders: root.orders
        orderCreating: root.orderCreating
        lightMode: root.lightMode
        ink: root.ink
        ink2: root.ink2
        ink3: root.ink3
        primary: root.primary
        accent: root.accent
        neon: root.neon
        edge: root.edge
        onCloseRequested: root.ordersOpened = false
        onActionRequested: order => root.runOrderAction(order)
    }

    LeaderCenterDialog {
        objectName: "leaderCenter"
        anchors.fill: parent
        opened: root.leaderOpened
        api: root.api
        dataStore: root.dataStore
        guid: root.guid
        lightMode: root.lightMode
        ink: root.ink
        ink2: root.ink2
        ink3: root.ink3
        ink4: root.ink4
        primary: root.primary
        accent: root.accent
        edge: root.edge
        onCloseRequested: root.leaderOpened = false
        onToastRequested: (message, warning) => root.toast(message, warning)
    }

    GroupDetailDialog {
        objectName: "groupDetailDialog"
        anchors.fill: parent
        opened: root.groupDetailOpened
        loading: root.groupDetailLoading
        group: root.currentGroup
        orders: root.groupOrders
        selectedOrderId: root.groupDetailOrderId
        lightMode: root.lightMode
        ink: root.ink
        ink2: root.ink2
        ink3: root.ink3
        ink4: root.ink4
        primary: root.primary
        neon: root.neon
        edge: root.edge
        onCloseRequested: root.groupDetailOpened = false
        onOrderRequested: order => root.refreshGroupDetail(order)
        onRefreshRequested: root.refreshSelectedGroup()
    }

    RechargePaymentDialog {
        objectName: "paymentDialog"
        anchors.fill: parent
        opened: root.paymentOpened
        codeUrl: root.paymentCodeUrl
        orderId: root.paymentOrderId
        productName: root.paymentProductName
        amount: root.paymentAmount
        remainingSeconds: root.paymentRemainingSeconds
        statusText: root.paymentStatusText
        canCancel: root.paymentOrderId > 0
        lightMode: root.lightMode
        ink: root.ink
        ink2: root.ink2
        ink3: root.ink3
        ink4: root.ink4
        primary: root.primary
        accent: root.accent
        edge: root.edge
        onCloseRequested: root.paymentOpened = false
        onCancelRequested: root.cancelPaymentOrder()
        onRefreshRequested: root.refreshPaymentStatus()
    }
}
