import QtQuick
import QtTest
import Vessin

// The window's route and node controller over the real acceleration client,
// signed in to the fake service with the demo account.
TestCase {
    id: testCase
    name: "Routes"
    when: windowShown

    readonly property string nodeListPath: "/api/user/points/node-lists"
    readonly property string nodeConfigPath: "/api/user/node/config"

    Component {
        id: mainComponent
        Main {}
    }

    function initTestCase() {
        tryVerify(function() { return globalData.commonGamesLoaded && globalData.gamePageLoaded }, 10000)
        signIn()
    }

    function signIn() {
        passportApi.loginPassword(fakeService.demoPhone, fakeService.demoPassword, false)
        tryCompare(globalData, "loggedIn", true, 10000)
    }

    // A reply to an earlier test's request would change the lists mid-test.
    function init() {
        tryCompare(gameListApi, "busy", false, 10000)
        tryCompare(acceleratorApi, "busy", false, 10000)
    }

    function cleanup() {
        fakeService.clearFaults()
        // Nothing held back may reach a later test.
        fakeService.answerDelayedNow()
        singBoxManager.stop()
        tryCompare(singBoxManager, "running", false, 10000)
    }

    function createWindow() {
        var window = createTemporaryObject(mainComponent, testCase)
        verify(window)
        return window
    }

    function logged(window, prefix) {
        return window.singBoxLogs.filter(function(entry) { return entry.text.indexOf(prefix) === 0 })
    }

    function knownGame(window, index) {
        var game = window.allKnownGames[index]
        verify(game, "game " + index)
        return game
    }

    function route(id, full, extra) {
        var map = { id: id, name: "线路 " + id, web_url: id + ".node.vessin.invalid", full: full,
                    source_group: "shared_list", note: "测试" }
        for (var key in extra)
            map[key] = extra[key]
        return map
    }

    // The window with the given game current and its route request answered.
    function windowWithRoutes(gameIndex) {
        var window = createWindow()
        window.chooseGame(knownGame(window, gameIndex))
        tryCompare(window, "routesLoading", false, 10000)
        tryCompare(window, "routeConfigLoading", false, 10000)
        return window
    }

    function test_routesAndConfigurationArrive() {
        var window = createWindow()
        var game = knownGame(window, 0)
        fakeService.clearRequests()
        window.chooseGame(game)
        compare(window.routesLoading, true)
        tryCompare(window, "routesLoading", false, 10000)
        var requests = fakeService.requestsTo(nodeListPath)
        compare(requests.length, 1)
        compare(requests[0].signatureValid, true)
        compare(requests[0].body.package_name, game.package_name)
        compare(window.nodes.length, 3)
        compare(window.routeError, "")
        // No saved key and nothing selected: the first node that is not full.
        compare(window.selectedNode.id, game.id + "-sh")
        compare(window.line, "上海 01")
        tryCompare(window, "routeConfigLoading", false, 10000)
        compare(fakeService.requestsTo(nodeConfigPath).length, 1)
        compare(fakeService.requestsTo(nodeConfigPath)[0].body.web_url, game.id + "-sh.node.vessin.invalid")
        var config = JSON.parse(window.selectedRouteConfig())
        compare(config.outbounds[0].type, "shadowsocks")
        compare(window.nodes[0].config.outbounds[0].type, "shadowsocks")
        verify(logged(window, "[UI] 请求实时线路 reason=game-changed gameId=" + game.id).length === 1)
        verify(logged(window, "[UI] 请求节点配置 reason=route-list-default nodeId=" + game.id + "-sh").length === 1)
        verify(logged(window, "[UI] 实时线路已更新 count=3 gameId=" + game.id).length === 1)
        verify(logged(window, "[UI] 节点配置已更新 gameId=" + game.id + " nodeId=" + game.id + "-sh").length === 1)
        verify(harness.saveScreenshot(window.contentItem, "routes-loaded"))
    }

    function test_nodeChoice_data() {
        return [
            { tag: "saved key full", routes: [route("a", false), route("b", true), route("c", false)],
              saved: "b", current: "", expected: "a", line: "线路 a", restored: false },
            { tag: "saved key free", routes: [route("a", false), route("b", false)],
              saved: "b", current: "", expected: "b", line: "线路 b", restored: true },
            { tag: "current key wins over the saved one", routes: [route("a", false), route("b", false), route("c", false)],
              saved: "c", current: "b", expected: "b", line: "线路 b", restored: false },
            { tag: "current node missing: first free, not the saved one", routes: [route("a", true), route("b", false), route("c", false)],
              saved: "c", current: "gone", expected: "b", line: "线路 b", restored: false },
            { tag: "all full", routes: [route("a", true), route("b", true)],
              saved: "a", current: "", expected: undefined, line: "线路均已满", restored: false },
            { tag: "empty list", routes: [],
              saved: "a", current: "", expected: undefined, line: "暂无可用线路", restored: false }
        ]
    }

    function test_nodeChoice(data) {
        var window = createWindow()
        var game = knownGame(window, 1)
        verify(fakeService.setRoutes(game.package_name, data.routes))
        window.chooseGame(game)
        tryCompare(window, "routesLoading", false, 10000)
        globalData.saveGameRouteSelection(window.gameId, data.saved)
        window.selectedNode = data.current ? { id: data.current, name: "当前" } : {}
        fakeService.clearRequests()
        window.singBoxLogs = []
        window.requestRoutes("test")
        tryCompare(window, "routesLoading", false, 10000)
        compare(window.selectedNode.id, data.expected)
        compare(window.line, data.line)
        compare(window.routeError, data.routes.length === 0 ? "当前游戏暂无可用线路" : "")
        var updated = logged(window, "[UI] 实时线路已更新")
        compare(updated.length, 1)
        compare(updated[0].text, "[UI] 实时线路已更新 count=" + data.routes.length + " gameId=" + game.id
                + (data.restored ? " restoredRoute=" + data.saved : ""))
        var skipped = logged(window, "[UI] 当前游戏暂无可用线路，跳过节点配置请求")
        compare(skipped.length, data.routes.length === 0 ? 1 : 0)
        if (skipped.length > 0)
            compare(skipped[0].error, true)
        if (data.expected === undefined) {
            wait(100)
            compare(fakeService.requestsTo(nodeConfigPath).length, 0)
        }
    }

    function test_routeReplyForAnotherGameIsIgnored() {
        var window = createWindow()
        var first = knownGame(window, 2)
        var second = knownGame(window, 3)
        fakeService.delayAnswers(nodeListPath, 600)
        window.chooseGame(first)
        window.chooseGame(second)
        tryVerify(function() { return logged(window, "[UI] 忽略过期线路回调").length === 1 }, 10000)
        compare(logged(window, "[UI] 忽略过期线路回调")[0].text,
                "[UI] 忽略过期线路回调 gameId=" + first.id + " current=" + second.id)
        tryCompare(window, "routesLoading", false, 10000)
        compare(window.selectedNode.id, second.id + "-sh")
    }

    function outbound(tag) {
        return { outbounds: [{ type: "direct", tag: tag }] }
    }

    function test_configurationForAnotherNode_data() {
        return [
            { tag: "another node", gameIndex: 4, routes: null },
            // The reply names the other node by its request key, its id;
            // the selection's node_id is no claim on it.
            { tag: "another node whose id is the selection's node_id", gameIndex: 7,
              routes: [route("a", false, { node_id: "b", node_config: outbound("a") }),
                       route("b", false, { node_config: outbound("b") })] }
        ]
    }

    function test_configurationForAnotherNode(data) {
        var window = createWindow()
        var game = knownGame(window, data.gameIndex)
        if (data.routes)
            verify(fakeService.setRoutes(game.package_name, data.routes))
        window.chooseGame(game)
        tryCompare(window, "routesLoading", false, 10000)
        tryCompare(window, "routeConfigLoading", false, 10000)
        var selected = window.selectedNode
        var selectedConfig = window.selectedRouteConfig()
        verify(selectedConfig.length > 0)
        var other = window.nodes[1]
        verify(other.config === undefined)
        window.requestNodeConfig(other, "test")
        tryVerify(function() { return window.nodes[1].config !== undefined }, 10000)
        compare(window.selectedNode.id, selected.id)
        compare(window.line, selected.name)
        compare(window.selectedRouteConfig(), selectedConfig)
        compare(JSON.stringify(window.nodes[0].config), selectedConfig)
        // That reply was not for the selection, so the flag is left alone.
        compare(window.routeConfigLoading, true)
    }

    // A game the service does not know: its route request fails ("game not
    // found"). It carries its addresses, so nothing else is asked for it.
    readonly property var unknownGame: ({ id: "left-game", name: "已离开的游戏", package_name: "com.vessin.test.left",
                                          country: "国服", ip_list: ["192.0.2.250"] })

    function test_lateFailureOfAnEarlierRequest_data() {
        return [
            { tag: "route list of a game left", path: nodeListPath, accelerate: false },
            { tag: "route list of a game left, while accelerating", path: nodeListPath, accelerate: true },
            { tag: "node configuration of a game left", path: nodeConfigPath, accelerate: false }
        ]
    }

    function test_lateFailureOfAnEarlierRequest(data) {
        if (data.accelerate && !harness.privateNetwork())
            skip("the engine's routes need a network namespace of the test's own (run as root)")
        var window = createWindow()
        var failures = createTemporaryObject(spyComponent, testCase,
                                             { target: acceleratorApi, signalName: "requestFailed" })
        // The earlier request's answer, a failure, is held back until the test lets it go.
        fakeService.delayAnswers(data.path, 600000)
        var held = fakeService.requestsTo(data.path).length + 1
        if (data.path === nodeListPath) {
            window.chooseGame(unknownGame)
        } else {
            window.chooseGame(knownGame(window, 1))
            tryCompare(window, "routesLoading", false, 10000)
            window.requestNodeConfig({ id: "gone", name: "已下线", web_url: "gone.node.vessin.invalid" }, "test")
            held += 1
        }
        tryVerify(function() { return fakeService.requestsTo(data.path).length === held }, 10000)
        fakeService.clearFault(data.path)

        var current = knownGame(window, 3)
        window.chooseGame(current)
        tryCompare(window, "routesLoading", false, 10000)
        tryCompare(window, "routeConfigLoading", false, 10000)
        tryCompare(window, "gameDetailLoading", false, 10000)
        if (data.accelerate) {
            window.toggleBoost()
            tryCompare(window, "boosting", true, 20000)
        }
        compare(failures.count, 0)
        var nodes = window.nodes
        var selected = window.selectedNode
        compare(nodes.length, 3)
        verify(window.selectedRouteConfig().length > 0)
        window.toast("")
        window.singBoxLogs = []

        fakeService.answerDelayedNow()
        tryCompare(failures, "count", 1, 10000)
        compare(window.nodes, nodes)
        compare(window.selectedNode, selected)
        compare(window.line, selected.name)
        compare(window.routeError, "")
        compare(window.routesLoading, false)
        compare(window.routeConfigLoading, false)
        compare(window.toastText, "")
        compare(window.boosting, data.accelerate)
        if (data.path === nodeListPath) {
            compare(logged(window, "[UI] AcceleratorApi 失败").length, 0)
            compare(logged(window, "[UI] 忽略过期线路失败")[0].text,
                    "[UI] 忽略过期线路失败 op=accelerator_node_list message=game not found")
        } else {
            compare(logged(window, "[UI] 节点配置失败").length, 0)
            compare(logged(window, "[UI] 忽略过期节点配置失败")[0].text, "[UI] 忽略过期节点配置失败 message=node not found")
        }
        failures.target = null
    }

    function test_staleConfigurationIsDropped() {
        var window = windowWithRoutes(5)
        var firstGame = window.gameId
        var applied = logged(window, "[UI] 节点配置已更新 gameId=" + firstGame).length
        var replies = createTemporaryObject(spyComponent, testCase, { target: acceleratorApi, signalName: "nodeConfigLoaded" })
        fakeService.delayAnswers(nodeConfigPath, 600)
        window.requestNodeConfig(window.nodes[1], "test")
        compare(window.routeConfigLoading, true)
        window.chooseGame(knownGame(window, 6))
        // The game change ends the old request's hold on the flag.
        compare(window.routeConfigLoading, false)
        tryVerify(function() {
            for (var i = 0; i < replies.count; ++i) {
                if (replies.signalArguments[i][1] === firstGame)
                    return true
            }
            return false
        }, 10000)
        compare(logged(window, "[UI] 节点配置已更新 gameId=" + firstGame).length, applied)
        compare(window.gameId, String(knownGame(window, 6).id))
        // A spy destroyed with its target still set goes on counting the
        // replies of later tests and writes to a property it no longer has.
        replies.target = null
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function test_configurationWithDifferentIdAndNodeId() {
        var window = createWindow()
        var game = knownGame(window, 7)
        verify(fakeService.setRoutes(game.package_name, [route("route-1", false, { node_id: "node-1" })]))
        window.chooseGame(game)
        tryCompare(window, "routesLoading", false, 10000)
        tryCompare(window, "routeConfigLoading", false, 10000)
        verify(window.selectedNode.config !== undefined)
        verify(window.selectedRouteConfig().length > 0)
    }

    function test_selectedNodeWithConfigGetsNoRequest() {
        var window = createWindow()
        var game = knownGame(window, 8)
        verify(fakeService.setRoutes(game.package_name,
                                     [route("own", false, { config_json: '{"outbounds":[{"type":"direct"}]}' })]))
        fakeService.clearRequests()
        window.chooseGame(game)
        tryCompare(window, "routesLoading", false, 10000)
        wait(100)
        compare(fakeService.requestsTo(nodeConfigPath).length, 0)
        compare(window.selectedRouteConfig(), '{"outbounds":[{"type":"direct"}]}')
    }

    function test_failures() {
        var window = windowWithRoutes(9)
        fakeService.answerWithRawBody(nodeConfigPath, '{"code":0,"msg":"node busy"}')
        window.requestNodeConfig(window.selectedNode, "test")
        tryCompare(window, "routeConfigLoading", false, 10000)
        compare(window.toastText, "node busy")
        compare(window.toastWarning, true)
        compare(window.nodes.length, 3)
        compare(logged(window, "[UI] 节点配置失败 message=node busy")[0].error, true)

        window.toast("")
        fakeService.answerWithRawBody(nodeListPath, '{"code":0,"msg":"no nodes for you"}')
        window.requestRoutes("test")
        tryCompare(window, "routesLoading", false, 10000)
        compare(window.routeError, "no nodes for you")
        compare(window.nodes.length, 0)
        compare(window.selectedNode.id, undefined)
        compare(window.line, "线路加载失败")
        compare(window.toastText, "")
        var failure = logged(window, "[UI] AcceleratorApi 失败 op=accelerator_node_list message=no nodes for you")
        compare(failure.length, 1)
        compare(failure[0].error, true)
    }

    function test_chooseNode() {
        var window = windowWithRoutes(10)
        var full = window.nodes[2]
        compare(full.full, true)
        window.chooseNode(full)
        compare(window.toastText, "该节点已满，请选择其他节点")
        compare(window.toastWarning, true)
        verify(window.selectedNode.id !== full.id)

        fakeService.clearRequests()
        window.nodeDialog = true
        var second = window.nodes[1]
        window.chooseNode(second)
        compare(window.selectedNode.id, second.id)
        compare(window.line, second.name)
        compare(window.nodeDialog, false)
        compare(window.toastText, "已切换节点：" + second.name)
        compare(window.toastWarning, false)
        compare(globalData.savedGameRouteSelection(window.gameId), second.id)
        compare(window.routeConfigLoading, true)
        tryCompare(window, "routeConfigLoading", false, 10000)
        compare(fakeService.requestsTo(nodeConfigPath).length, 1)

        window.boosting = true
        window.chooseNode(window.nodes[0])
        compare(window.toastText, "请先停止当前加速，再切换节点")
        compare(window.toastWarning, true)
        compare(window.selectedNode.id, second.id)
        window.boosting = false
    }

    function test_nodeKinds_data() {
        return [
            { tag: "home_list", node: { source_group: "home_list" }, kind: "native", label: "原生住宅", type: "独享节点", detail: "原生住宅 · 可用线路", color: "neon", icon: "shield" },
            { tag: "isp inside a word", node: { name: "Crispy" }, kind: "isp", label: "运营商", type: "独享节点", detail: "运营商 · 可用线路", color: "#ffb14d", icon: "bolt" },
            { tag: "idc note", node: { note: "机房直连" }, kind: "idc", label: "IDC 专线", type: "独享节点", detail: "IDC 专线 · 机房直连", color: "#a879ff", icon: "link" },
            { tag: "shared upper case", node: { type: "SHARED", note: "电信" }, kind: "shared", label: "共享节点", type: "共享节点", detail: "电信", color: "primary", icon: "globe" },
            { tag: "native before idc", node: { source_group: "idc_list", type_name: "原生" }, kind: "native", label: "原生住宅", type: "独享节点", detail: "原生住宅 · 可用线路", color: "neon", icon: "shield" },
            { tag: "standard", node: { name: "上海 01" }, kind: "standard", label: "专线节点", type: "独享节点", detail: "专线节点 · 可用线路", color: "#49d8ff", icon: "globe" }
        ]
    }

    function test_nodeKinds(data) {
        var window = createWindow()
        compare(window.nodeKind(data.node), data.kind)
        compare(window.nodeKindLabel(data.node), data.label)
        compare(window.nodeTypeLabel(data.node), data.type)
        compare(window.nodeDetailLabel(data.node), data.detail)
        var color = data.color === "neon" ? window.neon : data.color === "primary" ? window.primary : data.color
        verify(Qt.colorEqual(window.nodeKindColor(data.node), color))
        compare(window.nodeKindIcon(data.node), data.icon)
    }

    function test_nodeKeysAndConfigText() {
        var window = createWindow()
        compare(window.nodeStableKey({ route_id: "r", name: "n" }), "r")
        compare(window.nodeStableKey({ name: "only name" }), "only name")
        compare(window.nodeRequestKey({ node_id: "n", web_url: "w" }), "n")
        compare(window.nodeRequestable({ name: "only name" }), false)
        window.selectedNode = { config: "{\"outbounds\":[]}" }
        compare(window.selectedRouteConfig(), "{\"outbounds\":[]}")
        window.selectedNode = { config: { outbounds: [{ type: "direct" }] } }
        compare(window.selectedRouteConfig(), '{"outbounds":[{"type":"direct"}]}')
        window.selectedNode = {}
        compare(window.selectedRouteConfig(), "")
        var payload = window.routeGamePayload()
        compare(payload.id, window.gameId)
        compare(payload.server, window.server)
    }

    // Last: signs out and in again.
    function test_zSignOutAndIn() {
        var window = windowWithRoutes(0)
        verify(window.nodes.length > 0)
        window.boosting = true
        window.pendingBoostGame = window.currentGame
        globalData.clearSessionData()
        passportApi.clearSession()
        rechargeApi.clearSession()
        compare(window.boosting, false)
        compare(window.pendingBoostGame.name, "暂无游戏")
        compare(window.nodes.length, 0)
        compare(window.selectedNode.id, undefined)
        compare(window.line, "登录后加载线路")
        compare(window.routesLoading, false)
        compare(window.routeConfigLoading, false)
        compare(window.routeError, "")
        compare(singBoxManager.running, false)

        // Signed out, a route request sends nothing.
        fakeService.clearRequests()
        window.line = "x"
        window.requestRoutes("test")
        compare(window.line, "登录后加载线路")
        compare(window.routesLoading, false)
        // A game change while signed out asks for no routes.
        window.chooseGame(knownGame(window, 11))
        wait(200)
        compare(fakeService.requestsTo(nodeListPath).length, 0)

        signIn()
        tryVerify(function() { return logged(window, "[UI] 请求实时线路 reason=account-authenticated").length === 1 }, 10000)
        tryCompare(window, "routesLoading", false, 10000)
        verify(window.nodes.length > 0)
    }
}
