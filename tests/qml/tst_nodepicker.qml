import QtQuick
import QtTest
import Vessin
import "qrc:/qt/qml/Vessin/NodePickerLogic.js" as NodePickerLogic

// The node picker in the real window, signed in to the fake service: its
// request states and its route rows, the routes coming from the fake's node
// list through the real acceleration client.
TestCase {
    id: testCase
    name: "NodePicker"
    when: windowShown

    readonly property string nodeListPath: "/api/user/points/node-lists"

    Component {
        id: mainComponent
        Main {}
    }

    Component {
        id: autoTextComponent
        Text {}
    }

    property var window: null
    property var game: null

    function initTestCase() {
        tryVerify(function() { return globalData.commonGamesLoaded && globalData.gamePageLoaded }, 10000)
        passportApi.loginPassword(fakeService.demoPhone, fakeService.demoPassword, false)
        tryCompare(globalData, "loggedIn", true, 10000)
    }

    function init() {
        tryCompare(gameListApi, "busy", false, 10000)
        tryCompare(acceleratorApi, "busy", false, 10000)
        window = createTemporaryObject(mainComponent, testCase)
        verify(window)
        game = window.allKnownGames[1]
        verify(game)
        window.chooseGame(game)
        tryCompare(window, "routesLoading", false, 10000)
        tryCompare(acceleratorApi, "busy", false, 10000)
        window.nodeDialog = true
    }

    function cleanup() {
        fakeService.clearFaults()
    }

    function child(parentItem, name) {
        var found = findChild(parentItem, name)
        verify(found, name)
        return found
    }

    function picker() {
        return child(window.contentItem, "nodeModal")
    }

    function part(name) {
        return child(picker(), name)
    }

    function colorIs(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), (what || "") + ": " + actual + " is not " + expected)
    }

    function route(index, extra) {
        var map = { id: "r" + index, name: "线路 " + index, web_url: "r" + index + ".node.vessin.invalid",
                    source_group: "shared_list", note: "测试" }
        for (var key in extra)
            map[key] = extra[key]
        return map
    }

    function routes(count) {
        var list = []
        for (var i = 0; i < count; ++i)
            list.push(route(i, { cur: i, cap: i % 2 === 0 ? 0 : 50 }))
        return list
    }

    // The current game's routes replaced at the fake and fetched again.
    function serve(list) {
        verify(fakeService.setRoutes(game.package_name, list))
        window.requestRoutes("test")
        tryCompare(window, "routesLoading", false, 10000)
        tryCompare(acceleratorApi, "busy", false, 10000)
        waitForRendering(window.contentItem)
    }

    function rows(repeaterName) {
        var repeater = part(repeaterName)
        var items = []
        for (var i = 0; i < repeater.count; ++i)
            items.push(repeater.itemAt(i))
        return items
    }

    function textOf(row, name) {
        return child(row, name).text
    }

    // Scrolls the row into the list's view first.
    function clickRow(row) {
        var scroll = part("nodeScroll")
        scroll.contentY = Math.max(0, Math.min(row.y, scroll.contentHeight - scroll.height))
        waitForRendering(window.contentItem)
        mouseClick(row, row.width / 2, row.height / 2)
    }

    // Request states

    function test_noRoutesWithoutError() {
        window.nodes = []
        window.routeError = ""
        waitForRendering(window.contentItem)
        verify(part("noRoutesBlock").visible)
        compare(part("noRoutesMessage").text, "暂无实时线路数据")
        colorIs(part("noRoutesMessage").color, window.ink2, "message")
        compare(part("noRoutesHint").text, "线路由服务端提供，不再使用本地演示数据")
        verify(part("retryButton").visible)
        verify(!part("headerRow").visible)
        verify(!part("loadingText").visible)
        compare(part("title").text, "选择加速线路")
        compare(part("subtitle").text, "服务端实时返回 · 请选择线路")
        colorIs(part("subtitle").color, window.ink3, "subtitle")
        verify(harness.saveThemeScreenshots(window.contentItem, "node-picker-empty", window, "dawn"))

        // The retry asks again and shows the loading state until the answer.
        fakeService.delayAnswers(nodeListPath, 800)
        fakeService.clearRequests()
        var retry = part("retryButton")
        mouseClick(retry, retry.width / 2, retry.height / 2)
        compare(window.routesLoading, true)
        compare(part("subtitle").text, "正在获取实时线路…")
        colorIs(part("subtitle").color, window.primary, "subtitle while loading")
        verify(part("loadingText").visible)
        compare(part("loadingText").text, "正在从服务器获取当前游戏的线路…")
        verify(!part("noRoutesBlock").visible)
        verify(window.singBoxLogs.some(function(entry) {
            return entry.text === "[UI] 请求实时线路 reason=node-dialog-retry gameId=" + game.id
        }))
        verify(harness.saveThemeScreenshots(window.contentItem, "node-picker-loading", window, "dawn"))
        tryCompare(window, "routesLoading", false, 10000)
        compare(fakeService.requestsTo(nodeListPath).length, 1)
        verify(part("headerRow").visible)
    }

    function test_failedAndEmptyReplies_data() {
        return [
            { tag: "empty list", fault: false, message: "当前游戏暂无可用线路" },
            { tag: "failed request", fault: true, message: "" }
        ]
    }

    function test_failedAndEmptyReplies(data) {
        if (data.fault)
            fakeService.failWithStatus(nodeListPath, 500)
        serve([])
        verify(window.routeError.length > 0)
        if (data.message)
            compare(window.routeError, data.message)
        verify(part("noRoutesBlock").visible)
        compare(part("noRoutesMessage").text, window.routeError)
        colorIs(part("noRoutesMessage").color, window.accent, "message")
        compare(part("noRoutesHint").text, "请检查登录状态或稍后重试")
        verify(part("retryButton").visible)
        compare(rows("selectableRows").length, 0)
        verify(!part("fullSeparator").visible)
        if (data.fault)
            verify(harness.saveThemeScreenshots(window.contentItem, "node-picker-error", window, "dawn"))
    }

    // A long failure text stays on one line, centred, cut by the list's edges.
    function test_longErrorStaysOnOneLine() {
        window.nodes = []
        window.routeError = "线路加载失败：".repeat(12)
        var message = part("noRoutesMessage")
        compare(message.lineCount, 1)
        verify(message.contentWidth > message.width)
        compare(message.elide, Text.ElideNone)
        compare(message.horizontalAlignment, Text.AlignHCenter)
        verify(part("nodeScroll").clip)
    }

    function test_signedOutShowsNoRetry() {
        window.nodes = []
        window.routeError = ""
        // The picker's own input: the window's signed-in state.
        picker().loggedIn = false
        verify(!part("retryButton").visible)
        compare(part("noRoutesMessage").text, "暂无实时线路数据")
    }

    function test_reloadKeepsTheListedRoutes() {
        serve(routes(3))
        fakeService.delayAnswers(nodeListPath, 800)
        window.requestRoutes("test")
        verify(part("loadingText").visible)
        verify(part("headerRow").visible)
        compare(rows("selectableRows").length, 3)
        tryVerify(function() { return part("loadingText").y < part("headerRow").y })
        tryCompare(window, "routesLoading", false, 10000)
        verify(!part("loadingText").visible)
    }

    function test_closeButton() {
        var button = part("closeButton")
        mouseClick(button, button.width / 2, button.height / 2)
        compare(window.nodeDialog, false)
        verify(!picker().visible)
        verify(!child(window.contentItem, "modalMask").visible)
    }

    // Geometry

    function test_cardAndColumnGeometry() {
        serve(routes(9))
        var card = picker()
        var origin = card.mapToItem(child(window.contentItem, "appFrame"), 0, 0)
        compare(origin.x, 430)
        compare(origin.y, 108)
        compare(card.width, 500)
        compare(card.height, 620)
        colorIs(card.color, "#f2070c18", "dark fill")
        window.dawn = true
        colorIs(card.color, "#f4e9eff7", "light fill")
        colorIs(card.border.color, "#82ffffff", "light edge")
        window.dawn = false
        var scroll = part("nodeScroll")
        compare([scroll.x, scroll.y, scroll.width, scroll.height], [14, 74, 472, 532])
        var column = part("nodeColumn")
        compare(column.selectionColumnWidth, 110)
        compare(part("routesHeader").width, 362)
        compare(part("routesHeader").text, "可用线路")
        compare(part("selectionHeader").width, 110)
        compare(part("selectionHeader").text, "选择对象")
        var row = rows("selectableRows")[0]
        compare(row.width, 472)
        compare(row.height, 68)
        compare(child(row, "textColumn").width, 275)
        compare(child(row, "nameText").width, 204)
        // Nine rows, a header and a separator are taller than the list: it scrolls.
        verify(column.height > scroll.height)
        scroll.contentY = scroll.contentHeight - scroll.height
        waitForRendering(window.contentItem)
        verify(harness.saveThemeScreenshots(window.contentItem, "node-picker-full-rows", window, "dawn"))
        scroll.contentY = 0
    }

    // Closed and opened again, the picker is the same one, scrolled where it was left.
    function test_reopensWhereItWasLeft() {
        serve(routes(12))
        var scroll = part("nodeScroll")
        verify(scroll.contentHeight > scroll.height)
        var card = picker()
        scroll.contentY = 150
        window.nodeDialog = false
        verify(!card.visible)
        window.openNodePicker()
        compare(window.nodeDialog, true)
        verify(picker() === card)
        verify(card.visible)
        compare(part("nodeScroll").contentY, 150)
    }

    function test_shortListDoesNotScroll() {
        serve(routes(2))
        var scroll = part("nodeScroll")
        verify(part("nodeColumn").height < scroll.height)
        var row = rows("selectableRows")[1]
        mouseDrag(row, 100, 30, 0, -200)
        compare(scroll.contentY, 0)
    }

    // Route rows

    function test_rowLists_data() {
        return [
            { tag: "no routes", count: 0 },
            { tag: "seven", count: 7 },
            { tag: "eight", count: 8 },
            { tag: "nine", count: 9 }
        ]
    }

    function test_rowLists(data) {
        var list = routes(data.count)
        serve(list)
        compare(window.nodes.length, data.count)
        var selectable = rows("selectableRows")
        var full = rows("fullRows")
        compare(selectable.length, Math.min(7, data.count))
        compare(full.length, Math.max(0, data.count - 7))
        compare(part("fullSeparator").visible, data.count > 7)
        compare(part("fullSeparator").text, "已满线路 · 暂不可连接")
        compare(part("headerRow").visible, data.count > 0)
        for (var i = 0; i < selectable.length; ++i) {
            compare(textOf(selectable[i], "nameText"), "线路 " + i)
            compare(textOf(selectable[i], "loadLabel"), i % 2 === 0 ? "可用" : i + "/50")
            compare(textOf(selectable[i], "typeText"), "共享节点")
            compare(textOf(selectable[i], "detailText"), "测试")
            verify(child(selectable[i], "selectionBox").visible)
            verify(!child(selectable[i], "fullColumn").visible)
            compare(selectable[i].opacity, 1)
            compare(child(selectable[i], "clickArea").cursorShape, Qt.PointingHandCursor)
        }
        for (var j = 0; j < full.length; ++j) {
            var index = 7 + j
            compare(textOf(full[j], "nameText"), "线路 " + index)
            compare(textOf(full[j], "fullLoadText"), index % 2 === 0 ? "满载" : index + "/50")
            compare(textOf(full[j], "unavailableText"), "不可选择")
            compare(textOf(full[j], "detailText"), "线路已满")
            verify(!child(full[j], "selectionBox").visible)
            fuzzyCompare(full[j].opacity, 0.52, 0.001)
            compare(full[j].selected, false)
            compare(full[j].nodeId, "")
            compare(child(full[j], "clickArea").cursorShape, Qt.ForbiddenCursor)
            colorIs(child(full[j], "nameText").color, window.ink2, "full name")
            compare(child(full[j], "nameText").font.weight, Font.Normal)
            colorIs(child(full[j], "fullLoadText").color, window.accent, "full load")
        }
        // The automatic choice is the one selected row.
        var chosen = selectable.filter(function(row) { return row.selected })
        compare(chosen.length, data.count > 0 ? 1 : 0)
        if (data.count > 0) {
            compare(chosen[0].nodeId, window.selectedNode.id)
            compare(textOf(chosen[0], "radioLabel"), "已选择")
            colorIs(child(chosen[0], "radioLabel").color, window.primary, "selected label")
            verify(child(chosen[0], "radioDot").visible)
            compare(chosen[0].border.width, 2)
            colorIs(chosen[0].border.color, chosen[0].kindColor, "selected border")
            colorIs(chosen[0].color, "#2050aaff", "selected fill")
            colorIs(child(chosen[0], "selectionBox").border.color, window.primary, "selected box")
        }
        var others = selectable.filter(function(row) { return !row.selected })
        for (var k = 0; k < others.length; ++k) {
            compare(textOf(others[k], "radioLabel"), "选择")
            verify(!child(others[k], "radioDot").visible)
            compare(others[k].border.width, 1)
            colorIs(others[k].color, "#0de6eefa", "fill")
        }
        if (data.count === 8)
            verify(harness.saveThemeScreenshots(window.contentItem, "node-picker-rows", window, "dawn"))
    }

    function test_loadFigures_data() {
        return [
            { tag: "cap 0", cur: 3, cap: 0, selectable: "可用", full: "满载" },
            { tag: "12 of 50", cur: 12, cap: 50, selectable: "12/50", full: "12/50" },
            { tag: "over capacity", cur: 70, cap: 50, selectable: "70/50", full: "70/50" },
            { tag: "no figures", selectable: "可用", full: "满载" }
        ]
    }

    function test_loadFigures(data) {
        var list = routes(7)
        var extra = {}
        if (data.cur !== undefined) {
            extra.cur = data.cur
            extra.cap = data.cap
        }
        list[0] = route(0, extra)
        list.push(route(7, extra))
        serve(list)
        compare(textOf(rows("selectableRows")[0], "loadLabel"), data.selectable)
        compare(textOf(rows("fullRows")[0], "fullLoadText"), data.full)
    }

    function test_choosingARow() {
        serve(routes(3))
        var second = rows("selectableRows")[1]
        clickRow(second)
        compare(window.selectedNode.id, "r1")
        compare(window.line, "线路 1")
        compare(window.nodeDialog, false)
        compare(window.toastText, "已切换节点：线路 1")
        compare(window.toastWarning, false)
        tryCompare(window, "routeConfigLoading", false, 10000)

        // Choosing the selected row again repeats the whole choice.
        window.nodeDialog = true
        fakeService.clearRequests()
        window.toast("")
        var again = rows("selectableRows")[1]
        compare(again.selected, true)
        clickRow(again)
        compare(window.nodeDialog, false)
        compare(window.toastText, "已切换节点：线路 1")
        tryVerify(function() { return fakeService.requestsTo("/api/user/node/config").length === 1 }, 10000)
    }

    function test_fullRowsOnlyWarn_data() {
        return [
            { tag: "a row from the eighth on", list: "fullRows", index: 1 },
            { tag: "a full route among the first seven", list: "selectableRows", index: 2 }
        ]
    }

    function test_fullRowsOnlyWarn(data) {
        var list = routes(9)
        list[2] = route(2, { full: true, cur: 50, cap: 50 })
        serve(list)
        var selected = window.selectedNode
        var line = window.line
        var row = rows(data.list)[data.index]
        if (data.list === "selectableRows") {
            // Drawn like any selectable row.
            compare(textOf(row, "loadLabel"), "50/50")
            compare(textOf(row, "radioLabel"), "选择")
        }
        fakeService.clearRequests()
        clickRow(row)
        compare(window.toastText, "该节点已满，请选择其他节点")
        compare(window.toastWarning, true)
        compare(window.nodeDialog, true)
        verify(window.selectedNode === selected)
        compare(window.line, line)
        wait(100)
        compare(fakeService.requestsTo("/api/user/node/config").length, 0)
    }

    function test_selectedState() {
        serve(routes(9))
        // Nothing selected: no row is.
        window.selectedNode = {}
        compare(rows("selectableRows").filter(function(row) { return row.selected }).length, 0)
        // A selected route standing eighth shows no selected row.
        window.selectedNode = window.nodes[7]
        compare(rows("selectableRows").filter(function(row) { return row.selected }).length, 0)
        compare(rows("fullRows")[0].selected, false)
        // The same route with its configuration is still the same row.
        var withConfig = JSON.parse(JSON.stringify(window.nodes[3]))
        withConfig.config = { outbounds: [] }
        window.selectedNode = withConfig
        compare(rows("selectableRows")[3].selected, true)
    }

    function test_identityKey_data() {
        return [
            { tag: "id", node: { id: "a", node_id: "b", name: "n" }, key: "a" },
            { tag: "empty id: node_id", node: { id: "", node_id: 17, route_id: "c" }, key: "17" },
            { tag: "id 0: route_id", node: { id: 0, node_id: false, route_id: "c" }, key: "c" },
            { tag: "key", node: { id: null, key: "k", name: "n" }, key: "k" },
            { tag: "name last", node: { id: "", name: "线路 A" }, key: "线路 A" },
            { tag: "nothing", node: { id: "", name: "" }, key: "" },
            { tag: "no record", node: null, key: "" }
        ]
    }

    function test_identityKey(data) {
        compare(NodePickerLogic.identityKey(data.node), data.key)
    }

    // Routes that carry no address and no id: the rows tell them apart by name.
    function test_rowKeyFallsBackToTheName() {
        serve([
            { name: "甲线", source_group: "shared_list" },
            { name: "乙线", source_group: "shared_list" },
            { name: "甲线", source_group: "shared_list", note: "同名" }
        ])
        var selectable = rows("selectableRows")
        compare(window.nodes[0].id, "")
        compare(selectable[0].nodeId, "甲线")
        compare(selectable[1].nodeId, "乙线")
        window.selectedNode = window.nodes[1]
        compare(selectable.map(function(row) { return row.selected }), [false, true, false])
        // Two rows with the same key are both drawn selected.
        window.selectedNode = window.nodes[0]
        compare(selectable.map(function(row) { return row.selected }), [true, false, true])
    }

    function test_kinds_data() {
        return [
            { tag: "native", route: { source_group: "native_list", note: "东京" }, color: "neon", icon: "shield",
              badge: "独享节点", detail: "原生住宅 · 东京", fullDetail: "原生住宅 · 线路已满" },
            { tag: "shared list with IDC in its name", route: { source_group: "shared_list", name: "IDC 上海", note: "" },
              color: "#a879ff", icon: "link", badge: "独享节点", detail: "IDC 专线 · 可用线路",
              fullDetail: "IDC 专线 · 线路已满" },
            { tag: "isp", route: { source_group: "isp_list", note: "电信" }, color: "#ffb14d", icon: "bolt",
              badge: "独享节点", detail: "运营商 · 电信", fullDetail: "运营商 · 线路已满" },
            { tag: "shared", route: { source_group: "shared_list", note: "广州" }, color: "primary", icon: "globe",
              badge: "共享节点", detail: "广州", fullDetail: "线路已满" },
            { tag: "standard", route: { source_group: "other", source: "x", note: "" }, color: "#49d8ff",
              icon: "globe", badge: "独享节点", detail: "专线节点 · 可用线路", fullDetail: "专线节点 · 线路已满" }
        ]
    }

    // Eight routes of the kind: the fake groups routes by their list.
    function test_kinds(data) {
        var list = []
        for (var r = 0; r < 8; ++r)
            list.push(route(r, data.route))
        serve(list)
        var color = window[data.color] !== undefined ? window[data.color] : data.color
        var rowsToCheck = [rows("selectableRows")[0], rows("fullRows")[0]]
        for (var i = 0; i < rowsToCheck.length; ++i) {
            var row = rowsToCheck[i]
            colorIs(row.kindColor, color, "kind colour")
            compare(child(row, "kindIcon").name, data.icon)
            colorIs(child(row, "kindIcon").color, color, "icon")
            colorIs(child(row, "kindBox").border.color, color, "icon box")
            compare(textOf(row, "typeText"), data.badge)
            colorIs(child(row, "typeBadge").border.color, color, "badge")
            fuzzyCompare(child(row, "typeBadge").color.a, 0.16, 0.01)
            colorIs(child(row, "detailText").color, color, "detail")
        }
        compare(textOf(rowsToCheck[0], "detailText"), data.detail)
        compare(textOf(rowsToCheck[1], "detailText"), data.fullDetail)
        window.dawn = true
        fuzzyCompare(child(rowsToCheck[0], "typeBadge").color.a, 0.12, 0.01)
        if (data.color === "neon" || data.color === "primary")
            colorIs(rowsToCheck[0].kindColor, window[data.color], "light kind colour")
        window.dawn = false
    }

    function test_longTextsAreElidedOnlyInSelectableRows() {
        var longText = "很长的线路说明".repeat(12)
        var list = routes(7)
        list[0] = route(0, { name: "超长线路名称".repeat(10), note: longText })
        list.push(route(7, { name: "超长线路名称".repeat(10), note: longText, source_group: "isp_list" }))
        serve(list)
        var first = rows("selectableRows")[0]
        var full = rows("fullRows")[0]
        verify(child(first, "nameText").truncated)
        verify(child(first, "detailText").truncated)
        verify(child(full, "nameText").truncated)
        // The full row's detail line has no note and is never cut.
        compare(textOf(full, "detailText"), "运营商 · 线路已满")
        verify(!child(full, "detailText").truncated)
    }

    // Route names and notes come from the service: they show as text and a
    // picture address in them is never fetched.
    function test_markupInRoutesShowsAsText() {
        var control = createTemporaryObject(autoTextComponent, window.contentItem,
                                            { text: '<img src="' + fakeService.baseUrl + '/control.png">' })
        tryVerify(function() { return fakeService.requestsTo("/control.png").length > 0 }, 10000)
        control.destroy()

        var name = '<img src="' + fakeService.baseUrl + '/x.png"><b>粗</b>'
        var note = '<img src="' + fakeService.baseUrl + '/note.png"> &amp;'
        var list = routes(7)
        list[0] = route(0, { name: name, note: note })
        list.push(route(7, { name: name, note: note }))
        serve(list)
        window.nodes = []
        window.routeError = '<img src="' + fakeService.baseUrl + '/error.png">'
        waitForRendering(window.contentItem)
        compare(part("noRoutesMessage").text, window.routeError)
        compare(part("noRoutesMessage").textFormat, Text.PlainText)
        serve(list)
        var rowsToCheck = [rows("selectableRows")[0], rows("fullRows")[0]]
        for (var i = 0; i < rowsToCheck.length; ++i) {
            compare(textOf(rowsToCheck[i], "nameText"), name)
            compare(child(rowsToCheck[i], "nameText").textFormat, Text.PlainText)
            compare(child(rowsToCheck[i], "detailText").textFormat, Text.PlainText)
        }
        compare(textOf(rowsToCheck[0], "detailText"), note)
        waitForRendering(window.contentItem)
        wait(500)
        compare(fakeService.requestsTo("/x.png").length, 0)
        compare(fakeService.requestsTo("/note.png").length, 0)
        compare(fakeService.requestsTo("/error.png").length, 0)
        verify(harness.saveScreenshot(window.contentItem, "node-picker-markup"))
    }
}
