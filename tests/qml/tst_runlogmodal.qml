import QtQuick
import QtTest
import Vessin

// The run-log modal in the real window: opened from the title bar, its rows,
// copy and clear, and the view that follows the newest line while open.
TestCase {
    id: testCase
    name: "RunLogModal"
    when: windowShown

    Component {
        id: mainComponent
        Main {}
    }

    Component {
        id: autoTextComponent
        Text {}
    }

    property var window: null

    function initTestCase() {
        tryVerify(function() { return globalData.commonGamesLoaded && globalData.gamePageLoaded }, 10000)
        wait(200)
    }

    function init() {
        window = createTemporaryObject(mainComponent, testCase)
        verify(window)
        waitForRendering(window.contentItem)
    }

    function child(parentItem, name) {
        var found = findChild(parentItem, name)
        verify(found, name)
        return found
    }

    function item(name) {
        return child(window.contentItem, name)
    }

    function part(name) {
        return child(item("logModal"), name)
    }

    function clickItem(target) {
        mouseClick(target, target.width / 2, target.height / 2)
    }

    function openFromTitleBar() {
        clickItem(item("logButton"))
        compare(window.logDialog, true)
        waitForRendering(window.contentItem)
    }

    function entries(count, prefix) {
        var list = []
        for (var i = 0; i < count; ++i) {
            var seconds = i % 60
            list.push({ time: "10:00:" + (seconds < 10 ? "0" : "") + seconds, text: (prefix || "line ") + i,
                        error: i % 5 === 4, important: false })
        }
        return list
    }

    function rows() {
        var repeater = part("logRows")
        var list = []
        for (var i = 0; i < repeater.count; ++i)
            list.push(repeater.itemAt(i))
        return list
    }

    function bottomOffset(scroll) {
        return Math.max(0, scroll.contentHeight - scroll.height)
    }

    // The layout of new rows comes later than the list: wait for it.
    function expectAtBottom(scroll) {
        tryVerify(function() { return scroll.contentY === bottomOffset(scroll) && scroll.contentY > 0 }, 5000,
                  "at the bottom: " + scroll.contentY + " of " + scroll.contentHeight)
    }

    function colorIs(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), (what || "") + ": " + actual + " is not " + expected)
    }

    function test_geometry() {
        openFromTitleBar()
        var card = item("logModal")
        var origin = card.mapToItem(item("appFrame"), 0, 0)
        compare([origin.x, origin.y, card.width, card.height], [300, 138, 760, 560])
        var scroll = part("logScroll")
        compare([scroll.x, scroll.y, scroll.width, scroll.height], [14, 76, 732, 470])
        compare(scroll.contentWidth, 732)
        compare(part("logColumn").width, 732)
        compare([part("copyButton").x, part("copyButton").y, part("copyButton").width], [536, 14, 84])
        compare([part("clearButton").x, part("clearButton").width], [628, 72])
        compare([part("closeButton").x, part("closeButton").width, part("closeButton").height], [708, 32, 30])
        compare(part("title").text, "运行日志")
        var message = child(rows()[0], "logMessage")
        compare(message.width, 650)
        colorIs(card.color, "#f2070c18", "dark fill")
        window.dawn = true
        colorIs(card.color, "#f4e9eff7", "light fill")
        colorIs(card.border.color, "#82ffffff", "light edge")
        window.dawn = false
    }

    function test_emptyLog() {
        window.singBoxLogs = []
        openFromTitleBar()
        var empty = part("emptyText")
        verify(empty.visible)
        compare(empty.text, "暂无运行日志")
        compare(empty.height, 34)
        compare(part("logColumn").height, 34)
        compare(part("logScroll").contentY, 0)
        var before = harness.clipboardText()
        clickItem(part("copyButton"))
        compare(window.toastText, "暂无日志可复制")
        compare(window.toastWarning, true)
        compare(harness.clipboardText(), before)
        waitForRendering(window.contentItem)
        verify(harness.saveThemeScreenshots(window.contentItem, "modal-run-log-empty", window, "dawn"))
    }

    function test_copyClearAndClose() {
        window.singBoxLogs = entries(3)
        openFromTitleBar()
        clickItem(part("copyButton"))
        compare(window.toastText, "已复制全部日志")
        compare(harness.clipboardText(), "[10:00:00] line 0\n[10:00:01] line 1\n[10:00:02] line 2")
        compare(part("copyMouse").cursorShape, Qt.PointingHandCursor)
        compare(part("clearMouse").cursorShape, Qt.ArrowCursor)

        window.toast("")
        clickItem(part("clearButton"))
        compare(window.singBoxLogs.length, 0)
        compare(window.toastText, "")
        compare(window.logDialog, true)
        compare(part("logRows").count, 0)
        verify(part("emptyText").visible)
        tryCompare(part("logScroll"), "contentY", 0)
        // The next line from any source fills it again.
        window.appendAppLog("[UI] 新的一行", false, false)
        compare(part("logRows").count, 1)
        verify(!part("emptyText").visible)

        clickItem(part("closeButton"))
        compare(window.logDialog, false)
        verify(!item("modalMask").visible)
    }

    function test_opensAtTheNewestLine() {
        window.singBoxLogs = entries(80)
        openFromTitleBar()
        var scroll = part("logScroll")
        verify(scroll.contentHeight > scroll.height)
        expectAtBottom(scroll)
        var last = rows()[79]
        var lastBottom = last.mapToItem(scroll, 0, last.height).y
        fuzzyCompare(lastBottom, scroll.height, 0.5)
        waitForRendering(window.contentItem)
        verify(harness.saveThemeScreenshots(window.contentItem, "modal-run-log", window, "dawn"))
    }

    function test_newLinesBringTheViewBack() {
        window.singBoxLogs = entries(80)
        openFromTitleBar()
        var scroll = part("logScroll")
        expectAtBottom(scroll)
        scroll.contentY = 0
        window.appendAppLog("[UI] 最新的一行", false, false)
        expectAtBottom(scroll)
        compare(child(rows()[80], "logMessage").text, "[UI] 最新的一行")
    }

    function test_closedModalDoesNotMove() {
        window.singBoxLogs = entries(80)
        openFromTitleBar()
        var scroll = part("logScroll")
        expectAtBottom(scroll)
        window.logDialog = false
        scroll.contentY = 0
        window.singBoxLogs = entries(120)
        waitForRendering(window.contentItem)
        compare(scroll.contentY, 0)
        openFromTitleBar()
        expectAtBottom(scroll)
    }

    function test_shortLogSitsAtTheTop() {
        window.singBoxLogs = entries(3)
        openFromTitleBar()
        var scroll = part("logScroll")
        verify(scroll.contentHeight < scroll.height)
        compare(scroll.contentY, 0)
        compare(part("logColumn").height, 3 * 28 + 2 * 4)
    }

    function test_rowLooks_data() {
        return [
            { tag: "dark", dawn: false, errorFill: "#24ff7e4d", fill: "#0de6eefa" },
            { tag: "light", dawn: true, errorFill: "#18ff7e4d", fill: "#18ffffff" }
        ]
    }

    function test_rowLooks(data) {
        window.singBoxLogs = [
            { time: "09:00:00", text: "正常", error: false, important: false },
            { time: "09:00:01", text: "失败", error: true, important: false }
        ]
        window.dawn = data.dawn
        openFromTitleBar()
        var plain = rows()[0]
        var failed = rows()[1]
        colorIs(plain.color, data.fill, "fill")
        colorIs(failed.color, data.errorFill, "error fill")
        compare(plain.radius, 7)
        colorIs(child(plain, "logMessage").color, window.ink2, "message")
        colorIs(child(failed, "logMessage").color, window.accent, "error message")
        colorIs(child(failed, "logTime").color, window.ink4, "error time")
        compare(child(failed, "logTime").text, "09:00:01")
        compare(child(failed, "logTime").width, 58)
        window.dawn = false
    }

    function test_rowHeights() {
        window.singBoxLogs = [
            { time: "09:00:00", text: "short", error: false, important: false },
            { time: "09:00:01", text: "x".repeat(400), error: false, important: false },
            { time: "09:00:02", text: "word ".repeat(120), error: false, important: false }
        ]
        openFromTitleBar()
        var list = rows()
        compare(list[0].height, 28)
        for (var i = 1; i < 3; ++i) {
            var message = child(list[i], "logMessage")
            verify(message.lineCount > 1, "wraps: " + message.lineCount)
            compare(list[i].height, message.implicitHeight + 12)
            verify(message.contentWidth <= message.width + 0.5)
        }
        compare(part("logColumn").height, list[0].height + list[1].height + list[2].height + 8)
    }

    // Clicks on the card's own texts reach the mask, which keeps it open.
    function test_cardTextsTakeNoClicks() {
        window.singBoxLogs = entries(2)
        openFromTitleBar()
        clickItem(part("title"))
        clickItem(part("subtitle"))
        compare(window.logDialog, true)
    }

    function test_themeFollowsWhileOpen() {
        window.singBoxLogs = entries(2)
        openFromTitleBar()
        colorIs(part("title").color, "#e6eefa", "dark title")
        colorIs(part("subtitle").color, window.ink3, "subtitle")
        compare(part("subtitle").text, "显示最近运行与 HTTP 调试记录")
        window.dawn = true
        colorIs(part("title").color, "#182338", "light title")
        colorIs(part("copyButton").color, "#202f7bf2", "copy fill")
        colorIs(part("clearButton").color, "#24ffffff", "clear fill")
        window.dawn = false
        colorIs(part("copyButton").color, "#2050aaff", "copy fill")
        colorIs(part("clearButton").color, "#16e6eefa", "clear fill")
    }

    // The engine stand-in started and stopped for real while the modal is open.
    function test_subtitleFollowsTheEngine() {
        passportApi.loginPassword(fakeService.demoPhone, fakeService.demoPassword, false)
        tryCompare(globalData, "loggedIn", true, 10000)
        window.chooseGame(window.allKnownGames[0])
        tryVerify(function() { return window.selectedRouteConfig().length > 0 }, 10000)
        openFromTitleBar()
        compare(part("subtitle").text, "显示最近运行与 HTTP 调试记录")
        colorIs(part("subtitle").color, window.ink3, "idle")

        singBoxManager.setRouteIpList(["10.200.0.0/24"])
        verify(singBoxManager.prepareRuntimeConfig(window.selectedRouteConfig()), singBoxManager.lastError)
        verify(singBoxManager.start(), singBoxManager.lastError)
        tryCompare(singBoxManager, "running", true, 20000)
        compare(part("subtitle").text, "运行中 · 实时输出 + HTTP 调试")
        colorIs(part("subtitle").color, window.neon, "running")
        window.dawn = true
        colorIs(part("subtitle").color, "#00c97c", "running, light")
        window.dawn = false

        singBoxManager.stop()
        tryCompare(singBoxManager, "running", false, 20000)
        compare(part("subtitle").text, "显示最近运行与 HTTP 调试记录")
        globalData.clearSessionData()
        passportApi.clearSession()
        rechargeApi.clearSession()
    }

    // Log lines show as text; a picture address in one is never fetched.
    function test_markupLineShowsAsText() {
        var control = createTemporaryObject(autoTextComponent, window.contentItem,
                                            { text: '<img src="' + fakeService.baseUrl + '/control.png">' })
        tryVerify(function() { return fakeService.requestsTo("/control.png").length > 0 }, 10000)
        control.destroy()

        var line = '<img src="' + fakeService.baseUrl + '/x"> <b>粗体</b> &lt;'
        window.singBoxLogs = []
        window.appendAppLog(line, true, false)
        openFromTitleBar()
        var message = child(rows()[0], "logMessage")
        compare(message.text, line)
        compare(message.textFormat, Text.PlainText)
        compare(child(rows()[0], "logTime").textFormat, Text.PlainText)
        waitForRendering(window.contentItem)
        wait(500)
        compare(fakeService.requestsTo("/x").length, 0)
        verify(harness.saveScreenshot(window.contentItem, "modal-run-log-markup"))
    }
}
