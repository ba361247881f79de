import QtQuick
import QtQuick.Window
import QtTest
import Vessin
import "qrc:/qt/qml/Vessin/WindowLogic.js" as WindowLogic

// The home page in the real window over the real backend: the start
// button's preconditions and start sequence, the cancel area, the control
// row's hit layer in the normal and the maximised window, the popups and
// the hero's backdrops.
TestCase {
    id: testCase
    name: "HomePage"
    when: windowShown

    Component {
        id: mainComponent
        Main {}
    }

    Component {
        id: recordedComponent
        RecordedEngineMain {}
    }

    readonly property var testGame: ({
        id: "9001",
        name: "测试游戏",
        en: "TEST",
        hue: 160,
        vendor: "国服 · 测试",
        hot: true,
        country: "国服",
        package_name: "com.vessin.test.home",
        servers: ["国服"],
        ip_list: ["203.0.113.0/24", "198.51.100.10"]
    })
    readonly property var requestableNode: ({ id: "101-sh", web_url: "101-sh.node.vessin.invalid", name: "上海 01" })
    readonly property string nodeConfigText: JSON.stringify({
        outbounds: [{ type: "shadowsocks", tag: "proxy", server: "127.0.0.1", server_port: 18388,
                      method: "aes-128-gcm", password: "demo" }]
    })

    function initTestCase() {
        tryVerify(function() { return globalData.commonGamesLoaded && globalData.gamePageLoaded }, 10000)
        wait(200)
    }

    function cleanup() {
        singBoxManager.stop()
        tryVerify(function() { return !singBoxManager.running && !singBoxManager.starting }, 15000)
    }

    function signIn() {
        if (globalData.loggedIn)
            return
        passportApi.loginPassword(fakeService.demoPhone, fakeService.demoPassword, false)
        tryVerify(function() { return globalData.loggedIn }, 10000)
    }

    function signOut() {
        if (globalData.loggedIn)
            globalData.clearSessionData()
        tryVerify(function() { return !globalData.loggedIn })
    }

    function shownWindow(component) {
        var created = createTemporaryObject(component || mainComponent, testCase)
        verify(created, "window created")
        var window = created.window || created
        waitForRendering(window.contentItem)
        return created
    }

    function child(window, name) {
        var found = findChild(window.contentItem, name)
        verify(found, name)
        return found
    }

    // Lets whatever the window asked for on its own settle, then puts the
    // start button's inputs in place.
    function settle(window) {
        tryVerify(function() { return !window.routesLoading && !window.routeConfigLoading && !window.gameDetailLoading },
                  10000)
        wait(100)
    }

    function readyToStart(window, config) {
        settle(window)
        window.selectedGame = testGame
        window.gameId = testGame.id
        var node = JSON.parse(JSON.stringify(requestableNode))
        node.config = config === undefined ? nodeConfigText : config
        window.nodes = [node]
        window.selectedNode = node
        window.routeError = ""
    }

    function logTexts(window) {
        return window.singBoxLogs.map(function(entry) { return entry.text })
    }

    function hasLogLine(window, prefix) {
        return logTexts(window).some(function(text) { return text.indexOf(prefix) === 0 })
    }

    function clickCentre(window, item) {
        var centre = item.mapToItem(window.contentItem, item.width / 2, item.height / 2)
        mouseClick(window.contentItem, centre.x, centre.y, Qt.LeftButton)
    }

    // Start button

    function test_toggleBoostRefusals_data() {
        var noAddresses = JSON.parse(JSON.stringify(testGame))
        noAddresses.ip_list = []
        return [
            { tag: "signed out", signedIn: false, toast: "请先登录后再开始加速", loginDialog: true },
            { tag: "routes loading", set: { routesLoading: true, routeConfigLoading: true, gameDetailLoading: true },
              toast: "正在加载实时线路，请稍候" },
            { tag: "route configuration loading", set: { routeConfigLoading: true, gameDetailLoading: true },
              toast: "正在获取线路配置，请稍候" },
            { tag: "game detail loading", set: { gameDetailLoading: true }, toast: "正在获取游戏 IP 列表，请稍候" },
            { tag: "no addresses", game: noAddresses, nodes: [], toast: "当前游戏还没有可用 IP 列表",
              logLine: "[UI] 请求游戏详情 reason=start-without-ip-list" },
            { tag: "no routes", nodes: [], toast: "暂无实时线路，请稍候重试",
              logLine: "[UI] 请求实时线路 reason=start-without-routes" },
            { tag: "no configuration, requestable node", config: "", toast: "正在获取线路配置，请稍候",
              logLine: "[UI] 请求节点配置 reason=start-without-config" },
            { tag: "no configuration, no node address", config: "", node: { name: "无地址线路" },
              toast: "当前线路没有可用节点地址，请重新获取线路",
              logLine: "[UI] 当前线路缺少节点地址，无法获取线路配置", logError: true }
        ]
    }

    function test_toggleBoostRefusals(data) {
        if (data.signedIn === false)
            signOut()
        else
            signIn()
        var window = shownWindow()
        readyToStart(window, data.config)
        if (data.game)
            window.selectedGame = data.game
        if (data.nodes)
            window.nodes = data.nodes
        if (data.node)
            window.selectedNode = data.node
        for (var name in data.set || {})
            window[name] = data.set[name]
        var logCount = window.singBoxLogs.length

        window.toggleBoost()

        compare(window.toastText, data.toast)
        compare(window.toastWarning, true)
        compare(window.loginDialog, data.loginDialog === true)
        compare(singBoxManager.starting, false)
        compare(window.pendingBoostGame.id, "")
        var newLines = window.singBoxLogs.slice(logCount)
        if (data.logLine) {
            var line = newLines.filter(function(entry) { return entry.text.indexOf(data.logLine) === 0 })
            compare(line.length, 1, JSON.stringify(newLines))
            compare(line[0].error, data.logError === true)
        }
        compare(newLines.filter(function(entry) { return entry.text.indexOf("[GameIP] 执行Route") === 0 }).length, 0)
    }

    // The real engine manager refuses a configuration it cannot read: its
    // message is the toast, and the engine is never started.
    function test_toggleBoostFailedPreparation() {
        signIn()
        var window = shownWindow()
        readyToStart(window, "{ not json")
        window.toggleBoost()
        verify(singBoxManager.lastError.length > 0)
        compare(window.toastText, singBoxManager.lastError)
        compare(window.toastWarning, true)
        compare(singBoxManager.starting, false)
        compare(window.pendingBoostGame.id, "")
        compare(child(window, "startLabel").text, "一键加速")
        verify(hasLogLine(window, "[GameIP] 执行Route package=com.vessin.test.home count=2"))
    }

    function test_toggleBoostStartSequence_data() {
        return [
            { tag: "started", prepare: true, start: true,
              calls: ["setRouteIpList", "prepareRuntimeConfig", "start"] },
            { tag: "preparation refused", prepare: false, start: true, failure: "配置无效",
              calls: ["setRouteIpList", "prepareRuntimeConfig"], toast: "配置无效" },
            { tag: "start refused", prepare: true, start: false, failure: "引擎已在运行",
              calls: ["setRouteIpList", "prepareRuntimeConfig", "start"], toast: "引擎已在运行" },
            { tag: "refused without a message", prepare: false, start: true, failure: "",
              calls: ["setRouteIpList", "prepareRuntimeConfig"], toast: "线路配置准备失败" }
        ]
    }

    // The exact order of the calls, on a recording engine manager.
    function test_toggleBoostStartSequence(data) {
        signIn()
        var recorded = shownWindow(recordedComponent)
        var window = recorded.window
        var engine = recorded.engine
        readyToStart(window)
        engine.prepareResult = data.prepare
        engine.startResult = data.start
        engine.failureMessage = data.failure || ""
        engine.clearCalls()

        window.toggleBoost()

        compare(engine.callNames(), data.calls)
        compare(engine.calls[0].args[0], testGame.ip_list)
        compare(engine.calls[1].args[0], nodeConfigText)
        var routeLine = logTexts(window).filter(function(text) { return text.indexOf("[GameIP] 执行Route") === 0 })
        compare(routeLine, ["[GameIP] 执行Route package=com.vessin.test.home count=2 ips=203.0.113.0/24, 198.51.100.10"])
        if (data.toast === undefined) {
            compare(window.pendingBoostGame.id, testGame.id)
            compare(child(window, "startLabel").text, "正在启动…")
            verify(child(window, "cancelBoostStartArea").visible)
            compare(child(window, "startButton").opacity, 0.72)
        } else {
            compare(window.pendingBoostGame.id, "")
            compare(window.toastText, data.toast)
            compare(window.toastWarning, true)
        }
    }

    function test_toggleBoostStops_data() {
        return [
            { tag: "boosting", boosting: true, running: false },
            { tag: "engine running before the start event", boosting: false, running: true }
        ]
    }

    // While boosting or running only the engine is stopped: nothing else is
    // looked at, even while everything is still loading.
    function test_toggleBoostStops(data) {
        signIn()
        var recorded = shownWindow(recordedComponent)
        var window = recorded.window
        settle(window)
        window.routesLoading = true
        window.gameDetailLoading = true
        window.boosting = data.boosting
        recorded.engine.running = data.running
        window.toastText = ""
        recorded.engine.clearCalls()
        window.toggleBoost()
        compare(recorded.engine.callNames(), ["stop"])
        compare(window.toastText, "")
    }

    function test_cancelBoostStart() {
        signIn()
        var recorded = shownWindow(recordedComponent)
        var window = recorded.window
        readyToStart(window)
        window.toggleBoost()
        verify(recorded.engine.starting)
        recorded.engine.clearCalls()

        // The click lands on the cancel area over the start button, not on the button.
        clickCentre(window, child(window, "startButton"))

        compare(recorded.engine.callNames(), ["stop"])
        compare(recorded.engine.starting, false)
        compare(window.pendingBoostGame.id, "")
        compare(window.toastText, "正在取消加速启动…")
        compare(window.toastWarning, false)
        verify(!child(window, "cancelBoostStartArea").visible)
        compare(child(window, "startLabel").text, "一键加速")
    }

    // Control row and hit layer

    function test_controlClicks_data() {
        var rows = []
        var controls = [
            { control: "serverSelector", check: function(w) { return w.serverMenu && !w.modeMenu } },
            { control: "lineSelector", check: function(w) { return w.nodeDialog && !w.serverMenu } },
            { control: "modeSelector", check: function(w) { return w.modeMenu && !w.serverMenu } },
            { control: "dualNetworkControl",
              check: function(w) { return w.dualNetwork && w.toastText === "双网防丢包已开启 · 双链路聚合抗丢包" } }
        ]
        ;[false, true].forEach(function(maximised) {
            controls.forEach(function(entry) {
                rows.push({ tag: entry.control + (maximised ? " maximised" : " normal"), control: entry.control,
                            check: entry.check, maximised: maximised })
            })
        })
        return rows
    }

    function test_controlClicks(data) {
        signIn()
        var window = shownWindow()
        settle(window)
        if (data.maximised) {
            window.showMaximized()
            tryVerify(function() { return window.expandedLayout && window.height > 836 }, 5000)
            waitForRendering(window.contentItem)
        }
        var control = child(window, data.control)
        var layer = child(window, "homeControlHitLayer")
        verify(layer.visible)
        // Each area covers its control exactly, in the frame's coordinates.
        var areaName = { serverSelector: "serverArea", lineSelector: "lineArea", modeSelector: "modeArea",
                         dualNetworkControl: "dualNetworkArea" }[data.control]
        var area = findChild(layer, areaName)
        var controlRect = control.mapToItem(layer, 0, 0, control.width, control.height)
        compare(Qt.rect(area.x, area.y, area.width, area.height), controlRect)

        clickCentre(window, control)
        verify(data.check(window), data.tag)
        if (data.maximised) {
            window.showNormal()
            tryVerify(function() { return !window.expandedLayout && window.height === 836 }, 5000)
        }
    }

    // In the normal layout the areas lie where the design puts them; a
    // maximised window on a screen taller in proportion than the design
    // moves the card and the areas down.
    function test_hitLayerFollowsTheLayout() {
        var window = shownWindow()
        var layer = child(window, "homeControlHitLayer")
        var server = findChild(layer, "serverArea")
        var dual = findChild(layer, "dualNetworkArea")
        compare(Qt.point(server.x, server.y), Qt.point(528, 705))
        compare(findChild(layer, "lineArea").x, 719)
        compare(findChild(layer, "modeArea").x, 932)
        compare(Qt.point(dual.x, dual.y), Qt.point(1119, 713.5))
        compare(dual.width, child(window, "dualNetworkLabel").implicitWidth + 46)

        var tall = Array.prototype.filter.call(Qt.application.screens, function(screen) { return screen.height > screen.width })[0]
        verify(tall, "the runner's tall screen")
        window.screen = tall
        window.showMaximized()
        var frame = child(window, "appFrame")
        tryVerify(function() { return window.expandedLayout && frame.height > 900 }, 5000)
        tryCompare(server, "y", 705 + frame.height - 836)
        var selector = child(window, "serverSelector")
        compare(Qt.rect(server.x, server.y, server.width, server.height),
                selector.mapToItem(layer, 0, 0, selector.width, selector.height))
        verify(harness.saveScreenshot(window.contentItem, "home-maximised-tall"))
        clickCentre(window, selector)
        compare(window.serverMenu, true)

        window.showNormal()
        tryCompare(server, "y", 705, 5000)
        compare(server.x, 528)
    }

    function test_lineSelectorSignedOut() {
        signOut()
        var window = shownWindow()
        fakeService.clearRequests()
        clickCentre(window, child(window, "lineSelector"))
        compare(window.loginDialog, true)
        compare(window.nodeDialog, false)
        compare(window.toastText, "请先登录后加载线路")
        compare(window.toastWarning, true)
        verify(!hasLogLine(window, "[UI] 请求实时线路 reason=line-selector"))
    }

    function test_lineSelectorRequestsRoutesOnce_data() {
        return [
            { tag: "no routes", nodes: [], loading: false, requests: 1 },
            { tag: "request under way", nodes: [], loading: true, requests: 0 },
            { tag: "routes listed", nodes: [{ id: "a", name: "A" }], loading: false, requests: 0 }
        ]
    }

    function test_lineSelectorRequestsRoutesOnce(data) {
        signIn()
        var window = shownWindow()
        settle(window)
        window.selectedGame = testGame
        window.gameId = testGame.id
        window.nodes = data.nodes
        window.routesLoading = data.loading
        var before = logTexts(window).filter(function(t) { return t.indexOf("reason=line-selector") >= 0 }).length
        clickCentre(window, child(window, "lineSelector"))
        compare(window.nodeDialog, true)
        var after = logTexts(window).filter(function(t) { return t.indexOf("reason=line-selector") >= 0 }).length
        compare(after - before, data.requests)
    }

    function test_dualNetworkToggles() {
        var window = shownWindow()
        var knob = findChild(child(window, "dualNetworkControl"), "dualNetworkKnob")
        compare(knob.x, 2)
        clickCentre(window, child(window, "dualNetworkControl"))
        compare(window.dualNetwork, true)
        compare(window.toastText, "双网防丢包已开启 · 双链路聚合抗丢包")
        compare(window.toastWarning, false)
        tryCompare(knob, "x", 20)
        clickCentre(window, child(window, "dualNetworkControl"))
        compare(window.dualNetwork, false)
        compare(window.toastText, "双网防丢包已关闭")
        compare(window.toastWarning, false)
        tryCompare(knob, "x", 2)
    }

    function test_rightClickDoesNothing() {
        var window = shownWindow()
        var control = child(window, "serverSelector")
        var centre = control.mapToItem(window.contentItem, control.width / 2, control.height / 2)
        mouseClick(window.contentItem, centre.x, centre.y, Qt.RightButton)
        compare(window.serverMenu, false)
    }

    function test_hitLayerHiddenWhileBoostingOrModal_data() {
        return [
            { tag: "boosting", set: { boosting: true } },
            { tag: "node picker", set: { nodeDialog: true } },
            { tag: "sign-in", set: { loginDialog: true } },
            { tag: "run log", set: { logDialog: true } },
            { tag: "other page", set: { tab: "settings" } }
        ]
    }

    function test_hitLayerHiddenWhileBoostingOrModal(data) {
        var window = shownWindow()
        for (var name in data.set)
            window[name] = data.set[name]
        compare(child(window, "homeControlHitLayer").visible, false)
        if (data.set.boosting) {
            // The card's own areas are gone as well, and the row is dimmed.
            compare(child(window, "ctrlHitLayer").visible, false)
            compare(child(window, "serverSelector").opacity, 0.55)
            compare(child(window, "dualNetworkControl").opacity, 0.55)
            clickCentre(window, child(window, "serverSelector"))
            compare(window.serverMenu, false)
        }
    }

    // Popups

    // A click on a home control closes the open popup and acts in the same
    // click; a click elsewhere closes it and reaches what lies beneath.
    function test_clickWithAPopupOpen_data() {
        return [
            { tag: "server open, mode clicked", open: "serverMenu", target: "modeSelector",
              expect: { serverMenu: false, modeMenu: true } },
            { tag: "mode open, server clicked", open: "modeMenu", target: "serverSelector",
              expect: { serverMenu: true, modeMenu: false } },
            { tag: "server open, server clicked", open: "serverMenu", target: "serverSelector",
              expect: { serverMenu: false, modeMenu: false } },
            { tag: "server open, line clicked", open: "serverMenu", target: "lineSelector",
              expect: { serverMenu: false, nodeDialog: true } },
            { tag: "mode open, switch clicked", open: "modeMenu", target: "dualNetworkControl",
              expect: { modeMenu: false, dualNetwork: true } },
            { tag: "account open, mode clicked", open: "accountMenu", target: "modeSelector",
              expect: { accountMenu: false, modeMenu: true } },
            { tag: "server open, start clicked", open: "serverMenu", target: "startButton",
              expect: { serverMenu: false, toastText: "当前游戏还没有可用 IP 列表" } }
        ]
    }

    function test_clickWithAPopupOpen(data) {
        signIn()
        var window = shownWindow()
        settle(window)
        var noAddresses = JSON.parse(JSON.stringify(testGame))
        noAddresses.ip_list = []
        window.selectedGame = noAddresses
        window[data.open] = true
        waitForRendering(window.contentItem)
        clickCentre(window, child(window, data.target))
        for (var name in data.expect)
            compare(window[name], data.expect[name], name)
    }

    function test_popupPlacementAndPicks() {
        var window = shownWindow()
        window.selectedGame = testGame
        window.server = "国服"
        clickCentre(window, child(window, "serverSelector"))
        var serverPopup = child(window, "serverPopup")
        verify(serverPopup.visible)
        compare(Qt.point(serverPopup.x, serverPopup.y), Qt.point(528, 487))
        var rows = findChild(serverPopup, "serverRow")
        compare(rows.color, Qt.color("#2050aaff"))
        window.disconnectedLatency = 68
        compare(findChild(serverPopup, "serverLatency").text, (68 - 8 + (2 * 7) % 40) + " ms")
        clickCentre(window, rows)
        compare(window.serverMenu, false)
        compare(window.server, "国服")
        compare(window.toastText, "已切换区服：国服")
        compare(window.toastWarning, false)

        clickCentre(window, child(window, "modeSelector"))
        var modePopup = child(window, "modePopup")
        compare(Qt.point(modePopup.x, modePopup.y), Qt.point(932, 585))
        var modeRow = null
        for (var i = 0; i < modePopup.children[0].children.length; ++i) {
            var candidate = modePopup.children[0].children[i]
            if (candidate.objectName === "modeRow" && candidate.modelData.n === "极速电竞")
                modeRow = candidate
        }
        verify(modeRow)
        clickCentre(window, modeRow)
        compare(window.mode, "极速电竞")
        compare(window.modeMenu, false)
        compare(window.toastText, "加速模式：极速电竞")
    }

    function test_popupDismissPassesTheClickOn() {
        var window = shownWindow()
        window.serverMenu = true
        waitForRendering(window.contentItem)
        // A click on the hero's empty middle closes the popup, nothing else.
        var hero = child(window, "hero")
        var point = hero.mapToItem(window.contentItem, hero.width / 2, 300)
        mouseClick(window.contentItem, point.x, point.y)
        compare(window.serverMenu, false)
        compare(window.modeMenu, false)
    }

    function test_serverLatencyFigures_data() {
        return [
            { tag: "4 units", latency: 68, name: "默认区服", expected: 88 },
            { tag: "6 units", latency: 68, name: "艾欧尼亚服务", expected: 62 },
            { tag: "40 units", latency: 68, name: "x".repeat(40), expected: 60 },
            { tag: "floor", latency: 1, name: "x".repeat(40), expected: 1 }
        ]
    }

    function test_serverLatencyFigures(data) {
        var window = shownWindow()
        window.disconnectedLatency = data.latency
        window.serverMenu = true
        compare(child(window, "serverPopup").latencyOf(data.name), data.expected)
    }

    // Hero

    function heroSlots(window) {
        var backgrounds = child(window, "heroBackgrounds")
        var slots = []
        for (var i = 0; i < backgrounds.children.length; ++i) {
            if (String(backgrounds.children[i].objectName).indexOf("heroBackground-") === 0)
                slots.push(backgrounds.children[i])
        }
        return slots
    }

    function heroPicture(window, id) {
        return findChild(child(window, "heroBackgrounds"), "heroBackground-" + id)
    }

    function test_heroOpacities() {
        var window = shownWindow()
        verify(window.allKnownGames.length >= 2)
        var first = String(window.allKnownGames[0].id)
        var second = String(window.allKnownGames[1].id)
        window.gameId = "no-such-game"
        tryVerify(function() { return heroSlots(window).every(function(slot) { return slot.opacity === 0 }) })

        window.gameId = first
        var firstPicture = heroPicture(window, first)
        verify(firstPicture)
        verify(firstPicture.opacity < 0.45, "the fade animates")
        tryCompare(firstPicture, "opacity", 0.45)

        // A second switch within the fade starts from where the first stands.
        window.gameId = second
        var secondPicture = heroPicture(window, second)
        verify(secondPicture && secondPicture !== firstPicture)
        wait(40)
        window.gameId = first
        compare(heroPicture(window, first), firstPicture, "the first game keeps its backdrop")
        verify(firstPicture.opacity > 0 && firstPicture.opacity <= 0.45)
        tryCompare(secondPicture, "opacity", 0)
        tryCompare(firstPicture, "opacity", 0.45)

        window.dawn = true
        tryCompare(firstPicture, "opacity", 0.72)
        window.gameId = second
        compare(heroPicture(window, second), secondPicture)
        tryCompare(secondPicture, "opacity", 0.72)
        tryCompare(firstPicture, "opacity", 0)
    }

    // However many games the catalogue holds, the hero keeps three backdrops:
    // the one on show, the one fading out and the one before; coming back to
    // one of them shows its decoded picture at once, while a fourth game takes
    // the slot shown longest ago and never shows that game's picture.
    function test_heroKeepsThreeBackdrops() {
        var window = shownWindow()
        var games = window.allKnownGames
        verify(games.length >= 5)
        var ids = games.map(function(game) { return String(game.id) })
        compare(heroSlots(window).length, 3)
        for (var i = 0; i < 3; ++i) {
            window.gameId = ids[i]
            tryCompare(heroPicture(window, ids[i]), "status", Image.Ready, 10000)
            tryCompare(heroPicture(window, ids[i]), "opacity", 0.45)
        }
        compare(heroSlots(window).map(function(slot) { return slot.objectName }).sort(),
                ids.slice(0, 3).map(function(id) { return "heroBackground-" + id }).sort())

        // Back to the first: its picture is on show at once, nothing reloads.
        var firstPicture = heroPicture(window, ids[0])
        window.gameId = ids[0]
        compare(heroPicture(window, ids[0]), firstPicture)
        verify(firstPicture.showing)
        compare(firstPicture.status, Image.Ready)
        tryCompare(firstPicture, "opacity", 0.45)

        // A fourth game takes the slot of the second, shown longest ago.
        var secondSlot = heroPicture(window, ids[1])
        window.gameId = ids[3]
        compare(heroPicture(window, ids[3]), secondSlot)
        verify(!heroPicture(window, ids[1]))
        compare(String(secondSlot.source), window.gameBackground(games[3]))
        verify(!findChild(secondSlot, "previousPicture").visible, "the second game's picture is not drawn")
        tryCompare(secondSlot, "status", Image.Ready, 10000)
        tryCompare(secondSlot, "opacity", 0.45)
        compare(heroSlots(window).length, 3)
        tryCompare(heroPicture(window, ids[2]), "opacity", 0)
        tryCompare(firstPicture, "opacity", 0)
    }

    // A catalogue of hundreds of games still makes three backdrops, and a
    // game that arrives with a later page is shown once it is known.
    function test_heroWithAManyGamePage() {
        var window = shownWindow()
        var many = []
        for (var i = 0; i < 400; ++i)
            many.push({ id: "many-" + i, name: "游戏 " + i, backgroundSource: "qrc:/assets/bgs/lol.jpg" })
        window.gameId = "many-250"
        compare(heroPicture(window, "many-250"), null)
        var home = child(window, "homeContent")
        home.gamesById = WindowLogic.gamesById(many)
        compare(heroSlots(window).length, 3)
        var shown = heroPicture(window, "many-250")
        verify(shown)
        tryCompare(shown, "opacity", 0.45)
        compare(String(shown.source), "qrc:/assets/bgs/lol.jpg")
    }

    // Before any game is known the card shows the empty game, and the start
    // button asks for its addresses.
    function test_cardWithTheEmptyGame() {
        signIn()
        var window = shownWindow()
        settle(window)
        window.selectedGame = window.pendingBoostGame
        compare(child(window, "gameTile").label, "GAME")
        compare(child(window, "gameName").text, "暂无游戏")
        compare(child(window, "gameVendor").text, "等待游戏列表")
        verify(!child(window, "hotBadge").visible)
        window.toggleBoost()
        compare(window.toastText, "当前游戏还没有可用 IP 列表")
        compare(window.toastWarning, true)
    }

    function test_cardShowsTheCurrentGame() {
        var window = shownWindow()
        compare(child(window, "gameName").text, window.currentGame.name)
        window.selectedGame = testGame
        compare(child(window, "gameName").text, "测试游戏")
        compare(child(window, "gameVendor").text, "国服 · 测试")
        verify(child(window, "hotBadge").visible)
        window.selectedGame = Object.assign({}, testGame, { hot: false })
        verify(!child(window, "hotBadge").visible)
        compare(findChild(child(window, "latencyTile"), "label").text, "未连接延时")
        compare(findChild(child(window, "uploadTile"), "value").text.indexOf("↑ "), 0)
        window.boosting = true
        compare(findChild(child(window, "latencyTile"), "label").text, "连接延时")
        compare(child(window, "startLabel").text, "停止")
        compare(child(window, "commonGameList").enabled, false)
        compare(child(window, "commonGameList").opacity, 0.68)
    }

    // Screenshots: idle, starting and accelerating, in both themes, with a
    // game that carries built-in pictures.
    function test_screenshots() {
        signIn()
        verify(fakeService.updateGame("com.vessin.demo.starvoyage",
                                      { large_image: "qrc:/assets/bgs/ys.jpg", icon: "qrc:/assets/icons/ys.jpg" }))
        gameListApi.loadCommon()
        tryVerify(function() { return String(globalData.commonGames[0].backgroundSource).indexOf("ys.jpg") > 0 }, 10000)
        var recorded = shownWindow(recordedComponent)
        var window = recorded.window
        readyToStart(window)
        window.line = "上海 01"
        window.gameId = String(window.allKnownGames[0].id)
        window.selectedGame = window.allKnownGames[0]
        tryCompare(findChild(child(window, "heroBackgrounds"), "heroBackground-" + window.gameId), "status", Image.Ready)
        wait(300)
        verify(harness.saveThemeScreenshots(window.contentItem, "home-idle", window, "dawn"))
        recorded.engine.starting = true
        verify(harness.saveThemeScreenshots(window.contentItem, "home-starting", window, "dawn"))
        recorded.engine.starting = false
        recorded.engine.running = true
        window.boosting = true
        verify(harness.saveThemeScreenshots(window.contentItem, "home-accelerating", window, "dawn"))
        window.boosting = false
        window.serverMenu = true
        verify(harness.saveThemeScreenshots(window.contentItem, "home-server-popup", window, "dawn"))
    }

    // The real backend, the fake service and the engine stand-in in this
    // runner's own network namespace: the start button starts the engine and
    // the game's routes appear on its TUN device; the button stops it again.
    function test_startButtonStartsTheEngine() {
        if (!harness.privateNetwork())
            skip("no network namespace of our own (not root or no unshare)")
        signIn()
        var window = shownWindow()
        var game = globalData.commonGames.filter(function(entry) {
            return entry.package_name === "com.vessin.demo.starvoyage"
        })[0]
        verify(game)
        window.chooseGame(game)
        tryVerify(function() {
            return window.gameIpList(window.currentGame).length > 0 && window.selectedRouteConfig() !== ""
                && !window.routesLoading && !window.routeConfigLoading && !window.gameDetailLoading
        }, 15000)
        compare(window.gameIpList(window.currentGame), ["203.0.113.0/24", "198.51.100.10"])

        clickCentre(window, child(window, "startButton"))
        verify(singBoxManager.starting || singBoxManager.running)
        compare(String(window.pendingBoostGame.id), String(game.id))
        tryVerify(function() { return singBoxManager.running }, 20000)
        // A bare address stands for its /16 network.
        var routes = harness.routeTable()
        verify(routes.some(function(line) { return /^203\.0\.113\.0\/24 via \S+ dev Microsoft-Wi-Fi/.test(line) }),
               routes.join("\n"))
        verify(routes.some(function(line) { return /^198\.51\.0\.0\/16 via \S+ dev Microsoft-Wi-Fi/.test(line) }),
               routes.join("\n"))

        clickCentre(window, child(window, "startButton"))
        tryVerify(function() { return !singBoxManager.running }, 15000)
        tryVerify(function() {
            return !harness.routeTable().some(function(line) { return line.indexOf("Microsoft-Wi-Fi") >= 0 })
        }, 10000)
    }
}
