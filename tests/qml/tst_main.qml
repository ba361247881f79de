import QtQuick
import QtQuick.Window
import QtTest
import Vessin

// The main window over the real backend: start-up, scale and layouts, the
// two themes, the run log, the toast and the responsiveness probe.
TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown

    Component {
        id: mainComponent
        Main {}
    }

    Component {
        id: autoTextComponent
        Text {}
    }

    function initTestCase() {
        // Let the backend's start-up loads finish, so that no trace line
        // arrives in the middle of a test.
        tryVerify(function() { return globalData.commonGamesLoaded && globalData.gamePageLoaded }, 10000)
        wait(200)
    }

    function createWindow() {
        var window = createTemporaryObject(mainComponent, testCase)
        verify(window, "Main created")
        return window
    }

    function shownWindow() {
        var window = createWindow()
        waitForRendering(window.contentItem)
        return window
    }

    function child(window, name) {
        var found = findChild(window.contentItem, name)
        verify(found, name)
        return found
    }

    function texts(entries) {
        return entries.map(function(entry) { return entry.text })
    }

    function entriesFromTexts(list) {
        return list.map(function(text) {
            return { time: "10:00:00", text: text, error: false, important: text.indexOf("[GameIP]") >= 0 }
        })
    }

    function numbered(prefix, count) {
        var list = []
        for (var i = 0; i < count; ++i)
            list.push(prefix + i)
        return list
    }

    // Start-up

    function test_startupWithoutRecentGame() {
        fakeService.clearRequests()
        var window = createWindow()
        compare(window.gameId, "lol")
        compare(window.server, "艾欧尼亚")
        compare(window.selectedGame.name, "暂无游戏")
        compare(window.selectedGame.id, "")
        compare(window.lastBoostedGame.name, "暂无游戏")
        compare(window.pendingBoostGame.name, "暂无游戏")
        compare(texts(window.singBoxLogs),
                ["[UI] 主界面初始化完成", "[PERF] QML debugger requested=false active=false"])
        compare(window.singBoxLogs[0].error, false)
        verify(/^\d\d:\d\d:\d\d$/.test(window.singBoxLogs[0].time), window.singBoxLogs[0].time)
        verify(window.perfLastTickMs > 0)
        wait(300)
        compare(fakeService.requestPaths().filter(function(path) { return path.indexOf("detail") >= 0 }), [])
    }

    function test_startupConsoleLines() {
        harness.startMessageCapture()
        createWindow()
        var info = harness.capturedMessages("info")
        harness.stopMessageCapture()
        // Only the first line goes to the console (and so to the runtime log).
        verify(info.indexOf("[UI] 主界面初始化完成") >= 0, info)
        compare(info.filter(function(line) { return line.indexOf("QML debugger") >= 0 }), [])
    }

    function test_startupDebuggerValues() {
        harness.setQmlDebuggerValues(false, true)
        var window = createWindow()
        harness.setQmlDebuggerValues(false, false)
        compare(window.singBoxLogs[1].text, "[PERF] QML debugger requested=true active=false")
    }

    function test_initialState() {
        var window = createWindow()
        compare(window.tab, "home")
        compare(window.tabIndex, 0)
        compare(window.dawn, false)
        compare(window.line, "等待线路")
        compare(window.mode, "智能匹配")
        compare(window.boosting, false)
        compare(window.nodes.length, 0)
        compare(window.boostedLatency, 32)
        compare(window.disconnectedLatency, 68)
        compare(window.disconnectedLatencyBaseline, 68)
        compare(window.displayedLatency, 68)
        compare(window.smartRoute, true)
        compare(window.reconnect, true)
        compare(window.autoStart, false)
        compare(window.accountMenuSource, "title-account")
        compare(window.assetRoot, "qrc:/assets")
        compare(window.designPageWidth, 1218)
        compare(window.designPageHeight, 716)
        compare(window.userName, "已登录")
        compare(window.vipNum, 0)
        compare(window.vipType, "")
        compare(window.vipExpiryText, "未开通")
        compare(window.title, "Vessin加速器")
        compare(window.width, 1360)
        compare(window.height, 836)
        compare(window.minimumWidth, 1060)
        compare(window.minimumHeight, 680)
    }

    function test_gameLists() {
        var window = createWindow()
        verify(window.commonGamesLoaded)
        compare(window.commonGames, globalData.commonGames)
        compare(window.games, globalData.games)
        compare(window.categories[0], "全部")
        compare(window.categories.length, 1 + globalData.gameCategories.length)
        // Each id once, the common games first.
        var ids = window.allKnownGames.map(function(game) { return String(game.id) })
        compare(ids.length, Object.keys(window.gamesById).length)
        compare(ids[0], String(globalData.commonGames[0].id))
        verify(window.gamesById[ids[0]] === window.allKnownGames[0])
    }

    function test_latencyBaseline_data() {
        return [
            { tag: "route latency", node: { latency: 41.5, ping: 90 }, ping: 70, expected: 42 },
            { tag: "route ping when latency is 0", node: { latency: 0, ping: "55" }, ping: 70, expected: 55 },
            { tag: "route ms", node: { ms: 12.4 }, ping: 70, expected: 12 },
            { tag: "game ping", node: {}, ping: 77, expected: 77 },
            { tag: "nothing usable", node: { latency: "abc", ping: -3 }, ping: 0, expected: 68 }
        ]
    }

    function test_latencyBaseline(data) {
        var window = createWindow()
        var game = window.selectedGame
        game.ping = data.ping
        window.selectedGame = game
        window.selectedNode = data.node
        compare(window.disconnectedLatencyBaseline, data.expected)
    }

    // Scale and layouts

    function test_scaleAtMinimumSize() {
        var window = shownWindow()
        window.width = 1060
        window.height = 680
        // The platform applies the new size later than the property reads it.
        tryCompare(window.contentItem, "width", 1060)
        tryCompare(window.contentItem, "height", 680)
        var scene = child(window, "scene")
        fuzzyCompare(scene.fitScale, 1060 / 1360, 0.0001)
        compare(scene.width, 1360)
        compare(scene.height, 836)
        var topLeft = scene.mapToItem(window.contentItem, 0, 0)
        var bottomRight = scene.mapToItem(window.contentItem, scene.width, scene.height)
        fuzzyCompare(topLeft.x, 0, 0.01)
        fuzzyCompare(topLeft.y, 14.2, 0.1)
        fuzzyCompare(bottomRight.x - topLeft.x, 1060, 0.01)
        fuzzyCompare(bottomRight.y - topLeft.y, 651.6, 0.1)
        compare(child(window, "appFrame").radius, 14)
        verify(harness.saveScreenshot(window.contentItem, "main-1060x680"))
    }

    function test_scaleMaximisedAndRestored() {
        var window = shownWindow()
        var scene = child(window, "scene")
        var frame = child(window, "appFrame")
        compare(scene.fitScale, 1)
        window.showMaximized()
        tryCompare(window, "expandedLayout", true)
        tryCompare(window.contentItem, "width", 1920)
        tryCompare(window.contentItem, "height", 1080)
        fuzzyCompare(scene.fitScale, 1080 / 836, 0.0001)
        fuzzyCompare(scene.width, 1486.2, 0.1)
        fuzzyCompare(scene.height, 836, 0.001)
        var topLeft = scene.mapToItem(window.contentItem, 0, 0)
        var bottomRight = scene.mapToItem(window.contentItem, scene.width, scene.height)
        fuzzyCompare(topLeft.x, 0, 0.01)
        fuzzyCompare(topLeft.y, 0, 0.01)
        fuzzyCompare(bottomRight.x, 1920, 0.01)
        fuzzyCompare(bottomRight.y, 1080, 0.01)
        compare(frame.radius, 0)
        compare(frame.border.width, 0)
        compare(frame.width, scene.width)
        // Pieces placed against the frame's right edge move with it.
        compare(child(window, "titleBar").width, frame.width)
        compare(child(window, "main").width, frame.width - 94)
        waitForRendering(window.contentItem)
        verify(harness.saveThemeScreenshots(window.contentItem, "main-maximised", window, "dawn"))

        window.showNormal()
        tryCompare(window, "expandedLayout", false)
        tryCompare(window.contentItem, "width", 1360)
        compare(scene.width, 1360)
        compare(scene.height, 836)
        compare(frame.radius, 14)
        compare(frame.border.width, 1)
    }

    function test_frameLayers() {
        var window = createWindow()
        var frame = child(window, "appFrame")
        var statusBar = child(window, "statusBar")
        compare(statusBar.y, 836 - 30)
        compare(child(window, "rail").height, 836 - 76)
        compare(child(window, "main").height, 836 - 76)
        verify(frame.clip)
        var overlay = child(window, "frameBorderOverlay")
        compare(overlay.z, 101)
        compare(overlay.border.width, frame.border.width)
        compare(child(window, "toastBubble").z, 90)
        compare(child(window, "primaryBlob").radius, 150)
        compare(child(window, "accentBlob").radius, 140)
    }

    // Themes

    function test_themeTokens_data() {
        return [
            { tag: "ink", dark: "#e6eefa", light: "#182338" },
            { tag: "ink2", dark: "#b3e6eefa", light: "#b2182338" },
            { tag: "ink3", dark: "#75e6eefa", light: "#75182338" },
            { tag: "ink4", dark: "#42e6eefa", light: "#42182338" },
            { tag: "primary", dark: "#50aaff", light: "#2f7bf2" },
            { tag: "accent", dark: "#ff8c50", light: "#ff7e4d" },
            { tag: "neon", dark: "#3dffa8", light: "#00c97c" },
            { tag: "cardFill", dark: "#16ffffff", light: "#52ffffff" },
            { tag: "edge", dark: "#48ffffff", light: "#82ffffff" },
            { tag: "panelBg", dark: "#d0070c18", light: "#cce9eff7" }
        ]
    }

    function test_themeTokens(data) {
        var window = createWindow()
        verify(Qt.colorEqual(window[data.tag], data.dark), data.tag + " dark: " + window[data.tag])
        window.dawn = true
        verify(Qt.colorEqual(window[data.tag], data.light), data.tag + " light: " + window[data.tag])
        window.dawn = false
        verify(Qt.colorEqual(window[data.tag], data.dark), data.tag + " dark again")
    }

    function test_themeFrame() {
        var window = shownWindow()
        var frame = child(window, "appFrame")
        var background = child(window, "sceneBackground")
        var primaryBlob = child(window, "primaryBlob")
        var accentBlob = child(window, "accentBlob")
        var stops = background.gradient.stops

        verify(Qt.colorEqual(stops[0].color, "#070c18"))
        verify(Qt.colorEqual(stops[1].color, "#091326"))
        verify(Qt.colorEqual(stops[2].color, "#02040a"))
        verify(Qt.colorEqual(frame.border.color, "#52ffffff"))
        verify(Qt.colorEqual(frame.color, window.panelBg))
        fuzzyCompare(primaryBlob.opacity, 0.10, 0.0001)
        fuzzyCompare(accentBlob.opacity, 0.06, 0.0001)

        window.dawn = true
        verify(Qt.colorEqual(stops[0].color, "#e9eff7"))
        verify(Qt.colorEqual(stops[1].color, "#e6edf7"))
        verify(Qt.colorEqual(stops[2].color, "#cfdcee"))
        verify(Qt.colorEqual(frame.border.color, "#baffffff"))
        verify(Qt.colorEqual(frame.color, "#cce9eff7"))
        verify(Qt.colorEqual(primaryBlob.color, "#2f7bf2"))
        fuzzyCompare(primaryBlob.opacity, 0.07, 0.0001)
        fuzzyCompare(accentBlob.opacity, 0.04, 0.0001)

        window.dawn = false
        window.toast("线路已切换：演示线路")
        waitForRendering(window.contentItem)
        verify(harness.saveThemeScreenshots(window.contentItem, "main-frame", window, "dawn"))
    }

    // Run log

    function test_runLogSplit_data() {
        return [
            { tag: "LF and CR LF, empty line dropped", message: "a\r\nb\n\nc", expected: ["a", "b", "c"] },
            { tag: "lone CR stays", message: "a\rb", expected: ["a\rb"] },
            { tag: "only line breaks", message: "\n\r\n\n", expected: [] },
            { tag: "blanks kept", message: "  ", expected: ["  "] },
            { tag: "null", message: null, expected: [] },
            { tag: "missing", message: undefined, expected: [] },
            { tag: "number", message: 42, expected: ["42"] }
        ]
    }

    function test_runLogSplit(data) {
        var window = createWindow()
        window.singBoxLogs = []
        var before = window.singBoxLogs
        window.appendSingBoxLog(data.message, 1)
        compare(texts(window.singBoxLogs), data.expected)
        verify(window.singBoxLogs !== before, "a new list is assigned")
        var times = window.singBoxLogs.map(function(entry) { return entry.time })
        for (var i = 0; i < window.singBoxLogs.length; ++i) {
            compare(window.singBoxLogs[i].error, true)
            compare(times[i], times[0])
        }
    }

    function test_runLogCap_data() {
        return [
            {
                tag: "5 important, 296 others after the append",
                start: numbered("[GameIP] ip", 5).concat(numbered("line ", 295)),
                added: "newest",
                expected: numbered("[GameIP] ip", 5).concat(numbered("line ", 295).slice(1)).concat(["newest"])
            },
            {
                tag: "25 important, 276 others after the append",
                start: numbered("[GameIP] ip", 25).concat(numbered("line ", 275)),
                added: "newest",
                expected: numbered("[GameIP] ip", 25).slice(5).concat(numbered("line ", 275)).concat(["newest"])
            },
            {
                tag: "an important line that takes the list past 300",
                start: ["[GameIP] old"].concat(numbered("line ", 299)),
                added: "[GameIP] new",
                expected: ["[GameIP] old", "[GameIP] new"].concat(numbered("line ", 299).slice(1))
            },
            {
                tag: "up to 300 the important line goes to the end",
                start: numbered("line ", 299),
                added: "[GameIP] new",
                expected: numbered("line ", 299).concat(["[GameIP] new"])
            }
        ]
    }

    function test_runLogCap(data) {
        var window = createWindow()
        window.singBoxLogs = entriesFromTexts(data.start)
        window.appendSingBoxLog(data.added, false)
        compare(window.singBoxLogs.length, data.expected.length)
        compare(texts(window.singBoxLogs), data.expected)
        verify(window.singBoxLogs.length <= 300)
    }

    function test_appendAppLogConsole_data() {
        return [
            { tag: "left out", args: ["[UI] left out"], console: true },
            { tag: "true", args: ["[UI] true", false, true], console: true },
            { tag: "null", args: ["[UI] null", false, null], console: true },
            { tag: "0", args: ["[UI] zero", false, 0], console: true },
            { tag: "false", args: ["[UI] false", true, false], console: false }
        ]
    }

    function test_appendAppLogConsole(data) {
        var window = createWindow()
        window.singBoxLogs = []
        harness.startMessageCapture()
        window.appendAppLog.apply(window, data.args)
        var info = harness.capturedMessages("info")
        harness.stopMessageCapture()
        compare(info.indexOf(data.args[0]) >= 0, data.console, info)
        compare(texts(window.singBoxLogs), [data.args[0]])
        compare(window.singBoxLogs[0].error, !!data.args[1])
    }

    function test_traceLinesReachTheRunLogOnly() {
        var window = createWindow()
        window.singBoxLogs = []
        harness.startMessageCapture()
        var failed = createTemporaryObject(signalSpyComponent, testCase, { target: rechargeApi, signalName: "requestFailed" })
        rechargeApi.loadOrders(0, 1, 20)
        compare(failed.count, 1)
        gameListApi.loadCommon()
        tryVerify(function() {
            return texts(window.singBoxLogs).some(function(text) { return text.indexOf("[HTTP] 回调") === 0 })
        }, 10000)
        var info = harness.capturedMessages("info")
        harness.stopMessageCapture()

        var logTexts = texts(window.singBoxLogs)
        var refusal = logTexts.filter(function(text) { return text.indexOf("[Recharge] 拒绝请求") === 0 })
        compare(refusal.length, 1)
        var httpLine = logTexts.filter(function(text) { return text.indexOf("[HTTP] 入队") === 0 })[0]
        verify(httpLine)
        // The backend wrote each line to the console once; the window added none.
        compare(info.filter(function(text) { return text === refusal[0] }).length, 1)
        compare(info.filter(function(text) { return text === httpLine }).length, 1)

        var failure = window.singBoxLogs.filter(function(entry) { return entry.text.indexOf("[UI] RechargeApi 失败") === 0 })
        compare(failure.length, 1)
        compare(failure[0].text, "[UI] RechargeApi 失败 op=orders message=" + failed.signalArguments[0][1])
        compare(failure[0].error, true)
        verify(info.indexOf(failure[0].text) >= 0, "failure lines go to the console")
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }

    function test_copyLogs() {
        var window = createWindow()
        window.singBoxLogs = []
        window.copySingBoxLogs()
        compare(window.toastText, "暂无日志可复制")
        compare(window.toastWarning, true)

        window.singBoxLogs = [
            { time: "12:00:00", text: "engine started", error: false, important: false },
            { time: "12:00:01", text: "X", error: true, important: false }
        ]
        window.copySingBoxLogs()
        compare(window.toastText, "已复制全部日志")
        compare(window.toastWarning, false)
        compare(harness.clipboardText(), "[12:00:00] engine started\n[12:00:01] [ERROR] X")
    }

    // Toast

    function test_newerToastReplacesOlder() {
        var window = shownWindow()
        var bubble = child(window, "toastBubble")
        var icon = findChild(bubble, "toastIcon")
        // The lifetime itself, which no wait on a loaded machine can pin down.
        var timer = findChild(window, "toastTimer")
        compare(timer.interval, 2400)
        compare(timer.repeat, false)
        compare(bubble.visible, false)
        window.toast("第一条", true)
        compare(timer.running, true)
        compare(bubble.visible, true)
        verify(Qt.colorEqual(icon.color, window.accent))
        wait(1000)
        var second = Date.now()
        window.toast("第二条")
        compare(window.toastText, "第二条")
        verify(Qt.colorEqual(icon.color, window.neon), "the check turns green with the text")
        wait(1700)
        // The first toast's 2400 ms have passed; the second's have not.
        if (Date.now() - second < 2300)
            compare(window.toastText, "第二条")
        tryCompare(window, "toastText", "", 5000)
        compare(bubble.visible, false)
        compare(window.toastWarning, false)
    }

    function test_toastBubbleGeometry() {
        var window = shownWindow()
        var bubble = child(window, "toastBubble")
        var label = findChild(bubble, "toastLabel")
        window.toast("好")
        compare(bubble.width, 220)
        compare(bubble.height, 44)
        compare(bubble.y, 740)
        compare(bubble.x, (1360 - 220) / 2)
        window.toast("一条很长很长的提示消息，".repeat(12))
        compare(bubble.width, label.implicitWidth + 72)
        verify(bubble.width > 1360)
        window.toast("第一行\n第二行")
        compare(bubble.height, 44)
        window.toast("")
        compare(bubble.visible, false)
    }

    function test_markupShowsAsText() {
        var window = shownWindow()
        var before = fakeService.requestCount
        // A default (AutoText) text loads the picture, so the record would show it.
        var control = createTemporaryObject(autoTextComponent, window.contentItem,
                                            { text: '<img src="' + fakeService.baseUrl + '/control.png">' })
        tryVerify(function() { return fakeService.requestsTo("/control.png").length > 0 }, 10000)
        control.destroy()

        var line = '<img src="' + fakeService.baseUrl + '/x.png"> <b>bold</b>'
        window.appendAppLog(line, true, false)
        window.toast(line, true)
        var label = findChild(child(window, "toastBubble"), "toastLabel")
        compare(label.text, line)
        compare(label.textFormat, Text.PlainText)
        waitForRendering(window.contentItem)
        wait(500)
        compare(fakeService.requestsTo("/x.png").length, 0)
        compare(window.singBoxLogs[window.singBoxLogs.length - 1].text, line)
        verify(harness.saveScreenshot(window.contentItem, "main-markup-toast"))
    }

    // Responsiveness probe

    function test_probeThreshold() {
        var window = createWindow()
        var probe = findChild(window, "uiEventLoopProbe")
        verify(probe)
        probe.running = false
        var now = 1000000
        window.clock = { now: function() { return now } }
        window.perfLastTickMs = 0
        window.probeEventLoop()
        compare(window.perfLastTickMs, now)
        window.singBoxLogs = []

        now += 100
        window.probeEventLoop()
        now += 299
        window.probeEventLoop()
        compare(window.singBoxLogs.length, 0)

        now += 300
        harness.startMessageCapture()
        window.probeEventLoop()
        var info = harness.capturedMessages("info")
        harness.stopMessageCapture()
        compare(texts(window.singBoxLogs), ["[PERF] UI事件循环停顿 gap=300ms tab=home accountMenu=false vipLoader=0"])
        compare(window.singBoxLogs[0].error, true)
        compare(window.perfLastTickMs, now)
        compare(info.filter(function(text) { return text.indexOf("UI事件循环停顿") >= 0 }), [])

        window.accountMenu = true
        window.tab = "settings"
        now += 412
        window.probeEventLoop()
        var last = window.singBoxLogs[window.singBoxLogs.length - 1]
        compare(last.text, "[PERF] UI事件循环停顿 gap=412ms tab=settings accountMenu=true vipLoader=0")
    }

    function test_probeRunsOnItsTimer() {
        var window = createWindow()
        var probe = findChild(window, "uiEventLoopProbe")
        compare(probe.interval, 100)
        compare(probe.repeat, true)
        compare(probe.running, true)
        var first = window.perfLastTickMs
        tryVerify(function() { return window.perfLastTickMs > first }, 5000)
    }
}
