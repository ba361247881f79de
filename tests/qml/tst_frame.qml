import QtQuick
import QtQuick.Window
import QtTest
import Vessin

// The window's frame over the real backend: the title bar with its drag
// area, account chip and window controls; the rail, the page hosts and the
// settings page.
TestCase {
    id: testCase
    name: "WindowFrame"
    when: windowShown
    // The title bar made on its own is drawn inside the test's view.
    visible: true

    Component {
        id: mainComponent
        Main {}
    }

    Component {
        id: titleBarComponent
        TitleBar {
            width: 1360
        }
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }

    function initTestCase() {
        tryVerify(function() { return globalData.commonGamesLoaded && globalData.gamePageLoaded }, 10000)
        wait(200)
    }

    function cleanup() {
        if (globalData.loggedIn) {
            globalData.clearSessionData()
            passportApi.clearSession()
            rechargeApi.clearSession()
        }
        tryCompare(rechargeApi, "busy", false, 10000)
    }

    function signIn() {
        passportApi.loginPassword(fakeService.demoPhone, fakeService.demoPassword, false)
        tryCompare(globalData, "loggedIn", true, 10000)
        tryCompare(rechargeApi, "busy", false, 10000)
    }

    function shownWindow() {
        var window = createTemporaryObject(mainComponent, testCase)
        verify(window, "Main created")
        waitForRendering(window.contentItem)
        return window
    }

    function child(parentItem, name) {
        var found = findChild(parentItem, name)
        verify(found, name)
        return found
    }

    function frameChild(window, name) {
        return child(window.contentItem, name)
    }

    function spy(target, signalName) {
        return createTemporaryObject(signalSpyComponent, testCase, { target: target, signalName: signalName })
    }

    function controlButton(window, kind) {
        var row = frameChild(window, "controlRow")
        for (var i = 0; i < row.children.length; ++i) {
            if (row.children[i].kind === kind)
                return row.children[i]
        }
        fail("no window control " + kind)
    }

    function span(window, item) {
        var frame = frameChild(window, "appFrame")
        var topLeft = item.mapToItem(frame, 0, 0)
        return [Math.round(topLeft.x), Math.round(topLeft.x + item.width)]
    }

    function texts(window) {
        return window.singBoxLogs.map(function(entry) { return entry.text })
    }

    function linesStartingWith(window, prefix) {
        return window.singBoxLogs.filter(function(entry) { return entry.text.indexOf(prefix) === 0 })
    }

    // A deleted object's reference stays, but its properties read undefined.
    function isDestroyed(object) {
        return object.objectName === undefined
    }

    function openPopups(window) {
        window.accountMenu = true
        window.serverMenu = true
        window.modeMenu = true
    }

    function railBlobTarget(index) {
        return 76 + index * 68
    }

    // Title bar

    function test_titleBarSpans() {
        var window = shownWindow()
        var bar = frameChild(window, "titleBar")
        compare(bar.height, 46)
        compare(bar.width, 1360)
        compare(span(window, frameChild(window, "titleDragArea")), [0, 970])
        compare(span(window, frameChild(window, "accountChip")), [1015, 1180])
        compare(span(window, frameChild(window, "logButton")), [1180, 1222])
        compare(span(window, controlButton(window, "min")), [1222, 1268])
        compare(span(window, controlButton(window, "max")), [1268, 1314])
        compare(span(window, controlButton(window, "close")), [1314, 1360])
        var chip = frameChild(window, "accountChip")
        compare(chip.mapToItem(bar, 0, 0).y, 8)
        compare(chip.height, 30)
        compare(frameChild(window, "rail").y, bar.height)
        compare(frameChild(window, "main").y, bar.height)
    }

    function test_titleBarSpansMaximised() {
        var window = shownWindow()
        window.showMaximized()
        tryCompare(window, "expandedLayout", true)
        var frame = frameChild(window, "appFrame")
        tryCompare(frame, "radius", 0)
        var right = Math.round(frame.width)
        verify(right > 1360, "the scene widens")
        compare(span(window, frameChild(window, "titleDragArea")), [0, right - 390])
        compare(span(window, controlButton(window, "close")), [right - 46, right])
        compare(span(window, frameChild(window, "accountChip")), [right - 345, right - 180])
        compare(frameChild(window, "titleBar").radius, 0)
        compare(findChild(controlButton(window, "close"), "controlHoverLayer").radius, 0)
    }

    function test_chipForms_data() {
        return [
            { tag: "signed out, even with a member number", loggedIn: false, userName: "138****8000", vipNum: 5,
              icon: true, initial: false, name: "未登录", badge: false },
            { tag: "signed in, masked phone", loggedIn: true, userName: "138****8000", vipNum: 2,
              icon: false, initial: "1", name: "138****8000", badge: true },
            { tag: "signed in without a phone", loggedIn: true, userName: "已登录", vipNum: 1,
              icon: false, initial: "已", name: "已登录", badge: true },
            { tag: "signed in, no membership", loggedIn: true, userName: "138****8000", vipNum: 0,
              icon: false, initial: "1", name: "138****8000", badge: false },
            { tag: "negative member number", loggedIn: true, userName: "138****8000", vipNum: -1,
              icon: false, initial: "1", name: "138****8000", badge: false }
        ]
    }

    function test_chipForms(data) {
        var bar = createTemporaryObject(titleBarComponent, testCase,
                                        { loggedIn: data.loggedIn, userName: data.userName, vipNum: data.vipNum })
        compare(child(bar, "accountUserIcon").visible, data.icon)
        var initial = child(bar, "accountInitial")
        compare(initial.visible, data.initial !== false)
        if (data.initial !== false)
            compare(initial.text, data.initial)
        compare(child(bar, "accountName").text, data.name)
        compare(child(bar, "accountVipBadge").visible, data.badge)
    }

    function test_chipNameElided() {
        var bar = createTemporaryObject(titleBarComponent, testCase,
                                        { loggedIn: true, userName: "一个非常非常长的用户名称用来测试截断效果" })
        var name = child(bar, "accountName")
        compare(name.width, 88)
        compare(name.elide, Text.ElideRight)
        verify(name.truncated)
    }

    function test_chipRoutes() {
        var window = shownWindow()
        var chip = frameChild(window, "accountChip")
        window.singBoxLogs = []
        window.logDialog = true
        // The modal mask covers the chip while the run log is open; its
        // signal stands for the click.
        frameChild(window, "titleBar").accountChipClicked(chip)
        compare(window.loginDialog, true)
        compare(window.logDialog, false)
        compare(window.accountMenu, false)
        compare(texts(window), ["[UI] 用户中心点击 source=title-account loggedIn=false before=false",
                                "[UI] 未登录，打开登录窗口"])

        window.loginDialog = false
        signIn()
        window.singBoxLogs = []
        mouseClick(chip)
        compare(window.accountMenu, true)
        compare(window.loginDialog, false)
        verify(window.accountMenuAnchor === chip)
        compare(window.accountMenuSource, "title-account")
        tryVerify(function() { return linesStartingWith(window, "[PERF] 用户中心 click-to-next-event=").length === 1 })
        compare(texts(window).slice(0, 3), ["[UI] 用户中心点击 source=title-account loggedIn=true before=false",
                                            "[PERF] 用户中心 visible=true",
                                            "[UI] 用户中心状态 accountMenu=true"])
        verify(/^\[PERF\] 用户中心 click-to-next-event=\d+ms visible=true$/.test(texts(window)[3]), texts(window)[3])

        // The same opener closes it; the other one opens it at its own anchor.
        mouseClick(chip)
        compare(window.accountMenu, false)
        var avatar = frameChild(window, "avatar")
        mouseClick(avatar)
        compare(window.accountMenu, true)
        verify(window.accountMenuAnchor === avatar)
        compare(window.accountMenuSource, "rail-avatar")
        window.toggleAccountMenu(chip, "")
        compare(window.accountMenuSource, "title-account")
        compare(window.accountMenu, true, "another anchor opens rather than closes")
    }

    // The move is asked for once per press, when the pointer has moved 4
    // units with the button held; a press or a click alone asks nothing.
    function test_dragAreaAsksToMove_data() {
        return [
            { tag: "click", path: [], moves: 0 },
            { tag: "3 units", path: [[3, 0]], moves: 0 },
            { tag: "4 units", path: [[4, 0]], moves: 1 },
            { tag: "diagonal under 4", path: [[2, 2], [3, 2]], moves: 0 },
            { tag: "diagonal past 4", path: [[2, 2], [3, 3]], moves: 1 },
            { tag: "a long drag", path: [[1, 0], [5, 1], [40, 8], [120, 30]], moves: 1 },
            { tag: "upwards", path: [[0, -4]], moves: 1 }
        ]
    }

    function test_dragAreaAsksToMove(data) {
        var window = shownWindow()
        var bar = frameChild(window, "titleBar")
        var drag = frameChild(window, "titleDragArea")
        var moves = spy(bar, "moveRequested")
        var position = Qt.point(window.x, window.y)
        var start = Qt.point(400, 20)
        mousePress(drag, start.x, start.y, Qt.LeftButton)
        compare(moves.count, 0, "the press alone asks nothing")
        for (var i = 0; i < data.path.length; ++i)
            mouseMove(drag, start.x + data.path[i][0], start.y + data.path[i][1])
        compare(moves.count, data.moves)
        var last = data.path.length > 0 ? data.path[data.path.length - 1] : [0, 0]
        mouseRelease(drag, start.x + last[0], start.y + last[1], Qt.LeftButton)
        compare(moves.count, data.moves)
        // A moved pointer without a pressed button asks nothing.
        mouseMove(drag, start.x + 60, start.y)
        compare(moves.count, data.moves)
        // Offscreen nothing can move the window; nothing else happens either.
        compare(window.visibility, Window.Windowed)
        compare(Qt.point(window.x, window.y), position)
    }

    // The brand row takes no input: a drag that starts on the logo moves the window.
    function test_dragFromTheLogo() {
        var window = shownWindow()
        var moves = spy(frameChild(window, "titleBar"), "moveRequested")
        var logo = frameChild(window, "titleLogo")
        mousePress(logo, 10, 10)
        mouseMove(logo, 20, 12)
        mouseRelease(logo, 20, 12)
        compare(moves.count, 1)
    }

    function test_maximiseToggle_data() {
        return [
            { tag: "double-click on the drag area", how: "drag" },
            { tag: "the max button", how: "button" }
        ]
    }

    function test_maximiseToggle(data) {
        var window = shownWindow()
        var act = function() {
            if (data.how === "drag")
                mouseDoubleClickSequence(frameChild(window, "titleDragArea"), 500, 23)
            else
                mouseClick(controlButton(window, "max"))
        }
        act()
        tryCompare(window, "visibility", Window.Maximized)
        tryCompare(window.contentItem, "width", 1920)
        tryCompare(window.contentItem, "height", 1080)
        waitForRendering(window.contentItem)
        act()
        tryCompare(window, "visibility", Window.Windowed)
        tryCompare(window.contentItem, "width", 1360)
        tryCompare(window.contentItem, "height", 836)
    }

    function test_otherButtonsOnTheDragArea_data() {
        return [
            { tag: "right", button: Qt.RightButton },
            { tag: "middle", button: Qt.MiddleButton }
        ]
    }

    function test_otherButtonsOnTheDragArea(data) {
        var window = shownWindow()
        var bar = frameChild(window, "titleBar")
        var drag = frameChild(window, "titleDragArea")
        var moves = spy(bar, "moveRequested")
        var toggles = spy(bar, "maximiseToggleRequested")
        mousePress(drag, 300, 20, data.button)
        mouseRelease(drag, 300, 20, data.button)
        mouseDoubleClickSequence(drag, 300, 20, data.button)
        wait(100)
        compare(moves.count, 0)
        compare(toggles.count, 0)
        compare(window.visibility, Window.Windowed)
    }

    function test_idleStripTakesNothing() {
        var window = shownWindow()
        var bar = frameChild(window, "titleBar")
        var signals = ["moveRequested", "maximiseToggleRequested", "accountChipClicked", "runLogRequested"]
        var spies = signals.map(function(name) { return spy(bar, name) })
        mouseClick(bar, 990, 23)
        mouseDoubleClickSequence(bar, 990, 23)
        // Above and below the chip.
        mouseClick(bar, 1100, 3)
        mouseClick(bar, 1100, 43)
        for (var i = 0; i < spies.length; ++i)
            compare(spies[i].count, 0, signals[i])
        compare(window.loginDialog, false)
    }

    function test_minimiseAndClose() {
        var window = shownWindow()
        mouseClick(controlButton(window, "min"))
        tryCompare(window, "visibility", Window.Minimized)
        window.showNormal()
        tryCompare(window, "visibility", Window.Windowed)
        var closing = spy(window, "closing")
        window.boosting = true
        mouseClick(controlButton(window, "close"))
        compare(closing.count, 1, "closed without a prompt, also while accelerating")
        tryCompare(window, "visible", false)
    }

    function test_runLogButton() {
        var window = shownWindow()
        var button = frameChild(window, "logButton")
        window.accountMenu = true
        mouseClick(button)
        compare(window.accountMenu, false)
        compare(window.logDialog, true)
        compare(window.loggedIn, false)
    }

    function test_hoverLayers_data() {
        return [
            { tag: "run log", button: "log", layerColor: "#18ffffff", iconHovered: "ink" },
            { tag: "min", button: "min", layerColor: "#18ffffff", iconHovered: "ink2" },
            { tag: "max", button: "max", layerColor: "#18ffffff", iconHovered: "ink2" },
            { tag: "close", button: "close", layerColor: "#e81123", iconHovered: "white" }
        ]
    }

    function test_hoverLayers(data) {
        var window = shownWindow()
        var button = data.button === "log" ? frameChild(window, "logButton") : controlButton(window, data.button)
        var layer = child(button, data.button === "log" ? "logHoverLayer" : "controlHoverLayer")
        var icon = child(button, data.button === "log" ? "logIcon" : "controlIcon")
        compare(button.hovered, false)
        compare(layer.opacity, 0)
        verify(Qt.colorEqual(icon.color, window.ink2))
        mouseMove(button, button.width / 2, button.height / 2)
        tryCompare(button, "hovered", true)
        verify(layer.opacity < 1, "the layer fades in")
        tryCompare(layer, "opacity", 1, 2000)
        verify(Qt.colorEqual(layer.color, data.layerColor), String(layer.color))
        var expectedIcon = data.iconHovered === "white" ? "white" : window[data.iconHovered]
        tryVerify(function() { return Qt.colorEqual(icon.color, expectedIcon) }, 2000, String(icon.color))
        if (data.button === "close") {
            mousePress(button, button.width / 2, button.height / 2)
            verify(Qt.colorEqual(layer.color, "#bd1020"), "pressed at once: " + layer.color)
            // Release outside, so that the window stays open.
            mouseRelease(button, -200, button.height / 2)
            verify(Qt.colorEqual(layer.color, "#e81123"))
        }
        mouseMove(frameChild(window, "titleDragArea"), 300, 20)
        tryCompare(button, "hovered", false)
        tryCompare(layer, "opacity", 0, 2000)
    }

    function test_closeLayerCorners() {
        var window = shownWindow()
        var close = controlButton(window, "close")
        var layer = child(close, "controlHoverLayer")
        compare(layer.radius, 14)
        var left = child(close, "cornerPatchLeft")
        var bottom = child(close, "cornerPatchBottom")
        compare([left.x, left.y, left.width, left.height], [0, 0, 14, 46])
        compare([bottom.x, bottom.y, bottom.width, bottom.height], [0, 14, 46, 32])
        verify(left.visible && bottom.visible)
        compare(child(controlButton(window, "min"), "cornerPatchLeft").visible, false)
        compare(child(controlButton(window, "max"), "controlHoverLayer").radius, 0)
    }

    function test_titleBarScreenshots() {
        var window = shownWindow()
        mouseMove(controlButton(window, "close"), 20, 20)
        tryCompare(child(controlButton(window, "close"), "controlHoverLayer"), "opacity", 1, 2000)
        verify(harness.saveThemeScreenshots(frameChild(window, "titleBar"), "frame-titlebar", window, "dawn"))
        signIn()
        waitForRendering(window.contentItem)
        verify(harness.saveThemeScreenshots(frameChild(window, "titleBar"), "frame-titlebar-signedin", window, "dawn"))
    }

    // Rail and page switching

    function test_railStart() {
        var window = shownWindow()
        var blob = frameChild(window, "railBlob")
        compare(blob.y, 76, "no animation at start-up")
        compare([blob.x, blob.width, blob.height, blob.radius], [11, 72, 64, 17])
        var rail = frameChild(window, "rail")
        compare(rail.width, 94)
        compare(rail.height, 760)
        compare(frameChild(window, "avatar").mapToItem(rail, 0, 0).y, 708)
        compare(frameChild(window, "avatarDivider").y, 697)
        compare(frameChild(window, "avatarLetter").text, "V")
        compare(frameChild(window, "avatar").border.width, 0)
        compare(frameChild(window, "homePage").visible, true)
        compare(frameChild(window, "settingsPage").visible, false)
        compare(frameChild(window, "gamesPageLoader").active, false)
        compare(frameChild(window, "vipPageLoader").active, false)
        compare(frameChild(window, "vipPageLoader").item, null)
    }

    function test_railCells_data() {
        return [
            { tag: "games", cell: 1, tab: "games" },
            { tag: "settings", cell: 3, tab: "settings" },
            { tag: "home again", cell: 0, tab: "home" }
        ]
    }

    function test_railCells(data) {
        var window = shownWindow()
        var loader = frameChild(window, "gamesPageLoader")
        if (data.tab === "home") {
            window.selectTab("settings", 3)
            tryVerify(function() { return linesStartingWith(window, "[PERF] 页面切换").length === 1 })
        }
        openPopups(window)
        window.singBoxLogs = []
        harness.startMessageCapture()
        mouseClick(frameChild(window, "tabCell" + data.cell))
        compare(window.tab, data.tab)
        compare(window.tabIndex, data.cell)
        compare([window.accountMenu, window.serverMenu, window.modeMenu], [false, false, false])
        tryVerify(function() { return linesStartingWith(window, "[PERF] 页面切换").length === 1 })
        var line = linesStartingWith(window, "[PERF] 页面切换")[0]
        verify(new RegExp("^\\[PERF\\] 页面切换 tab=" + data.tab + " next-event=\\d+ms$").test(line.text), line.text)
        compare(line.error, false)
        compare(harness.capturedMessages("info").filter(function(text) { return text.indexOf("页面切换") >= 0 }), [])
        harness.stopMessageCapture()
        var blob = frameChild(window, "railBlob")
        tryCompare(blob, "y", railBlobTarget(data.cell), 3000)
        verify(Qt.colorEqual(frameChild(window, "tabLabel" + data.cell).color, window.ink))
        for (var i = 0; i < 4; ++i) {
            if (i !== data.cell)
                verify(Qt.colorEqual(frameChild(window, "tabLabel" + i).color, window.ink3), "label " + i)
        }
        compare(frameChild(window, "homePage").visible, data.tab === "home")
        compare(frameChild(window, "settingsPage").visible, data.tab === "settings")
        compare(loader.active, data.tab === "games")
    }

    function test_selectingTheShownTab() {
        var window = shownWindow()
        var blob = frameChild(window, "railBlob")
        var moves = 0
        var watcher = Qt.createQmlObject("import QtQuick; Connections { function onYChanged() { moved() } signal moved() }",
                                         testCase)
        watcher.target = blob
        watcher.moved.connect(function() { ++moves })
        openPopups(window)
        window.nodeDialog = true
        window.logDialog = true
        window.singBoxLogs = []
        // The modal mask covers the rail; the rail's signal stands for the click.
        frameChild(window, "rail").tabClicked("home", 0)
        compare([window.accountMenu, window.serverMenu, window.modeMenu], [false, false, false])
        compare([window.nodeDialog, window.logDialog], [true, true], "the modals stay")
        tryVerify(function() { return linesStartingWith(window, "[PERF] 页面切换 tab=home").length === 1 })
        wait(200)
        compare(moves, 0)
        compare(blob.y, 76)
        watcher.destroy()
    }

    function test_highlightSlides() {
        var window = shownWindow()
        var blob = frameChild(window, "railBlob")
        var highest = 0
        var watcher = Qt.createQmlObject("import QtQuick; Connections { function onYChanged() { moved() } signal moved() }",
                                         testCase)
        watcher.target = blob
        watcher.moved.connect(function() { highest = Math.max(highest, blob.y) })
        var started = Date.now()
        window.selectTab("settings", 3)
        verify(blob.y < railBlobTarget(3), "it moves rather than jumps")
        tryCompare(blob, "y", railBlobTarget(3), 3000)
        var took = Date.now() - started
        verify(took >= 450, "about 500 ms")
        // A stalled machine may skip the frames past the target.
        verify(highest > railBlobTarget(3) || took > 1500, "the back-out curve passes the target: " + highest)

        // A second switch mid-way turns from where the highlight stands.
        window.selectTab("home", 0)
        tryVerify(function() { return blob.y < railBlobTarget(3) - 40 }, 3000)
        var midway = blob.y
        window.selectTab("games", 1)
        verify(Math.abs(blob.y - midway) < 30, "no jump: " + blob.y)
        tryCompare(blob, "y", railBlobTarget(1), 3000)
        watcher.destroy()
    }

    function test_membershipSignedOut() {
        var window = shownWindow()
        window.accountMenu = true
        window.singBoxLogs = []
        harness.startMessageCapture()
        mouseClick(frameChild(window, "tabCell2"))
        var info = harness.capturedMessages("info")
        harness.stopMessageCapture()
        compare(window.tab, "home")
        compare(window.tabIndex, 0)
        compare(window.loginDialog, true)
        compare([window.accountMenu, window.logDialog], [false, false])
        compare(texts(window), ["[PERF] 用户中心 visible=false", "[UI] 未登录，点击会员入口，打开登录窗口"])
        verify(info.indexOf("[UI] 未登录，点击会员入口，打开登录窗口") >= 0, info)
        wait(100)
        compare(linesStartingWith(window, "[PERF] 页面切换").length, 0)
        compare(frameChild(window, "railBlob").y, 76)
        compare(frameChild(window, "vipPageLoader").active, false)
    }

    function test_avatarSignedIn() {
        var window = shownWindow()
        signIn()
        compare(frameChild(window, "avatarLetter").text, window.userName.charAt(0))
        compare(frameChild(window, "avatar").border.width, 3)
        verify(Qt.colorEqual(frameChild(window, "avatar").border.color, "#e8cf9b"))
    }

    // Page hosts

    function test_libraryHost() {
        var window = shownWindow()
        var loader = frameChild(window, "gamesPageLoader")
        compare(loader.asynchronous, true)
        mouseClick(frameChild(window, "tabCell1"))
        compare(loader.active, true)
        tryCompare(loader, "status", Loader.Ready, 5000)
        var page = loader.item
        compare([page.width, page.height], [1218, 716])
        var pages = frameChild(window, "pages")
        compare(loader.mapToItem(pages, 0, 0).x, (pages.width - 1218) / 2)
        compare(page.games, window.games)
        compare(page.categories, window.categories)
        compare(page.selectedGameId, window.gameId)
        compare(page.page, window.gamePage)
        compare(page.totalPages, window.gameTotalPages)
        compare(page.total, window.gameTotal)
        compare(page.busy, gameListApi.busy)
        compare(page.assetRoot, "qrc:/assets")
        compare(page.lightMode, false)
        window.dawn = true
        compare(page.lightMode, true)
        verify(Qt.colorEqual(page.primary, window.primary))
        verify(Qt.colorEqual(page.ink4, window.ink4))
        window.dawn = false
        compare(page.enabled, true)
        compare(page.opacity, 1)
        window.boosting = true
        compare(page.enabled, false)
        compare(page.opacity, 0.68)
        window.boosting = false
        compare(page.enabled, true)

        // Page requests go to the catalogue client; the reply reaches the page through the window.
        fakeService.clearRequests()
        page.pageRequested(2, "射击", "a")
        tryVerify(function() { return fakeService.requestsTo("/api/user/gamelist/pc/page").length === 1 }, 5000)
        var body = fakeService.requestsTo("/api/user/gamelist/pc/page")[0].body
        verify(JSON.stringify(body).indexOf("射击") >= 0, JSON.stringify(body))
        tryCompare(gameListApi, "busy", false, 10000)
        compare(page.games, window.games)
        gameListApi.loadPage(1, "", "")
        tryCompare(gameListApi, "busy", false, 10000)

        // Leaving destroys the page; coming back builds a new one.
        page.searchText = "typed"
        mouseClick(frameChild(window, "tabCell3"))
        compare(loader.active, false)
        compare(loader.item, null)
        tryVerify(function() { return isDestroyed(page) }, 5000, "the page is destroyed")
        mouseClick(frameChild(window, "tabCell1"))
        tryCompare(loader, "status", Loader.Ready, 5000)
        compare(loader.item.searchText, "")
        compare(linesStartingWith(window, "[PERF] 会员页").length, 0, "the library loader logs nothing")
    }

    function test_libraryHostChoosesTheGame() {
        var window = shownWindow()
        var loader = frameChild(window, "gamesPageLoader")
        window.selectTab("games", 1)
        tryCompare(loader, "status", Loader.Ready, 5000)
        var game = window.games[1] || window.games[0]
        loader.item.gameSelected(game)
        compare(window.gameId, String(game.id))
        compare(window.tab, "home")
        compare(window.tabIndex, 0)
        compare(loader.item, null)
        tryCompare(frameChild(window, "railBlob"), "y", 76, 3000)
    }

    function test_membershipHost() {
        var window = shownWindow()
        signIn()
        var loader = frameChild(window, "vipPageLoader")
        compare(loader.asynchronous, true)
        window.singBoxLogs = []
        harness.startMessageCapture()
        var before = Date.now()
        mouseClick(frameChild(window, "tabCell2"))
        compare(window.tab, "vip")
        compare(window.tabIndex, 2)
        compare(loader.active, true)
        verify(window.vipLoaderStartedMs >= before && window.vipLoaderStartedMs <= Date.now())
        compare(loader.status, Loader.Loading, "built in the background")
        tryCompare(loader, "status", Loader.Ready, 10000)
        var info = harness.capturedMessages("info")
        harness.stopMessageCapture()
        var perf = linesStartingWith(window, "[PERF] 会员页")
        compare(perf.length, 2)
        compare(perf[0].text, "[PERF] 会员页 Loader 开始")
        verify(/^\[PERF\] 会员页 Loader status=1 elapsed=\d+ms$/.test(perf[1].text), perf[1].text)
        compare(perf[0].error || perf[1].error, false)
        compare(info.filter(function(text) { return text.indexOf("会员页") >= 0 }), [])

        var page = loader.item
        compare([page.width, page.height], [1218, 716])
        compare(page.visible, true)
        verify(page.api === rechargeApi)
        verify(page.dataStore === globalData)
        compare(page.guid, globalData.userId)
        compare(page.loggedIn, true)
        compare(page.games, window.allKnownGames)
        window.dawn = true
        compare(page.lightMode, true)
        verify(Qt.colorEqual(page.cardFill, window.cardFill))
        verify(Qt.colorEqual(page.edge, window.edge))
        window.dawn = false
        window.boosting = true
        compare([page.enabled, page.opacity], [true, 1], "not dimmed while accelerating")
        window.boosting = false

        page.toastRequested("支付成功", false)
        compare([window.toastText, window.toastWarning], ["支付成功", false])
        harness.startMessageCapture()
        page.traceRequested("[Recharge] 订单参数 {}")
        var traced = harness.capturedMessages("info")
        harness.stopMessageCapture()
        compare(texts(window)[texts(window).length - 1], "[Recharge] 订单参数 {}")
        compare(traced.indexOf("[Recharge] 订单参数 {}"), -1, "the page writes its own console line")
        window.accountMenu = true
        page.loginRequested()
        compare([window.loginDialog, window.accountMenu], [true, false])
        window.loginDialog = false

        // Signing out on the page keeps it, now signed out.
        globalData.clearSessionData()
        compare(window.tab, "vip")
        verify(loader.item === page)
        compare([page.loggedIn, page.guid], [false, 0])

        mouseClick(frameChild(window, "tabCell0"))
        compare(loader.item, null)
        tryVerify(function() { return isDestroyed(page) }, 5000, "the page is destroyed")
        compare(linesStartingWith(window, "[PERF] 会员页").length, 2)
    }

    function test_membershipLeftWhileBuilding() {
        var window = shownWindow()
        signIn()
        var loader = frameChild(window, "vipPageLoader")
        window.singBoxLogs = []
        window.openMembership()
        compare(loader.status, Loader.Loading)
        var firstStart = window.vipLoaderStartedMs
        window.selectTab("home", 0)
        compare(loader.status, Loader.Null)
        wait(500)
        compare(texts(window).filter(function(text) { return text.indexOf("[PERF] 会员页") === 0 }),
                ["[PERF] 会员页 Loader 开始"])
        compare(window.vipLoaderStartedMs, firstStart, "not reset on leaving")
        wait(5)
        window.openMembership()
        tryCompare(loader, "status", Loader.Ready, 10000)
        verify(window.vipLoaderStartedMs > firstStart)
        compare(linesStartingWith(window, "[PERF] 会员页 Loader 开始").length, 2)
        compare(linesStartingWith(window, "[PERF] 会员页 Loader status=").length, 1)
    }

    function test_membershipPageThatCannotBeBuilt() {
        var window = shownWindow()
        signIn()
        var loader = frameChild(window, "vipPageLoader")
        loader.source = "qrc:/nowhere/BrokenPage.qml"
        window.singBoxLogs = []
        ignoreWarning(new RegExp("BrokenPage"))
        window.openMembership()
        tryCompare(loader, "status", Loader.Error, 10000)
        var line = linesStartingWith(window, "[PERF] 会员页 Loader status=")
        compare(line.length, 1)
        verify(/^\[PERF\] 会员页 Loader status=3 elapsed=\d+ms$/.test(line[0].text), line[0].text)
        compare(line[0].error, true)
        compare(loader.item, null)
        compare(window.tab, "vip")
    }

    function test_maximisedPages() {
        var window = shownWindow()
        window.showMaximized()
        tryCompare(window, "expandedLayout", true)
        var pages = frameChild(window, "pages")
        tryVerify(function() { return pages.width > 1218 })
        compare(frameChild(window, "rail").width, 94)
        compare(pages.height, 716)
        var home = frameChild(window, "homePage")
        compare([home.width, home.height], [pages.width, pages.height])
        window.selectTab("settings", 3)
        var settings = frameChild(window, "settingsPage")
        compare([settings.width, settings.height], [1218, 716])
        compare(settings.x, (pages.width - 1218) / 2)
        var loader = frameChild(window, "gamesPageLoader")
        compare([loader.width, loader.height], [1218, 716])
        compare(loader.x, (pages.width - 1218) / 2)
    }

    // Settings page

    function test_themeButtons() {
        var window = shownWindow()
        window.selectTab("settings", 3)
        var night = frameChild(window, "themeButton0")
        var dawnButton = frameChild(window, "themeButton1")
        verify(Qt.colorEqual(night.border.color, window.primary))
        verify(Qt.colorEqual(night.color, "#2050aaff"))
        verify(Qt.colorEqual(dawnButton.border.color, window.ink4))
        verify(Qt.colorEqual(dawnButton.color, "transparent"))
        var logged = window.singBoxLogs.length

        var tokens = ["ink", "ink2", "ink3", "ink4", "primary", "accent", "neon", "cardFill", "edge", "panelBg"]
        var darkValues = tokens.map(function(token) { return String(window[token]) })
        mouseClick(dawnButton)
        compare(window.dawn, true)
        var lightValues = ["#182338", "#b2182338", "#75182338", "#42182338", "#2f7bf2", "#ff7e4d", "#00c97c",
                           "#52ffffff", "#82ffffff", "#cce9eff7"]
        for (var i = 0; i < tokens.length; ++i)
            verify(Qt.colorEqual(window[tokens[i]], lightValues[i]), tokens[i] + ": " + window[tokens[i]])
        verify(Qt.colorEqual(dawnButton.color, "#202f7bf2"))
        verify(Qt.colorEqual(dawnButton.border.color, "#2f7bf2"))
        verify(Qt.colorEqual(night.color, "transparent"))
        verify(Qt.colorEqual(frameChild(window, "titleBar").color, "#5b182338"))
        verify(Qt.colorEqual(frameChild(window, "rail").color, "#42ffffff"))
        mouseClick(dawnButton)
        compare(window.dawn, true, "choosing the shown theme changes nothing")
        mouseClick(night)
        compare(window.dawn, false)
        compare(tokens.map(function(token) { return String(window[token]) }), darkValues)
        verify(Qt.colorEqual(frameChild(window, "titleBar").color, "#0affffff"))
        compare(window.singBoxLogs.length, logged, "no run-log line")
    }

    function test_preferenceSwitches_data() {
        return [
            { tag: "smart", key: "smart", property: "smartRoute", initial: true },
            { tag: "reconnect", key: "reconnect", property: "reconnect", initial: true },
            { tag: "auto", key: "auto", property: "autoStart", initial: false }
        ]
    }

    function test_preferenceSwitches(data) {
        var window = shownWindow()
        window.selectTab("settings", 3)
        var toggle = frameChild(window, "preferenceSwitch_" + data.key)
        var knob = child(toggle, "switchKnob")
        var others = ["smartRoute", "reconnect", "autoStart"].filter(function(name) { return name !== data.property })
        var otherValues = others.map(function(name) { return window[name] })
        compare(window[data.property], data.initial)
        for (var round = 0; round < 2; ++round) {
            var on = window[data.property]
            compare(knob.x, on ? 20 : 2)
            verify(Qt.colorEqual(toggle.color, on ? window.neon : "#20e6eefa"), String(toggle.color))
            mouseClick(toggle, 30, 10)
            compare(window[data.property], !on)
        }
        compare(others.map(function(name) { return window[name] }), otherValues)
    }

    // The words that name the system are this system's.
    function test_systemTexts() {
        var window = shownWindow()
        compare(frameChild(window, "versionText").text, "Linux 版 · v3.2.1")
        window.selectTab("settings", 3)
        compare(frameChild(window, "aboutVersionText").text, "Linux 版 v3.2.1 · 双链路加速引擎 · 检查更新")
        compare(child(frameChild(window, "preferenceCard_auto"), "preferenceDescription").text,
                "登录桌面后静默启动到托盘，打开游戏前加速已就绪。")
    }

    // Screenshots of every page in both themes

    function test_pageScreenshots() {
        var window = shownWindow()
        signIn()
        var loader = frameChild(window, "gamesPageLoader")
        var pages = [
            { name: "home", index: 0 },
            { name: "games", index: 1 },
            { name: "vip", index: 2 },
            { name: "settings", index: 3 }
        ]
        for (var i = 0; i < pages.length; ++i) {
            window.selectTab(pages[i].name, pages[i].index)
            if (pages[i].name === "games")
                tryCompare(loader, "status", Loader.Ready, 10000)
            if (pages[i].name === "vip")
                tryCompare(frameChild(window, "vipPageLoader"), "status", Loader.Ready, 10000)
            tryCompare(frameChild(window, "railBlob"), "y", railBlobTarget(pages[i].index), 3000)
            waitForRendering(window.contentItem)
            verify(harness.saveThemeScreenshots(window.contentItem, "frame-tab-" + pages[i].name, window, "dawn"))
        }
    }
}
