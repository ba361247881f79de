// The window reads the program's context objects (globalData, the clients,
// the engine manager), which qmllint cannot know of.
// qmllint disable unqualified
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Vessin
import "games/GameListLogic.js" as GameListLogic
import "GameSelection.js" as GameSelection
import "NodeLogic.js" as NodeLogic
import "recharge/RechargeLogic.js" as RechargeLogic
import "RunLog.js" as RunLog
import "Telemetry.js" as Telemetry
import "WindowLogic.js" as WindowLogic

ApplicationWindow {
    id: window
    objectName: "window"

    visible: true
    // Qt 6.4 ships no type information for the window flags.
    flags: Qt.Window | Qt.FramelessWindowHint // qmllint disable type
    color: "transparent"
    width: 1360
    height: 836
    minimumWidth: 1060
    minimumHeight: 680
    title: "Vessin加速器"

    // Layout, theme and navigation
    readonly property bool expandedLayout: visibility === Window.Maximized || visibility === Window.FullScreen
    readonly property real designWidth: 1360
    readonly property real designHeight: 836
    readonly property real designPageWidth: 1218
    readonly property real designPageHeight: 716
    property bool dawn: false
    property string tab: "home"
    property int tabIndex: 0
    readonly property string assetRoot: "qrc:/assets"

    // Palette: the dark value while dawn is false, the light one while it is true.
    readonly property color ink: dawn ? "#182338" : "#e6eefa"
    readonly property color ink2: dawn ? "#b2182338" : "#b3e6eefa"
    readonly property color ink3: dawn ? "#75182338" : "#75e6eefa"
    readonly property color ink4: dawn ? "#42182338" : "#42e6eefa"
    readonly property color primary: dawn ? "#2f7bf2" : "#50aaff"
    readonly property color accent: dawn ? "#ff7e4d" : "#ff8c50"
    readonly property color neon: dawn ? "#00c97c" : "#3dffa8"
    readonly property color cardFill: dawn ? "#52ffffff" : "#16ffffff"
    readonly property color edge: dawn ? "#82ffffff" : "#48ffffff"
    readonly property color panelBg: dawn ? "#cce9eff7" : "#d0070c18"

    // Game, server, route and acceleration. The bound ones follow the stored
    // recent game until the controller first assigns them.
    property string gameId: WindowLogic.startGameId(globalData.recentBoostedGame)
    property string server: WindowLogic.startServer(globalData.recentBoostedGame)
    property string line: "等待线路"
    property string mode: "智能匹配"
    property bool dualNetwork: false
    property bool boosting: false
    property var selectedGame: WindowLogic.recentGame(globalData.recentBoostedGame) || GameListLogic.emptyGame()
    readonly property var currentGame: selectedGame
    property var lastBoostedGame: WindowLogic.recentGame(globalData.recentBoostedGame) || GameListLogic.emptyGame()
    property var pendingBoostGame: GameListLogic.emptyGame()
    property var nodes: []
    property var selectedNode: ({})
    property bool routesLoading: false
    property bool routeConfigLoading: false
    property string routeError: ""
    property bool gameDetailLoading: false
    property string gameDetailKey: ""
    property var loadedGameDetailKeys: ({})
    property int boostedLatency: 32
    // Seconds since the engine last reported that it had started.
    property int boostSeconds: 0
    property int disconnectedLatency: 68
    readonly property int disconnectedLatencyBaseline: WindowLogic.firstPositiveRounded(
        [selectedNode.latency, selectedNode.ping, selectedNode.ms, currentGame.ping], 68)
    readonly property int displayedLatency: boosting ? Math.max(1, boostedLatency) : disconnectedLatency

    // Account
    readonly property bool loggedIn: globalData.loggedIn
    readonly property string userPhone: globalData.userPhone
    readonly property int userId: globalData.userId
    readonly property int points: globalData.points
    readonly property string userName: WindowLogic.maskedPhone(userPhone)
    readonly property int vipNum: WindowLogic.firstSetNumber(
        [globalData.membership.vip_num, globalData.membership.vipNum, globalData.authVipNum])
    readonly property string vipType: RechargeLogic.membershipTypeText(globalData.membership)
    readonly property string vipExpiryText: RechargeLogic.membershipExpiryText(globalData.membership)

    // Game lists: only what the service returned.
    readonly property var games: globalData.gamePageLoaded ? globalData.games : globalData.commonGames
    readonly property var commonGames: globalData.commonGames
    readonly property bool commonGamesLoaded: globalData.commonGamesLoaded
    readonly property bool gameCatalogLoaded: globalData.gamePageLoaded
    readonly property int gamePage: globalData.gamePage
    readonly property int gamePageSize: globalData.gamePageSize
    readonly property int gameTotal: globalData.gameTotal
    readonly property int gameTotalPages: globalData.gameTotalPages
    // Kept by the store, so that a catalogue page of any size is not
    // converted record by record; a game is read when it is looked up.
    readonly property var allKnownGames: globalData.knownGames
    readonly property var gamesById: WindowLogic.storeGamesById(globalData, globalData.knownGames)
    readonly property var categories: WindowLogic.categoryNames(globalData.gameCategories)

    // Dialogs, menus and settings
    property bool nodeDialog: false
    property bool loginDialog: false
    property bool logDialog: false
    property bool accountMenu: false
    property string accountMenuSource: "title-account"
    property Item accountMenuAnchor: null
    property bool serverMenu: false
    property bool modeMenu: false
    property bool smartRoute: true
    property bool reconnect: true
    property bool autoStart: false

    // Run log, toast and timing
    property var singBoxLogs: []
    property string toastText: ""
    property bool toastWarning: false
    // How many of the store's storage warnings the toast has shown, in their order.
    property int storageWarningsShown: 0
    property double perfLastTickMs: 0
    property double vipLoaderStartedMs: 0

    // The wall clock of the responsiveness probe; tests put their own in.
    property var clock: ({
        now: function() { return Date.now() }
    })

    // The uniform random numbers in [0, 1) of the simulated latency; tests put their own in.
    property var random: ({
        next: function() { return Math.random() }
    })

    // Shows message in the toast bubble for 2400 ms; a later toast replaces it.
    function toast(message, warning) {
        toastText = message === undefined || message === null ? "" : String(message)
        toastWarning = !!warning
        toastTimer.restart()
    }

    // Adds each non-empty line of message to the run log.
    function appendSingBoxLog(message, error) {
        singBoxLogs = RunLog.appended(singBoxLogs, message, error, Qt.formatTime(new Date(), "hh:mm:ss"))
    }

    // The window's own log lines: the run log, and the console unless
    // forwardToConsole is false.
    function appendAppLog(message, error, forwardToConsole) {
        var text = WindowLogic.textOf(message)
        if (forwardToConsole !== false)
            console.info(text)
        appendSingBoxLog(text, !!error)
    }

    function copySingBoxLogs() {
        if (singBoxLogs.length === 0) {
            toast("暂无日志可复制", true)
            return
        }
        if (globalData.copyToClipboard(RunLog.copyText(singBoxLogs)))
            toast("已复制全部日志")
        else
            toast("日志复制失败", true)
    }

    // One tick of the responsiveness probe: a stall of 300 ms or more
    // between two ticks gives one error line with the whole gap.
    function probeEventLoop() {
        var now = clock.now()
        if (perfLastTickMs > 0) {
            var gap = Math.floor(now - perfLastTickMs)
            if (gap >= 300)
                appendAppLog("[PERF] UI事件循环停顿 gap=" + gap + "ms tab=" + tab + " accountMenu=" + accountMenu
                             + " vipLoader=" + vipPageLoader.status, true, false)
        }
        perfLastTickMs = now
    }

    // Pages

    function selectTab(name, index) {
        var start = Date.now()
        tab = name
        tabIndex = index
        accountMenu = false
        serverMenu = false
        modeMenu = false
        Qt.callLater(function() {
            window.appendAppLog("[PERF] 页面切换 tab=" + name + " next-event=" + (Date.now() - start) + "ms", false, false)
        })
    }

    // The bindings of the pages that the loaders build on each visit.
    function libraryPageWiring() {
        return {
            width: Qt.binding(() => window.designPageWidth),
            height: Qt.binding(() => window.designPageHeight),
            enabled: Qt.binding(() => !window.boosting),
            opacity: Qt.binding(() => window.boosting ? 0.68 : 1),
            games: Qt.binding(() => window.games),
            categories: Qt.binding(() => window.categories),
            selectedGameId: Qt.binding(() => window.gameId),
            assetRoot: Qt.binding(() => window.assetRoot),
            lightMode: Qt.binding(() => window.dawn),
            ink: Qt.binding(() => window.ink),
            ink2: Qt.binding(() => window.ink2),
            ink3: Qt.binding(() => window.ink3),
            ink4: Qt.binding(() => window.ink4),
            primary: Qt.binding(() => window.primary),
            accent: Qt.binding(() => window.accent),
            page: Qt.binding(() => window.gamePage),
            totalPages: Qt.binding(() => window.gameTotalPages),
            total: Qt.binding(() => window.gameTotal),
            busy: Qt.binding(() => gameListApi.busy)
        }
    }

    function membershipPageWiring() {
        return {
            width: Qt.binding(() => window.designPageWidth),
            height: Qt.binding(() => window.designPageHeight),
            visible: true,
            api: rechargeApi,
            dataStore: globalData,
            guid: Qt.binding(() => window.userId),
            loggedIn: Qt.binding(() => window.loggedIn),
            games: Qt.binding(() => window.allKnownGames),
            lightMode: Qt.binding(() => window.dawn),
            ink: Qt.binding(() => window.ink),
            ink2: Qt.binding(() => window.ink2),
            ink3: Qt.binding(() => window.ink3),
            ink4: Qt.binding(() => window.ink4),
            primary: Qt.binding(() => window.primary),
            accent: Qt.binding(() => window.accent),
            neon: Qt.binding(() => window.neon),
            cardFill: Qt.binding(() => window.cardFill),
            edge: Qt.binding(() => window.edge)
        }
    }

    function openMembership() {
        if (!loggedIn) {
            appendAppLog("[UI] 未登录，点击会员入口，打开登录窗口")
            openLogin()
            return
        }
        selectTab("vip", 2)
    }

    function togglePreference(key) {
        if (key === "smart")
            smartRoute = !smartRoute
        else if (key === "reconnect")
            reconnect = !reconnect
        else if (key === "auto")
            autoStart = !autoStart
    }

    // Window state

    function toggleMaximised() {
        if (visibility === Window.Maximized)
            showNormal()
        else
            showMaximized()
    }

    // Game selection

    function signedIn() {
        return globalData.loggedIn && globalData.userId > 0
    }

    // Acceleration is up or on its way: the game and the node stay as they are.
    function accelerationBusy() {
        return boosting || singBoxManager.running || singBoxManager.starting
    }

    function gameFor(id) {
        return gamesById[String(id)] || allKnownGames[0] || GameListLogic.emptyGame()
    }

    function gameIcon(game) {
        return GameListLogic.imageSource(game, assetRoot, "icon")
    }

    function gameBackground(game) {
        return GameListLogic.imageSource(game, assetRoot, "background")
    }

    function gameIpList(game) {
        return GameSelection.ipList(game)
    }

    // Asks the catalogue for the game's address list unless it has one, the
    // key was answered before, or that request is still outstanding.
    function requestGameDetail(game, reason) {
        var record = game || ({})
        var packageName = WindowLogic.textOf(record.package_name || record.packageName).trim()
        var country = WindowLogic.textOf(record.country || server).trim()
        if (packageName.length === 0 || country.length === 0) {
            gameDetailLoading = false
            return
        }
        var key = GameSelection.detailKey(packageName, country)
        var answered = loadedGameDetailKeys[key] === true && reason !== "start-without-ip-list"
        if (gameIpList(record).length > 0 || answered) {
            if (gameDetailKey === key)
                gameDetailLoading = false
            return
        }
        if (gameDetailLoading && gameDetailKey === key)
            return
        gameDetailKey = key
        gameDetailLoading = true
        appendAppLog("[UI] 请求游戏详情 reason=" + (reason || "unknown") + " package=" + packageName + " country="
                     + country, false, false)
        gameListApi.loadDetail(packageName, country)
    }

    function chooseGame(gameOrId) {
        if (accelerationBusy()) {
            toast("请先停止当前加速，再切换游戏", true)
            return
        }
        var game = gameOrId !== null && typeof gameOrId === "object" ? gameOrId : gameFor(gameOrId)
        if (!game || WindowLogic.textOf(game.id).length === 0)
            return
        selectedGame = game
        gameId = WindowLogic.textOf(game.id)
        server = GameSelection.serverOf(game)
        line = "正在加载线路"
        selectedNode = ({})
        // The old node's configuration request, if any, no longer counts.
        routeConfigLoading = false
        serverMenu = false
        modeMenu = false
        nodeDialog = false
        tab = "home"
        tabIndex = 0
        requestGameDetail(game, "game-changed")
        if (signedIn())
            requestRoutes("game-changed")
        toast("已切换：" + WindowLogic.textOf(game.name) + " · " + server)
    }

    // Keeps the current game one that the lists know, after every list change.
    function ensureSelectedGame() {
        if (allKnownGames.length === 0)
            return
        var selected = gamesById[gameId]
        if (!selected) {
            if (WindowLogic.textOf(selectedGame.id) === gameId) {
                selected = selectedGame
            } else {
                selected = allKnownGames[0]
                gameId = WindowLogic.textOf(selected.id)
                server = GameSelection.serverOf(selected)
            }
        }
        selected = GameSelection.withHeldAddresses(selected, selectedGame, server)
        selectedGame = selected
        requestGameDetail(selected, "game-selected")
        if (signedIn() && nodes.length === 0 && !routesLoading)
            Qt.callLater(function() { window.requestRoutes("game-selected") })
    }

    function handleGameDetail(detail) {
        var packageName = WindowLogic.textOf(detail.package_name)
        var country = WindowLogic.textOf(detail.country)
        var addresses = gameIpList(detail)
        var currentPackage = WindowLogic.textOf(currentGame.package_name || currentGame.packageName)
        var currentCountry = WindowLogic.textOf(currentGame.country || server)
        var key = GameSelection.detailKey(packageName, country)
        if (packageName.length > 0 && country.length > 0)
            loadedGameDetailKeys = GameSelection.withKey(loadedGameDetailKeys, key)
        if (packageName === currentPackage && country === currentCountry)
            selectedGame = GameSelection.merged(currentGame, detail)
        if (key === gameDetailKey)
            gameDetailLoading = false
        appendAppLog("[UI] 游戏详情已更新 package=" + packageName + " country=" + country + " ipCount="
                     + addresses.length, false, false)
        appendAppLog("[GameIP] 服务端IP列表 package=" + packageName + " country=" + country + " count="
                     + addresses.length + " ips=" + (addresses.length > 0 ? addresses.join(", ") : "<empty>"),
                     addresses.length === 0)
    }

    function handleGameListFailure(operation, message) {
        if (operation === "detail") {
            gameDetailLoading = false
            toast(message || "游戏 IP 列表加载失败", true)
            appendAppLog("[UI] 游戏详情失败 message=" + message, true)
            return
        }
        toast(message || "游戏列表加载失败", true)
    }

    // Home page: the start button, its cancel area and the control row

    // The start button's action: the first test that holds decides.
    function toggleBoost() {
        if (!loggedIn) {
            openLogin()
            toast("请先登录后再开始加速", true)
            return
        }
        if (boosting || singBoxManager.running) {
            singBoxManager.stop()
            return
        }
        if (routesLoading) {
            toast("正在加载实时线路，请稍候", true)
            return
        }
        if (routeConfigLoading) {
            toast("正在获取线路配置，请稍候", true)
            return
        }
        if (gameDetailLoading) {
            toast("正在获取游戏 IP 列表，请稍候", true)
            return
        }
        var addresses = gameIpList(currentGame)
        if (addresses.length === 0) {
            requestGameDetail(currentGame, "start-without-ip-list")
            toast("当前游戏还没有可用 IP 列表", true)
            return
        }
        if (nodes.length === 0) {
            requestRoutes("start-without-routes")
            toast(routeError || "暂无实时线路，请稍候重试", true)
            return
        }
        var config = selectedRouteConfig()
        if (config.length === 0) {
            if (nodeRequestable(selectedNode)) {
                requestNodeConfig(selectedNode, "start-without-config")
                toast("正在获取线路配置，请稍候", true)
            } else {
                appendAppLog("[UI] 当前线路缺少节点地址，无法获取线路配置", true)
                toast("当前线路没有可用节点地址，请重新获取线路", true)
            }
            return
        }
        startBoost(addresses, config)
    }

    function startBoost(addresses, config) {
        var packageName = WindowLogic.textOf(currentGame.package_name || currentGame.packageName)
        appendAppLog("[GameIP] 执行Route package=" + packageName + " count=" + addresses.length + " ips="
                     + addresses.join(", "))
        singBoxManager.setRouteIpList(addresses)
        pendingBoostGame = currentGame
        if (singBoxManager.prepareRuntimeConfig(config) && singBoxManager.start())
            return
        pendingBoostGame = GameListLogic.emptyGame()
        toast(singBoxManager.lastError || "线路配置准备失败", true)
    }

    function cancelBoostStart() {
        singBoxManager.stop()
        pendingBoostGame = GameListLogic.emptyGame()
        toast("正在取消加速启动…")
    }

    // A click on a control of the home control row, from either hit layer:
    // "server", "line", "mode" or "dualNetwork".
    function activateHomeControl(control) {
        accountMenu = false
        if (control === "server") {
            serverMenu = !serverMenu
            modeMenu = false
            return
        }
        if (control === "mode") {
            modeMenu = !modeMenu
            serverMenu = false
            return
        }
        serverMenu = false
        modeMenu = false
        if (control === "line")
            openNodePicker()
        else if (control === "dualNetwork")
            toggleDualNetwork()
    }

    function openNodePicker() {
        if (!loggedIn) {
            openLogin()
            toast("请先登录后加载线路", true)
            return
        }
        nodeDialog = true
        if (nodes.length === 0 && !routesLoading)
            requestRoutes("line-selector")
    }

    function toggleDualNetwork() {
        dualNetwork = !dualNetwork
        toast("双网防丢包已" + (dualNetwork ? "开启 · 双链路聚合抗丢包" : "关闭"))
    }

    // A home popup takes its place from its selector when it opens.
    function placeHomePopup(popup, selector, open) {
        popup.x = open ? selector.mapToItem(appFrame, 0, 0).x : 0
        popup.y = open ? popupY(selector, popup.height) : 0
    }

    function restoreRecentGame() {
        var recent = WindowLogic.recentGame(globalData.recentBoostedGame)
        if (!recent)
            return
        appendAppLog("[UI] 已恢复最近加速游戏：" + WindowLogic.textOf(recent.name), false, false)
        requestGameDetail(recent, "recent-game-restored")
    }

    // Routes and nodes

    function routeGamePayload() {
        var game = currentGame || ({})
        return {
            id: WindowLogic.textOf(game.id || gameId),
            package_name: WindowLogic.textOf(game.package_name || game.packageName || ""),
            country: WindowLogic.textOf(game.country || server || ""),
            server: WindowLogic.textOf(server || "")
        }
    }

    // The key of a node-configuration request, the acceleration client's own,
    // so that its replies name the node by the same text.
    function nodeRequestKey(node) {
        return node ? acceleratorApi.nodeRequestKey(node) : ""
    }

    function nodeStableKey(node) {
        return NodeLogic.stableKey(node)
    }

    function nodeRequestable(node) {
        return nodeRequestKey(node).length > 0
    }

    // A configuration reply names its node by the request key it was asked with.
    function nodeAnswers(node, nodeId) {
        return !!node && nodeId.length > 0 && nodeRequestKey(node) === nodeId
    }

    function selectedRouteConfig() {
        return NodeLogic.configText(selectedNode)
    }

    function nodeKind(node) {
        return NodeLogic.kind(node)
    }

    function nodeKindLabel(node) {
        return NodeLogic.kindLabel(node)
    }

    function nodeTypeLabel(node) {
        return NodeLogic.typeLabel(node)
    }

    function nodeDetailLabel(node) {
        return NodeLogic.detailLabel(node)
    }

    function nodeKindColor(node) {
        return NodeLogic.kindColor(node, neon, primary)
    }

    function nodeKindIcon(node) {
        return NodeLogic.kindIcon(node)
    }

    function resetRouteState(lineText) {
        nodes = []
        selectedNode = ({})
        routeConfigLoading = false
        line = lineText
    }

    function requestRoutes(reason) {
        if (!signedIn()) {
            resetRouteState("登录后加载线路")
            return
        }
        var id = WindowLogic.textOf(currentGame.id)
        if (id.length === 0 || !acceleratorApi)
            return
        routesLoading = true
        routeError = ""
        appendAppLog("[UI] 请求实时线路 reason=" + (reason || "unknown") + " gameId=" + id, false, false)
        acceleratorApi.loadRoutes(globalData.userId, routeGamePayload())
    }

    function handleRoutes(routes, loadedGameId) {
        var forGame = WindowLogic.textOf(loadedGameId)
        if (forGame !== gameId) {
            appendAppLog("[UI] 忽略过期线路回调 gameId=" + forGame + " current=" + gameId, false, false)
            return
        }
        routesLoading = false
        nodes = routes || []
        routeError = nodes.length === 0 ? "当前游戏暂无可用线路" : ""

        var savedKey = WindowLogic.textOf(globalData.savedGameRouteSelection(forGame))
        var currentKey = nodeStableKey(selectedNode)
        var target = currentKey.length > 0 ? currentKey : savedKey
        var choice = NodeLogic.choose(nodes, target)
        if (choice) {
            selectedNode = choice
            line = WindowLogic.textOf(choice.name)
        } else {
            selectedNode = ({})
            line = nodes.length > 0 ? "线路均已满" : "暂无可用线路"
        }
        if (nodeRequestable(selectedNode) && selectedRouteConfig() === "")
            requestNodeConfig(selectedNode, "route-list-default")
        var restored = choice && savedKey.length > 0 && nodeStableKey(choice) === savedKey
        appendAppLog("[UI] 实时线路已更新 count=" + nodes.length + " gameId=" + forGame
                     + (restored ? " restoredRoute=" + savedKey : ""), false, false)
        if (nodes.length === 0)
            appendAppLog("[UI] 当前游戏暂无可用线路，跳过节点配置请求", true)
    }

    function requestNodeConfig(node, reason) {
        if (!signedIn() || !acceleratorApi || !nodeRequestable(node))
            return
        routeConfigLoading = true
        appendAppLog("[UI] 请求节点配置 reason=" + (reason || "unknown") + " nodeId=" + nodeRequestKey(node), false,
                     false)
        acceleratorApi.loadNodeConfig(globalData.userId, routeGamePayload(), node)
    }

    function handleNodeConfig(config, loadedGameId, nodeId) {
        if (!signedIn() || WindowLogic.textOf(loadedGameId) !== gameId)
            return
        var id = WindowLogic.textOf(nodeId)
        var forSelection = nodeAnswers(selectedNode, id)
        if (forSelection)
            routeConfigLoading = false
        var configured = null
        nodes = Array.prototype.map.call(nodes, function(node) {
            if (!window.nodeAnswers(node, id))
                return node
            configured = GameSelection.merged(node, { config: config })
            return configured
        })
        if (configured && forSelection) {
            selectedNode = configured
            line = WindowLogic.textOf(configured.name)
        }
        appendAppLog("[UI] 节点配置已更新 gameId=" + WindowLogic.textOf(loadedGameId) + " nodeId=" + id, false, false)
    }

    // A failure carries no game or node: one that arrives while nothing of
    // its kind is outstanding belongs to a request the window has moved on
    // from (a game left, a node given up) and leaves the current state alone.
    function handleAcceleratorFailure(operation, message) {
        if (operation === "accelerator_node_config") {
            if (!routeConfigLoading) {
                appendAppLog("[UI] 忽略过期节点配置失败 message=" + message, false, false)
                return
            }
            routeConfigLoading = false
            toast(message || "线路配置加载失败", true)
            appendAppLog("[UI] 节点配置失败 message=" + message, true)
            return
        }
        if (!routesLoading) {
            appendAppLog("[UI] 忽略过期线路失败 op=" + operation + " message=" + message, false, false)
            return
        }
        routesLoading = false
        routeError = message || "线路加载失败"
        resetRouteState("线路加载失败")
        appendAppLog("[UI] AcceleratorApi 失败 op=" + operation + " message=" + routeError, true)
    }

    function chooseNode(node) {
        if (accelerationBusy()) {
            toast("请先停止当前加速，再切换节点", true)
            return
        }
        if (node && node.full === true) {
            toast("该节点已满，请选择其他节点", true)
            return
        }
        selectedNode = node
        line = WindowLogic.textOf(node.name)
        var key = nodeStableKey(node)
        if (key.length > 0)
            globalData.saveGameRouteSelection(gameId, key)
        nodeDialog = false
        requestNodeConfig(selectedNode, "node-selected")
        toast("已切换节点：" + line)
    }

    function handleAccountChanged() {
        if (globalData.loggedIn) {
            requestRoutes("account-authenticated")
            return
        }
        singBoxManager.stop()
        pendingBoostGame = GameListLogic.emptyGame()
        boosting = false
        routesLoading = false
        routeError = ""
        resetRouteState("登录后加载线路")
    }

    // Boost state and simulated telemetry

    function formatNetworkRate(bytesPerSecond) {
        return Telemetry.formatNetworkRate(bytesPerSecond)
    }

    function handleEngineStarted() {
        var pending = pendingBoostGame
        var started = pending && WindowLogic.textOf(pending.id).length > 0 ? pending : currentGame
        lastBoostedGame = started
        if (started && WindowLogic.textOf(started.id).length > 0)
            globalData.saveRecentBoostedGame(started)
        pendingBoostGame = GameListLogic.emptyGame()
        appendSingBoxLog(globalData.engineName + " 已启动", false)
        boostSeconds = 0
        boosting = true
        boostedLatency = Telemetry.boostedSeed(started ? started.ping : undefined, disconnectedLatency)
        toast("双链路加速通道已建立 · " + Telemetry.lineHead(line))
    }

    function handleEngineStopped(exitCode) {
        appendSingBoxLog(globalData.engineName + " 已停止，退出代码：" + exitCode, exitCode !== 0)
        boosting = false
        toast(exitCode !== 0 ? "vessin-server 已停止（代码 " + exitCode + "）" : "加速已停止，通道已释放", true)
    }

    // What the program stores that will not be kept, or was left alone: every
    // warning in the order it came, one toast after the other. A warning on
    // display is not replaced by the next one, which follows when it ends.
    function showStorageWarning() {
        if (!showingStorageWarning())
            showNextStorageWarning()
    }

    function showingStorageWarning() {
        return storageWarningsShown > 0 && toastText.length > 0
                && toastText === globalData.storageWarnings[storageWarningsShown - 1]
    }

    function showNextStorageWarning() {
        var warnings = globalData.storageWarnings
        if (storageWarningsShown >= warnings.length)
            return
        toast(warnings[storageWarningsShown], true)
        storageWarningsShown += 1
    }

    // Follows the stop of an end nobody asked for, whose toast it replaces.
    function handleEngineFailed(message) {
        appendSingBoxLog(message, true)
        toast(message, true)
    }

    function handleEngineStartFailed(message) {
        pendingBoostGame = GameListLogic.emptyGame()
        appendSingBoxLog(message || globalData.engineName + " 启动失败", true)
        boosting = false
        toast(message || "vessin-server 启动失败", true)
    }

    function handleEngineProcessError(message) {
        appendSingBoxLog(message || globalData.engineName + " 进程错误", true)
        toast(message || "vessin-server 进程错误", true)
    }

    // Every line of a batch shares the batch's error flag.
    function handleEngineOutput(text) {
        var cleanText = Telemetry.withoutColours(text)
        appendSingBoxLog(cleanText, Telemetry.reportsError(cleanText))
    }

    // Account menu and popups

    function openLogin() {
        accountMenu = false
        logDialog = false
        loginDialog = true
    }

    function toggleAccountMenu(anchorItem, source) {
        var clickedAt = Date.now()
        appendAppLog("[UI] 用户中心点击 source=" + source + " loggedIn=" + loggedIn + " before=" + accountMenu)
        if (!loggedIn) {
            appendAppLog("[UI] 未登录，打开登录窗口")
            openLogin()
            return
        }
        var normalisedSource = source || "title-account"
        var closes = accountMenu && accountMenuSource === normalisedSource && accountMenuAnchor === anchorItem
        accountMenuAnchor = anchorItem
        accountMenuSource = normalisedSource
        accountMenu = !closes
        appendAppLog("[UI] 用户中心状态 accountMenu=" + accountMenu)
        Qt.callLater(function() {
            window.appendAppLog("[PERF] 用户中心 click-to-next-event=" + (Date.now() - clickedAt) + "ms visible="
                                + window.accountMenu, false, false)
        })
    }

    // The y of a popup that opens under anchorItem, or above it when the
    // status bar leaves no room below.
    function popupY(anchorItem, popupHeight) {
        var top = anchorItem.mapToItem(appFrame, 0, 0).y
        var below = top + anchorItem.height + 8
        if (below + popupHeight <= statusBar.y)
            return below
        return Math.max(8, top - popupHeight - 8)
    }

    // The account popup's place against its opener, inside the frame and above the status bar.
    function accountPopupPosition(anchorItem, source, anchorWidth, anchorHeight, frameWidth, statusBarY, width,
                                  height) {
        if (!anchorItem)
            return Qt.point(8, 8)
        var corner = anchorItem.mapToItem(appFrame, 0, 0)
        var preferredX = source === "rail-avatar" ? corner.x + anchorWidth + 10 : corner.x + anchorWidth - width
        var preferredY = source === "rail-avatar" ? corner.y + (anchorHeight - height) / 2 : corner.y + anchorHeight + 8
        return Qt.point(Math.max(8, Math.min(frameWidth - width - 8, preferredX)),
                        Math.max(8, Math.min(statusBarY - height - 8, preferredY)))
    }

    // A click outside the open menu closes it and goes on to the control
    // beneath, whatever it is (a field takes the focus, a combo box opens);
    // a click on the menu's own opener goes on unchanged, and the opener
    // closes the menu itself.
    function accountMenuOutsideClick(mouse) {
        var anchor = accountMenuAnchor
        var onAnchor = false
        if (anchor) {
            var point = accountPopupDismiss.mapToItem(anchor, mouse.x, mouse.y)
            onAnchor = point.x >= 0 && point.y >= 0 && point.x < anchor.width && point.y < anchor.height
        }
        if (onAnchor) {
            mouse.accepted = false
            return
        }
        accountMenu = false
        ClickRelay.clickAt(accountPopupDismiss, mouse.x, mouse.y, mouse.modifiers)
    }

    function logout() {
        accountMenu = false
        singBoxManager.stop()
        pendingBoostGame = GameListLogic.emptyGame()
        boosting = false
        passportApi.clearSession()
        rechargeApi.clearSession()
        globalData.clearSessionData()
        toast("已退出登录，加速通道已关闭", true)
    }

    onAccountMenuChanged: appendAppLog("[PERF] 用户中心 visible=" + accountMenu, false, false)

    Component.onCompleted: {
        perfLastTickMs = clock.now()
        appendAppLog("[UI] 主界面初始化完成")
        restoreRecentGame()
        // Given before the window existed (settings or data that will not be kept).
        showStorageWarning()
        appendAppLog("[PERF] QML debugger requested=" + (qmlDebuggerRequested ? "true" : "false")
                     + " active=" + (qmlDebuggerActive ? "true" : "false"), false, false)
    }

    // A storage warning comes inside what caused it (a sign-in, a save): it is
    // shown a moment later, after that event's own toast (the welcome), not
    // beneath it.
    Timer {
        id: storageWarningTimer
        objectName: "storageWarningTimer"
        interval: 300
        onTriggered: window.showStorageWarning()
    }

    Timer {
        id: toastTimer
        objectName: "toastTimer"
        interval: 2400
        onTriggered: {
            window.toastText = ""
            // A storage warning that came while another toast was on display.
            window.showNextStorageWarning()
        }
    }

    Timer {
        id: disconnectedLatencyTimer
        objectName: "disconnectedLatencyTimer"
        interval: 3000
        repeat: true
        running: !window.boosting
        triggeredOnStart: true
        onTriggered: window.disconnectedLatency = Telemetry.idleLatency(window.disconnectedLatencyBaseline,
                                                                         window.random.next())
    }

    Timer {
        id: boostTimer
        objectName: "boostTimer"
        interval: 1000
        repeat: true
        running: window.boosting
        onTriggered: {
            window.boostSeconds += 1
            window.boostedLatency = Telemetry.boostedStep(window.boostedLatency, window.random.next())
        }
    }

    Timer {
        id: uiEventLoopProbe
        objectName: "uiEventLoopProbe"
        interval: 100
        repeat: true
        running: true
        onTriggered: window.probeEventLoop()
    }

    // Backend trace lines go to the run log only: each backend has written
    // them to the runtime log already.
    Connections {
        target: httpManager
        function onTrace(message) {
            window.appendAppLog(message, false, false)
        }
    }

    Connections {
        target: acceleratorApi
        function onTrace(message) {
            window.appendAppLog(message, false, false)
        }
        function onRoutesLoaded(routes, loadedGameId) {
            window.handleRoutes(routes, loadedGameId)
        }
        function onNodeConfigLoaded(config, loadedGameId, nodeId) {
            window.handleNodeConfig(config, loadedGameId, nodeId)
        }
        function onRequestFailed(operation, message) {
            window.handleAcceleratorFailure(operation, message)
        }
    }

    Connections {
        target: globalData
        function onTrace(message) {
            window.appendAppLog(message, false, false)
        }
        function onCommonGamesChanged() {
            window.ensureSelectedGame()
        }
        function onGamesChanged() {
            window.ensureSelectedGame()
        }
        function onAccountChanged() {
            window.handleAccountChanged()
        }
        function onStorageWarningChanged() {
            storageWarningTimer.restart()
        }
    }

    Connections {
        target: gameListApi
        function onDetailLoaded(detail) {
            window.handleGameDetail(detail)
        }
        function onRequestFailed(operation, message) {
            window.handleGameListFailure(operation, message)
        }
        // A detail reply that names another package or country than the one
        // asked for never clears the flag: nothing pending means nothing loads.
        function onBusyChanged() {
            if (!gameListApi.busy)
                window.gameDetailLoading = false
        }
    }

    Connections {
        target: singBoxManager
        function onStarted() {
            window.handleEngineStarted()
        }
        function onStopped(exitCode, exitStatus) {
            window.handleEngineStopped(exitCode)
        }
        function onEngineFailed(message) {
            window.handleEngineFailed(message)
        }
        function onStartFailed(message) {
            window.handleEngineStartFailed(message)
        }
        function onProcessError(message) {
            window.handleEngineProcessError(message)
        }
        function onOutputReceived(text, standardError) {
            window.handleEngineOutput(text)
        }
    }

    Connections {
        target: rechargeApi
        function onTrace(message) {
            window.appendAppLog(message, false, false)
        }
        function onRequestFailed(operation, message) {
            window.appendAppLog("[UI] RechargeApi 失败 op=" + operation + " message=" + (message || ""), true)
        }
    }

    // Everything the window shows, laid out in design units and scaled as a whole.
    Item {
        id: scene
        objectName: "scene"

        // The window's content is the whole window: it has no frame of the system's.
        readonly property real fitScale: Math.min(parent.width / window.designWidth,
                                                  parent.height / window.designHeight)

        width: window.expandedLayout ? parent.width / fitScale : window.designWidth
        height: window.expandedLayout ? parent.height / fitScale : window.designHeight
        anchors.centerIn: parent
        scale: fitScale
        transformOrigin: Item.Center

        Rectangle {
            objectName: "sceneBackground"
            anchors.fill: parent
            radius: appFrame.radius
            gradient: Gradient {
                GradientStop { position: 0; color: window.dawn ? "#e9eff7" : "#070c18" }
                GradientStop { position: 0.62; color: window.dawn ? "#e6edf7" : "#091326" }
                GradientStop { position: 1; color: window.dawn ? "#cfdcee" : "#02040a" }
            }
        }

        Rectangle {
            id: appFrame
            objectName: "appFrame"

            x: 0
            y: 0
            width: scene.width
            height: scene.height
            radius: window.expandedLayout ? 0 : 14
            clip: true
            color: window.panelBg
            border.color: window.dawn ? "#baffffff" : "#52ffffff"
            border.width: window.expandedLayout ? 0 : 1

            Rectangle {
                objectName: "primaryBlob"
                x: 410
                y: -90
                width: 460
                height: 300
                radius: 150
                color: window.primary
                opacity: window.dawn ? 0.07 : 0.10
            }

            Rectangle {
                objectName: "accentBlob"
                x: 930
                y: 650
                width: 400
                height: 280
                radius: 140
                color: window.accent
                opacity: window.dawn ? 0.04 : 0.06
            }

            TitleBar {
                id: titleBar
                objectName: "titleBar"
                x: 0
                y: 0
                width: appFrame.width
                lightMode: window.dawn
                loggedIn: window.loggedIn
                userName: window.userName
                vipNum: window.vipNum
                assetRoot: window.assetRoot
                frameRadius: appFrame.radius
                edition: globalData.platformEdition
                ink: window.ink
                ink2: window.ink2
                ink3: window.ink3
                ink4: window.ink4
                primary: window.primary
                // The result is ignored: where the platform cannot move windows nothing happens.
                onMoveRequested: window.startSystemMove()
                onMaximiseToggleRequested: window.toggleMaximised()
                onMinimiseRequested: window.showMinimized()
                onCloseRequested: window.close()
                onAccountChipClicked: function(anchor) { window.toggleAccountMenu(anchor, "title-account") }
                onRunLogRequested: {
                    window.accountMenu = false
                    window.logDialog = true
                }
            }

            NavigationRail {
                id: rail
                objectName: "rail"
                x: 0
                y: titleBar.height
                height: appFrame.height - titleBar.height - statusBar.height
                tabIndex: window.tabIndex
                lightMode: window.dawn
                loggedIn: window.loggedIn
                userName: window.userName
                assetRoot: window.assetRoot
                ink: window.ink
                ink3: window.ink3
                ink4: window.ink4
                primary: window.primary
                accent: window.accent
                onTabClicked: function(name, index) {
                    if (name === "vip")
                        window.openMembership()
                    else
                        window.selectTab(name, index)
                }
                onAvatarClicked: function(anchor) { window.toggleAccountMenu(anchor, "rail-avatar") }
            }

            Item {
                id: main
                objectName: "main"
                x: rail.width
                y: titleBar.height
                width: appFrame.width - rail.width
                height: rail.height
                clip: true

                Item {
                    id: pages
                    objectName: "pages"
                    anchors.fill: parent
                    anchors.leftMargin: 24
                    anchors.rightMargin: 24
                    anchors.topMargin: 20
                    anchors.bottomMargin: 24

                    Item {
                        id: homePage
                        objectName: "homePage"
                        anchors.fill: parent
                        visible: window.tab === "home"

                        HomePage {
                            id: homeContent
                            objectName: "homeContent"
                            anchors.fill: parent
                            commonGames: window.commonGames
                            commonGamesLoaded: window.commonGamesLoaded
                            catalogueBusy: gameListApi.busy
                            lastBoostedGame: window.lastBoostedGame
                            gameId: window.gameId
                            // The page finds its games in the window's table;
                            // the whole list is not handed over, since a list
                            // passed on between properties is converted record
                            // by record.
                            gamesById: window.gamesById
                            currentGame: window.currentGame
                            assetRoot: window.assetRoot
                            boosting: window.boosting
                            starting: singBoxManager.starting
                            displayedLatency: window.displayedLatency
                            uploadRateText: window.formatNetworkRate(singBoxManager.uploadBytesPerSecond)
                            downloadRateText: window.formatNetworkRate(singBoxManager.downloadBytesPerSecond)
                            server: window.server
                            line: window.line
                            mode: window.mode
                            dualNetwork: window.dualNetwork
                            dawn: window.dawn
                            ink: window.ink
                            ink2: window.ink2
                            ink3: window.ink3
                            ink4: window.ink4
                            primary: window.primary
                            accent: window.accent
                            neon: window.neon
                            onGameSelected: function(game) { window.chooseGame(game) }
                            onLibraryRequested: window.selectTab("games", 1)
                            onToggleBoostRequested: window.toggleBoost()
                            onCancelBoostStartRequested: window.cancelBoostStart()
                            onControlClicked: function(control) { window.activateHomeControl(control) }
                        }
                    }

                    Loader {
                        id: gamesPageLoader
                        objectName: "gamesPageLoader"
                        anchors.centerIn: parent
                        width: window.designPageWidth
                        height: window.designPageHeight
                        active: window.tab === "games"
                        visible: active
                        asynchronous: true
                        // Named by its file, the page's documents are read on
                        // the first visit, not at start.
                        Component.onCompleted: setSource("games/GameLibraryView.qml", window.libraryPageWiring())
                        // The controls show the search that the cards answer,
                        // or will answer once a reply under way is in.
                        onLoaded: {
                            const query = gameListApi.currentPageQuery()
                            item.showQuery(query.category, query.keyword)
                        }
                    }

                    Connections {
                        target: gamesPageLoader.item
                        function onGameSelected(game) {
                            window.chooseGame(game)
                        }
                        function onPageRequested(page, category, keyword) {
                            gameListApi.loadPage(page, category, keyword)
                        }
                    }

                    Loader {
                        id: vipPageLoader
                        objectName: "vipPageLoader"
                        anchors.centerIn: parent
                        width: window.designPageWidth
                        height: window.designPageHeight
                        active: window.tab === "vip"
                        visible: active
                        asynchronous: true
                        // Named by its file, like the library page.
                        Component.onCompleted: setSource("recharge/RechargeView.qml", window.membershipPageWiring())
                        onActiveChanged: {
                            if (!active)
                                return
                            window.vipLoaderStartedMs = Date.now()
                            window.appendAppLog("[PERF] 会员页 Loader 开始", false, false)
                        }
                        onStatusChanged: {
                            if (status !== Loader.Ready && status !== Loader.Error)
                                return
                            window.appendAppLog("[PERF] 会员页 Loader status=" + status + " elapsed="
                                                + (Date.now() - window.vipLoaderStartedMs) + "ms",
                                                status === Loader.Error, false)
                        }
                    }

                    Connections {
                        target: vipPageLoader.item
                        function onToastRequested(message, warning) {
                            window.toast(message, warning)
                        }
                        function onLoginRequested() {
                            window.openLogin()
                        }
                        function onTraceRequested(message) {
                            window.appendAppLog(message, false, false)
                        }
                    }

                    // Built on the first visit to the settings tab.
                    OnDemandItem {
                        id: settingsPageView
                        host: pages
                        needed: window.tab === "settings"
                        component: settingsPageComponent
                    }

                    Component {
                        id: settingsPageComponent

                        SettingsPage {
                            id: settingsPage
                            objectName: "settingsPage"
                            anchors.centerIn: parent
                            width: window.designPageWidth
                            height: window.designPageHeight
                            visible: window.tab === "settings"
                            lightMode: window.dawn
                            smartRoute: window.smartRoute
                            reconnect: window.reconnect
                            autoStart: window.autoStart
                            edition: globalData.platformEdition
                            autoStartDescription: globalData.autoStartDescription
                            assetRoot: window.assetRoot
                            ink: window.ink
                            ink2: window.ink2
                            ink3: window.ink3
                            ink4: window.ink4
                            primary: window.primary
                            neon: window.neon
                            onThemeChosen: function(lightTheme) { window.dawn = lightTheme }
                            onPreferenceToggled: function(key) { window.togglePreference(key) }
                        }
                    }
                }
            }

            StatusBar {
                id: statusBar
                objectName: "statusBar"
                x: 0
                y: appFrame.height - 30
                width: appFrame.width
                height: 30
                radius: appFrame.radius
                boosting: window.boosting
                gameName: WindowLogic.textOf(window.currentGame.name)
                server: window.server
                latency: window.displayedLatency
                lightMode: window.dawn
                ink3: window.ink3
                ink4: window.ink4
                neon: window.neon
            }

            MouseArea {
                id: accountPopupDismiss
                objectName: "accountPopupDismiss"
                z: 48
                anchors.fill: parent
                visible: window.accountMenu
                propagateComposedEvents: true
                onClicked: function(mouse) { window.accountMenuOutsideClick(mouse) }
            }

            // Built when the account menu first opens.
            OnDemandItem {
                id: accountPopupView
                host: appFrame
                needed: window.accountMenu
                component: accountPopupComponent
            }

            Component {
                id: accountPopupComponent

                AccountPopup {
                    id: accountPopup
                    objectName: "accountPopup"
                    z: 55
                    visible: window.accountMenu
                    readonly property point place: window.accountPopupPosition(
                        window.accountMenuAnchor, window.accountMenuSource,
                        window.accountMenuAnchor ? window.accountMenuAnchor.width : 0,
                        window.accountMenuAnchor ? window.accountMenuAnchor.height : 0,
                        appFrame.width, statusBar.y, width, height)
                    x: place.x
                    y: place.y
                    userName: window.userName
                    vipNum: window.vipNum
                    vipType: window.vipType
                    vipExpiryText: window.vipExpiryText
                    points: window.points
                    lightMode: window.dawn
                    ink: window.ink
                    ink2: window.ink2
                    ink3: window.ink3
                    accent: window.accent
                    edge: window.edge
                    onLogoutRequested: window.logout()
                }
            }

            // Home page layers: a click outside the open popup closes it and
            // goes on to what lies beneath; the hit layer lifts the control
            // row's clicks above every dismiss layer.
            MouseArea {
                id: popupDismiss
                objectName: "popupDismiss"
                anchors.fill: parent
                z: 39
                visible: window.serverMenu || window.modeMenu
                onClicked: function(mouse) {
                    window.serverMenu = false
                    window.modeMenu = false
                    ClickRelay.clickAt(popupDismiss, mouse.x, mouse.y, mouse.modifiers)
                }
            }

            ControlHitLayer {
                id: homeControlHitLayer
                objectName: "homeControlHitLayer"
                anchors.fill: parent
                z: 49
                visible: window.tab === "home" && !window.boosting && !window.nodeDialog && !window.loginDialog
                         && !window.logDialog
                server: homeContent.serverSelectorItem
                line: homeContent.lineSelectorItem
                mode: homeContent.modeSelectorItem
                dualNetwork: homeContent.dualNetworkControlItem
                onControlClicked: function(control) { window.activateHomeControl(control) }
            }

            // The home popups are built when they first open.
            OnDemandItem {
                id: serverPopupView
                host: appFrame
                needed: window.serverMenu
                component: serverPopupComponent
            }

            Component {
                id: serverPopupComponent

                ServerPopup {
                    id: serverPopup
                    objectName: "serverPopup"
                    z: 50
                    visible: window.serverMenu
                    servers: window.currentGame.servers
                    selectedServer: window.server
                    latency: window.disconnectedLatency
                    lightMode: window.dawn
                    edge: window.edge
                    ink: window.ink
                    ink3: window.ink3
                    primary: window.primary
                    onVisibleChanged: window.placeHomePopup(serverPopup, homeContent.serverSelectorItem, visible)
                    // Built by its first opening, shown from the start.
                    Component.onCompleted: window.placeHomePopup(serverPopup, homeContent.serverSelectorItem, visible)
                    onServerPicked: function(name) {
                        window.server = name
                        window.serverMenu = false
                        window.toast("已切换区服：" + name)
                    }
                }
            }

            OnDemandItem {
                id: modePopupView
                host: appFrame
                needed: window.modeMenu
                component: modePopupComponent
            }

            Component {
                id: modePopupComponent

                ModePopup {
                    id: modePopup
                    objectName: "modePopup"
                    z: 50
                    visible: window.modeMenu
                    selectedMode: window.mode
                    lightMode: window.dawn
                    edge: window.edge
                    ink: window.ink
                    ink3: window.ink3
                    primary: window.primary
                    onVisibleChanged: window.placeHomePopup(modePopup, homeContent.modeSelectorItem, visible)
                    Component.onCompleted: window.placeHomePopup(modePopup, homeContent.modeSelectorItem, visible)
                    onModePicked: function(name) {
                        window.mode = name
                        window.modeMenu = false
                        window.toast("加速模式：" + name)
                    }
                }
            }

            // The modal layer: the node picker, the run log and the sign-in
            // modal over the dimmed frame, one at a time.
            ModalMask {
                id: modalMask
                objectName: "modalMask"
                z: 70
                anchors.fill: parent
                radius: appFrame.radius
                lightMode: window.dawn
                nodeDialog: window.nodeDialog
                loginDialog: window.loginDialog
                logDialog: window.logDialog
                nodeCard: nodePickerView.item
                logCard: runLogView.item
                onNodeDialogDismissed: window.nodeDialog = false
                onLoginDialogDismissed: window.loginDialog = false
                onLogDialogDismissed: window.logDialog = false

                // The dialogs are built on their first opening.
                OnDemandItem {
                    id: nodePickerView
                    host: modalMask
                    needed: window.nodeDialog
                    component: nodePickerComponent
                }

                Component {
                    id: nodePickerComponent

                    NodePicker {
                        id: nodeModal
                        objectName: "nodeModal"
                        z: 1
                        visible: window.nodeDialog
                        nodes: window.nodes
                        selectedNode: window.selectedNode
                        routesLoading: window.routesLoading
                        routeError: window.routeError
                        loggedIn: window.loggedIn
                        nodeInfo: window
                        lightMode: window.dawn
                        ink: window.ink
                        ink2: window.ink2
                        ink3: window.ink3
                        ink4: window.ink4
                        primary: window.primary
                        accent: window.accent
                        onCloseRequested: window.nodeDialog = false
                        onRetryRequested: window.requestRoutes("node-dialog-retry")
                        onNodeChosen: node => window.chooseNode(node)
                        onFullNodeRefused: window.toast("该节点已满，请选择其他节点", true)
                    }
                }

                OnDemandItem {
                    id: runLogView
                    host: modalMask
                    needed: window.logDialog
                    component: runLogComponent
                }

                Component {
                    id: runLogComponent

                    RunLogModal {
                        id: logModal
                        objectName: "logModal"
                        z: 2
                        visible: window.logDialog
                        open: window.logDialog
                        entries: window.singBoxLogs
                        running: singBoxManager.running
                        lightMode: window.dawn
                        ink: window.ink
                        ink2: window.ink2
                        ink3: window.ink3
                        ink4: window.ink4
                        primary: window.primary
                        accent: window.accent
                        neon: window.neon
                        onCopyRequested: window.copySingBoxLogs()
                        onClearRequested: window.singBoxLogs = []
                        onCloseRequested: window.logDialog = false
                    }
                }

                OnDemandItem {
                    id: authModalView
                    host: modalMask
                    needed: window.loginDialog
                    component: authModalComponent
                }

                Component {
                    id: authModalComponent

                    AuthModal {
                        id: authModal
                        objectName: "authModal"
                        anchors.fill: parent
                        visible: window.loginDialog
                        api: passportApi
                        lightMode: window.dawn
                        ink: window.ink
                        ink2: window.ink2
                        ink3: window.ink3
                        ink4: window.ink4
                        primary: window.primary
                        accent: window.accent
                        onClosed: window.loginDialog = false
                        onToastRequested: (message, warning) => window.toast(message, warning)
                        onLoginSucceeded: {
                            window.loginDialog = false
                            window.toast("登录成功，欢迎回来，" + window.userName)
                        }
                        onRegistrationSucceeded: {
                            window.loginDialog = false
                            window.toast("注册成功，已自动登录并赠送 3 天 VIP 体验")
                        }
                        onPasswordReset: window.toast("密码修改成功，请使用新密码登录")
                    }
                }
            }

            ToastBubble {
                id: toastBubble
                objectName: "toastBubble"
                z: 90
                anchors.horizontalCenter: parent.horizontalCenter
                y: statusBar.y - 22 - height
                text: window.toastText
                warning: window.toastWarning
                lightMode: window.dawn
                ink: window.ink
                accent: window.accent
                neon: window.neon
                edge: window.edge
            }

            // The frame's border once more, above every layer; clicks pass through.
            Rectangle {
                objectName: "frameBorderOverlay"
                z: 101
                anchors.fill: parent
                radius: appFrame.radius
                color: "transparent"
                border.color: appFrame.border.color
                border.width: appFrame.border.width
            }
        }
    }
}
