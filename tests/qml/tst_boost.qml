import QtQuick
import QtTest
import Vessin
import "qrc:/qt/qml/Vessin/Telemetry.js" as Telemetry

// Boost state and simulated telemetry: the engine's events (a real run of
// the engine stand-in, and the handlers' tables), the latency and the rates.
TestCase {
    id: testCase
    name: "Boost"
    when: windowShown

    Component {
        id: mainComponent
        Main {}
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function initTestCase() {
        tryVerify(function() { return globalData.commonGamesLoaded && globalData.gamePageLoaded }, 10000)
    }

    function cleanup() {
        harness.setEnvironment("FAKE_ENGINE_SCRIPT", "")
        harness.setEnvironment("FAKE_ENGINE_MODE", "")
        singBoxManager.stop()
        tryCompare(singBoxManager, "running", false, 10000)
    }

    function createWindow() {
        var window = createTemporaryObject(mainComponent, testCase)
        verify(window)
        return window
    }

    function lastEntry(window) {
        return window.singBoxLogs[window.singBoxLogs.length - 1]
    }

    // A source of random numbers that hands out the given values in turn.
    function randomOf(values) {
        var index = 0
        return { next: function() { return values[index++ % values.length] } }
    }

    function signIn() {
        if (globalData.loggedIn)
            return
        passportApi.loginPassword(fakeService.demoPhone, fakeService.demoPassword, true)
        tryCompare(globalData, "loggedIn", true, 10000)
    }

    // A signed-in window with a game whose routes and node configuration have arrived.
    function readyWindow() {
        signIn()
        var window = createWindow()
        window.chooseGame(window.allKnownGames[0])
        tryCompare(window, "gameDetailLoading", false, 10000)
        tryVerify(function() { return window.selectedRouteConfig().length > 0 }, 10000)
        return window
    }

    function startEngine(window) {
        window.pendingBoostGame = window.currentGame
        singBoxManager.setRouteIpList(window.gameIpList(window.currentGame))
        verify(singBoxManager.prepareRuntimeConfig(window.selectedRouteConfig()), singBoxManager.lastError)
        verify(singBoxManager.start())
        tryCompare(window, "boosting", true, 20000)
    }

    function test_engineRunThroughTheWindow() {
        if (!harness.privateNetwork())
            skip("the engine's routes need a network namespace of the test's own (run as root)")
        harness.setEnvironment("FAKE_ENGINE_SCRIPT",
                               JSON.stringify([["out", "vessin-server started (tun script)"],
                                               ["err", "\u001b[31mERROR\u001b[0m [0001] dial tcp 127.0.0.1:9: refused"]]))
        var window = readyWindow()
        var game = window.currentGame
        startEngine(window)
        compare(window.pendingBoostGame.id, "")
        compare(String(window.lastBoostedGame.id), String(game.id))
        compare(String(globalData.recentBoostedGame.id), String(game.id))
        verify(window.singBoxLogs.some(function(entry) { return entry.text === "vessin-server 已启动" && !entry.error }))
        compare(window.toastText, "双链路加速通道已建立 · " + window.line)
        compare(window.toastWarning, false)
        compare(window.boostedLatency, Math.floor(window.disconnectedLatency * 0.48 + 0.5))
        compare(findChild(window, "boostTimer").running, true)
        compare(findChild(window, "disconnectedLatencyTimer").running, false)
        // The engine's error line, without its colours, is an error entry.
        tryVerify(function() {
            return window.singBoxLogs.some(function(entry) {
                return entry.text === "ERROR [0001] dial tcp 127.0.0.1:9: refused" && entry.error
            })
        }, 10000)
        waitForRendering(window.contentItem)
        verify(harness.saveThemeScreenshots(window.contentItem, "boost-running", window, "dawn"))

        singBoxManager.stop()
        tryCompare(window, "boosting", false, 10000)
        var stopped = window.singBoxLogs.filter(function(entry) { return entry.text.indexOf("vessin-server 已停止") === 0 })
        compare(stopped.length, 1)
        compare(stopped[0].text, "vessin-server 已停止，退出代码：0")
        compare(stopped[0].error, false)
        compare(window.toastText, "加速已停止，通道已释放")
        compare(window.toastWarning, true)
    }

    // The engine ends by itself, with exit code 0, while accelerating: the
    // window tells the engine's failure, not the stop the user did not ask for.
    function test_engineEndingByItselfIsItsFailure() {
        if (!harness.privateNetwork())
            skip("the engine's routes need a network namespace of the test's own (run as root)")
        harness.setEnvironment("FAKE_ENGINE_MODE", "exit-after-ready:1500")
        var window = readyWindow()
        startEngine(window)
        tryCompare(window, "boosting", false, 10000)
        var failure = "vessin-server 意外退出（代码 0），加速已中断"
        compare(window.toastText, failure)
        compare(window.toastWarning, true)
        compare(lastEntry(window).text, failure)
        compare(lastEntry(window).error, true)
        verify(window.singBoxLogs.some(function(entry) { return entry.text === "vessin-server 已停止，退出代码：0" }))
        compare(singBoxManager.lastError, failure)
        // At once, while the toast shows (grabbing renders the scene as it stands).
        verify(harness.saveThemeScreenshots(window.contentItem, "boost-engine-failed", window, "dawn"))
    }

    function test_engineEvents_data() {
        return [
            { tag: "clean stop", event: "stopped", args: [0, 0], log: "vessin-server 已停止，退出代码：0", error: false,
              toast: "加速已停止，通道已释放", boosting: false },
            { tag: "stop with an exit code", event: "stopped", args: [1, 0], log: "vessin-server 已停止，退出代码：1", error: true,
              toast: "vessin-server 已停止（代码 1）", boosting: false },
            { tag: "start failed", event: "startFailed", args: ["vessin-server 启动超时，未建立 TUN 通道"],
              log: "vessin-server 启动超时，未建立 TUN 通道", error: true, toast: "vessin-server 启动超时，未建立 TUN 通道", boosting: false },
            { tag: "start failed without a message", event: "startFailed", args: [""], log: "vessin-server 启动失败", error: true,
              toast: "vessin-server 启动失败", boosting: false },
            { tag: "process error keeps boosting", event: "processError", args: ["Process crashed"], log: "Process crashed", error: true,
              toast: "Process crashed", boosting: true },
            { tag: "process error without a message", event: "processError", args: [""], log: "vessin-server 进程错误", error: true,
              toast: "vessin-server 进程错误", boosting: true }
        ]
    }

    // The manager's own signals, emitted as the engine worker would.
    function test_engineEvents(data) {
        var window = createWindow()
        window.boosting = true
        window.pendingBoostGame = { id: "x", name: "pending" }
        singBoxManager[data.event].apply(singBoxManager, data.args)
        compare(lastEntry(window).text, data.log)
        compare(lastEntry(window).error, data.error)
        compare(window.toastText, data.toast)
        compare(window.toastWarning, true)
        compare(window.boosting, data.boosting)
        compare(findChild(window, "boostTimer").running, data.boosting)
        compare(window.pendingBoostGame.id, data.event === "startFailed" ? "" : "x")
    }

    function test_startedWithoutAPendingGame() {
        var window = createWindow()
        window.line = "上海 01 · 电信"
        window.selectedGame = { id: "", name: "暂无游戏" }
        var recentBefore = globalData.recentBoostedGame
        // Neither a pending game nor a current one (the placeholder).
        singBoxManager.started()
        compare(window.lastBoostedGame.id, "")
        compare(window.lastBoostedGame.name, "暂无游戏")
        compare(globalData.recentBoostedGame, recentBefore)
        compare(window.toastText, "双链路加速通道已建立 · 上海 01")
        compare(window.boosting, true)
        window.boosting = false
    }

    function test_engineOutput_data() {
        return [
            { tag: "INFO then ERROR line", text: "INFO start\nERROR dial failed", lines: ["INFO start", "ERROR dial failed"], error: true },
            { tag: "[ERROR] is not alone", text: "[ERROR] x", lines: ["[ERROR] x"], error: false },
            { tag: "ERRORS", text: "ERRORS x", lines: ["ERRORS x"], error: false },
            { tag: "ERROR:", text: "ERROR: x", lines: ["ERROR: x"], error: false },
            { tag: "fatal lower case", text: "fatal x", lines: ["fatal x"], error: true },
            { tag: "PANIC at the end", text: "engine PANIC", lines: ["engine PANIC"], error: true },
            { tag: "colours around ERROR", text: "\u001b[31mERROR\u001b[0m dial", lines: ["ERROR dial"], error: true },
            { tag: "missing text", text: undefined, lines: [], error: false }
        ]
    }

    function test_engineOutput(data) {
        var window = createWindow()
        window.singBoxLogs = []
        singBoxManager.outputReceived(data.text === undefined ? "" : data.text, true)
        compare(window.singBoxLogs.map(function(entry) { return entry.text }), data.lines)
        for (var i = 0; i < window.singBoxLogs.length; ++i)
            compare(window.singBoxLogs[i].error, data.error)
    }

    function test_boostedSeed_data() {
        return [
            { tag: "idle 68, ping 0", ping: 0, idle: 68, expected: 33 },
            { tag: "idle 1", ping: 0, idle: 1, expected: 1 },
            { tag: "ping 120", ping: 120, idle: 68, expected: 120 },
            { tag: "ping missing", ping: undefined, idle: 50, expected: 24 },
            { tag: "ping text", ping: "45", idle: 68, expected: 45 }
        ]
    }

    function test_boostedSeed(data) {
        var window = createWindow()
        window.disconnectedLatency = data.idle
        window.pendingBoostGame = { id: "seed", name: "种子", ping: data.ping }
        singBoxManager.started()
        compare(window.boostedLatency, data.expected)
        window.boosting = false
    }

    function test_boostWalk_data() {
        return [
            { tag: "58 up stays 58", from: 58, r: 0.99, expected: 58 },
            { tag: "22 down stays 22", from: 22, r: 0, expected: 22 },
            { tag: "40 and a step in [0, 1) keeps 40", from: 40, r: 0.6, expected: 40 },
            { tag: "40 and a step in [-1, 0) gives 39", from: 40, r: 0.4, expected: 39 },
            { tag: "120 is pulled to 58", from: 120, r: 0.5, expected: 58 }
        ]
    }

    function test_boostWalk(data) {
        compare(Telemetry.boostedStep(data.from, data.r), data.expected)
    }

    function test_boostTimerWalksWithTheInjectedSource() {
        var window = createWindow()
        window.random = randomOf([0.99])
        window.boosting = true
        window.boostedLatency = 50
        tryCompare(window, "boostedLatency", 52, 5000)
        compare(window.displayedLatency, window.boostedLatency)
        window.boosting = false
    }

    // The time since the start counts the boost timer's ticks; a new start
    // begins again at 0, and nothing counts while not accelerating.
    function test_boostSeconds() {
        var window = createWindow()
        compare(window.boostSeconds, 0)
        window.boostSeconds = 41
        singBoxManager.started()
        compare(window.boostSeconds, 0)
        compare(window.boosting, true)
        tryCompare(window, "boostSeconds", 2, 5000)
        window.boosting = false
        var stoppedAt = window.boostSeconds
        wait(1500)
        compare(window.boostSeconds, stoppedAt)
    }

    function test_idleLatency() {
        var window = createWindow()
        var timer = findChild(window, "disconnectedLatencyTimer")
        compare(timer.interval, 3000)
        compare(timer.triggeredOnStart, true)
        window.random = randomOf([0.999])
        window.selectedNode = { latency: "45" }
        compare(window.disconnectedLatencyBaseline, 45)
        // Turning idle recomputes at once (on the timer's first tick, not 3 s later).
        var cases = [[0.999, 45, 49], [0, 998, 994], [0.999, 998, 999], [0, 2, 1]]
        for (var i = 0; i < cases.length; ++i) {
            window.random = randomOf([cases[i][0]])
            window.selectedNode = { latency: cases[i][1] }
            window.boosting = true
            window.boosting = false
            tryCompare(window, "disconnectedLatency", cases[i][2], 1500)
            compare(window.displayedLatency, cases[i][2])
        }
    }

    function test_idleJitter_data() {
        return [
            { tag: "r 0", r: 0, expected: 64 },
            { tag: "r 0.0625", r: 0.0625, expected: 65 },
            { tag: "r 0.5", r: 0.5, expected: 68 },
            { tag: "r 0.9375", r: 0.9375, expected: 72 },
            { tag: "r 0.999", r: 0.999, expected: 72 }
        ]
    }

    function test_idleJitter(data) {
        compare(Telemetry.idleLatency(68, data.r), data.expected)
    }

    function test_formatNetworkRate_data() {
        return [
            { tag: "undefined", value: undefined, expected: "0 B/s" },
            { tag: "NaN", value: NaN, expected: "0 B/s" },
            { tag: "negative", value: -5, expected: "0 B/s" },
            { tag: "0", value: 0, expected: "0 B/s" },
            { tag: "1023.4", value: 1023.4, expected: "1023 B/s" },
            { tag: "1023.6", value: 1023.6, expected: "1024 B/s" },
            { tag: "1024", value: 1024, expected: "1.0 K/s" },
            { tag: "1536", value: 1536, expected: "1.5 K/s" },
            { tag: "102399", value: 102399, expected: "100.0 K/s" },
            { tag: "102400", value: 102400, expected: "100 K/s" },
            { tag: "1048575", value: 1048575, expected: "1024 K/s" },
            { tag: "1048576", value: 1048576, expected: "1.0 M/s" },
            { tag: "10485759", value: 10485759, expected: "10.0 M/s" },
            { tag: "10485760", value: 10485760, expected: "10 M/s" },
            // The exact value of the argument decides, halves up. Most of
            // these lie a hair below or above a half step, where a quotient
            // scaled by ten before rounding lands on the half and goes up.
            { tag: "0.49999999999999994", value: 0.49999999999999994, expected: "0 B/s" },
            { tag: "0.5", value: 0.5, expected: "1 B/s" },
            { tag: "1177.6 lies below 1.15 K", value: 1177.6, expected: "1.1 K/s" },
            { tag: "the double after 1177.6", value: 1177.6000000000001, expected: "1.2 K/s" },
            { tag: "1280 is 1.25 K exactly", value: 1280, expected: "1.3 K/s" },
            { tag: "102246.4 lies below 99.85 K", value: 102246.4, expected: "99.8 K/s" },
            { tag: "102912 is 100.5 K exactly", value: 102912, expected: "101 K/s" },
            { tag: "102911.99999999999", value: 102911.99999999999, expected: "100 K/s" },
            { tag: "1205862.4 lies below 1.15 M", value: 1205862.4, expected: "1.1 M/s" },
            { tag: "1310720 is 1.25 M exactly", value: 1310720, expected: "1.3 M/s" },
            { tag: "10433331.2 lies below 9.95 M", value: 10433331.2, expected: "9.9 M/s" },
            { tag: "11010048 is 10.5 M exactly", value: 11010048, expected: "11 M/s" },
            { tag: "11010047.999999998", value: 11010047.999999998, expected: "10 M/s" }
        ]
    }

    function test_formatNetworkRate(data) {
        var window = createWindow()
        compare(window.formatNetworkRate(data.value), data.expected)
    }
}
