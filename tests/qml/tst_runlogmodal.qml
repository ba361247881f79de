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

    // The rows the view has made, by entry index (null for the rows out of view).
    function rows() {
        var view = part("logScroll")
        var list = []
        for (var i = 0; i < view.count; ++i)
            list.push(view.itemAtIndex(i))
        return list
    }

    function bottomOffset(scroll) {
        return scroll.originY + Math.max(0, scroll.contentHeight - scroll.height)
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
        var shown = rows().filter(function(row) { return row !== null })
        verify(shown.length > 0)
        var message = child(shown[shown.length - 1], "logMessage")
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
        compare([empty.y, empty.width, empty.height], [0, 732, 34])
        compare(part("logScroll").count, 0)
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
        compare(part("logScroll").count, 0)
        verify(part("emptyText").visible)
        tryCompare(part("logScroll"), "contentY", 0)
        // The next line from any source fills it again.
        window.appendAppLog("[UI] 新的一行", false, false)
        compare(part("logScroll").count, 1)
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
        // The wheel scrolls up, and the view stays there while rows of other
        // heights come into view.
        var bottom = scroll.contentY
        for (var i = 0; i < 6; ++i)
            mouseWheel(scroll, scroll.width / 2, scroll.height / 2, 0, 120)
        tryVerify(function() { return !scroll.moving && scroll.contentY < bottom - 200 }, 5000,
                  "scrolled up: " + scroll.contentY + " from " + bottom)
        var scrolled = scroll.contentY
        waitForRendering(window.contentItem)
        wait(200)
        compare(scroll.contentY, scrolled)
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

    function shownMessages() {
        var model = part("logRows")
        var list = []
        for (var i = 0; i < model.count; ++i)
            list.push(model.get(i).message)
        return list
    }

    function logMessages() {
        return window.singBoxLogs.map(function(entry) { return entry.text })
    }

    // Closed, the modal has no rows at all; open, it makes those in view.
    function test_rowsOnlyWhileOpen() {
        window.singBoxLogs = entries(300)
        // Never opened, the modal is not built at all.
        verify(!findChild(window.contentItem, "logModal"))
        window.appendAppLog("[UI] 关闭时的新行", false, false)

        openFromTitleBar()
        compare(part("logScroll").count, 300)
        var made = children(part("logColumn"), "logRow").length
        verify(made > 0 && made < 60, made + " rows made")
        compare(shownMessages(), logMessages())

        window.logDialog = false
        compare(part("logScroll").count, 0)
        compare(children(part("logColumn"), "logRow").length, 0)
        window.appendAppLog("[UI] 关闭后的新行", false, false)
        compare(part("logScroll").count, 0)

        openFromTitleBar()
        compare(part("logScroll").count, 300)
        compare(shownMessages(), logMessages())
    }

    function children(parentItem, name) {
        var found = []
        for (var i = 0; i < parentItem.children.length; ++i) {
            if (parentItem.children[i].objectName === name && parentItem.children[i].visible)
                found.push(parentItem.children[i])
        }
        return found
    }

    // While open, the rows follow every change of the log, the cuts back to
    // 300 that move the "[GameIP]" entries to the front included, and the
    // view stays on the newest line; copying gives the rows' order.
    function test_rowsFollowTheLog_data() {
        return [
            { tag: "300 others and one more", important: 0, others: 300, appended: ["新的一行"] },
            { tag: "5 important among 296 others", important: 5, others: 296, appended: ["新的一行"] },
            { tag: "25 important among 276 others", important: 25, others: 276, appended: ["新的一行"] },
            { tag: "an important line past the cap", important: 5, others: 295, appended: ["[GameIP] 新地址", "其后一行"] },
            { tag: "a burst of lines", important: 3, others: 290, appended: ["一\n二\n三\n四\n五\n六\n七\n八\n九\n十\n十一"] }
        ]
    }

    function test_rowsFollowTheLog(data) {
        // The important entries spread evenly among the others.
        var total = data.important + data.others
        var importantAt = {}
        for (var k = 0; k < data.important; ++k)
            importantAt[Math.floor(k * total / data.important)] = true
        var list = []
        for (var i = 0; i < total; ++i) {
            var important = importantAt[i] === true
            list.push({ time: "10:00:00", text: (important ? "[GameIP] 地址 " : "行 ") + i, error: false, important: important })
        }
        window.singBoxLogs = list
        openFromTitleBar()
        compare(shownMessages(), logMessages())
        var scroll = part("logScroll")
        for (i = 0; i < data.appended.length; ++i) {
            scroll.contentY = scroll.originY
            window.appendAppLog(data.appended[i], false, false)
            compare(shownMessages(), logMessages(), "after " + data.appended[i])
        }
        verify(window.singBoxLogs.length <= 300)
        expectAtBottom(scroll)
        var newest = scroll.itemAtIndex(scroll.count - 1)
        verify(newest, "the newest row is made")
        compare(child(newest, "logMessage").text, logMessages()[logMessages().length - 1])
        fuzzyCompare(newest.mapToItem(scroll, 0, newest.height).y, scroll.height, 0.5)

        clickItem(part("copyButton"))
        compare(harness.clipboardText(), window.singBoxLogs.map(function(entry) {
            return "[" + entry.time + "] " + entry.text
        }).join("\n"))

        // A list unrelated to the one shown replaces every row.
        window.singBoxLogs = entries(4, "另一份 ")
        compare(shownMessages(), ["另一份 0", "另一份 1", "另一份 2", "另一份 3"])
        window.singBoxLogs = []
        compare(part("logScroll").count, 0)
        verify(part("emptyText").visible)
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
