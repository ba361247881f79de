import QtQuick
import "RechargeLogic.js" as Logic
import "RechargeSelection.js" as Selection

// The membership shop page of the "vip" tab. This half holds the page's state:
// the inputs from the window, the store's records, the prepared plan and
// option lists of the current purchase mode, the user's choices with their
// defaults, the order bodies and the leader seat order.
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
    property int groupDetailOrderId: 0

    // --- The payment session of the order being paid ---
    property bool paymentOpened: false
    property int paymentOrderId: 0
    property string paymentCodeUrl: ""
    property string paymentProductName: "会员订单"
    property real paymentAmount: 0
    property real expectedPaymentAmount: 0
    property int paymentRemainingSeconds: 0
    property double paymentExpireAt: 0
    property double paymentServerOffset: 0
    property string paymentStatusText: "等待扫码"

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

    // --- Orders ---

    function isGroupOrder(order) {
        return Selection.isGroupOrder(order)
    }

    // --- Reactions ---

    Component.onCompleted: requestDataPreparation()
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
}
