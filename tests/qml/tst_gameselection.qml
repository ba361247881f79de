import QtQuick
import QtTest
import Vessin

// The window's game selection over the real catalogue client and the fake
// service, signed out (no route requests).
TestCase {
    id: testCase
    name: "GameSelection"
    when: windowShown

    readonly property string detailPath: "/api/user/gamelist/pc/detail"
    readonly property string pagePath: "/api/user/gamelist/pc/page"

    Component {
        id: mainComponent
        Main {}
    }

    function initTestCase() {
        tryVerify(function() { return globalData.commonGamesLoaded && globalData.gamePageLoaded }, 10000)
    }

    // A reply to an earlier test's request would change the lists mid-test.
    function init() {
        tryCompare(gameListApi, "busy", false, 10000)
    }

    // A test that gave the store a catalogue page of its own sets this.
    property bool pageReplaced: false

    function cleanup() {
        fakeService.clearFaults()
        if (pageReplaced) {
            pageReplaced = false
            gameListApi.loadPage(1, "", "")
            tryVerify(function() { return globalData.games.length > 1 }, 10000)
        }
    }

    function createWindow() {
        var window = createTemporaryObject(mainComponent, testCase)
        verify(window)
        return window
    }

    function texts(window) {
        return window.singBoxLogs.map(function(entry) { return entry.text })
    }

    function logged(window, prefix) {
        return window.singBoxLogs.filter(function(entry) { return entry.text.indexOf(prefix) === 0 })
    }

    function detailRequestsFor(packageName) {
        return fakeService.requestsTo(detailPath).filter(function(request) {
            return request.body.package_name === packageName
        })
    }

    // A known game that has not been asked for in this run yet (the first is
    // left to the list-change test).
    property int nextGame: 1
    function freshGame(window) {
        var games = window.allKnownGames
        verify(nextGame < games.length, "enough seeded games")
        return games[nextGame++]
    }

    function test_listChangeSelectsTheFirstKnownGame() {
        var window = createWindow()
        compare(window.gameId, "lol")
        fakeService.clearRequests()
        gameListApi.loadCommon()
        var first = globalData.commonGames[0]
        tryCompare(window, "gameId", String(first.id), 10000)
        compare(window.server, first.servers[0])
        compare(window.selectedGame.package_name, first.package_name)
        // Its address list comes with the detail.
        tryVerify(function() { return window.gameIpList(window.selectedGame).length > 0 }, 10000)
        compare(window.gameDetailLoading, false)
        compare(detailRequestsFor(first.package_name).length, 1)
        var key = first.package_name + "\u001f" + first.country
        compare(window.gameDetailKey, key)
        compare(window.loadedGameDetailKeys[key], true)
        var gameIp = logged(window, "[GameIP] 服务端IP列表 package=" + first.package_name)
        compare(gameIp.length, 1)
        compare(gameIp[0].important, true)
        compare(gameIp[0].error, false)
        verify(logged(window, "[UI] 请求游戏详情 reason=game-selected package=" + first.package_name).length === 1)
        compare(fakeService.requestsTo("/api/user/points/node-lists").length, 0)
        // An id that no list holds makes the first known game current.
        window.chooseGame(window.allKnownGames[window.allKnownGames.length - 1].id)
        window.chooseGame("no-such-game")
        compare(window.gameId, String(first.id))
    }

    function test_chooseGame() {
        var window = createWindow()
        fakeService.clearRequests()
        var game = freshGame(window)
        window.tab = "vip"
        window.tabIndex = 2
        window.serverMenu = true
        window.nodeDialog = true
        window.chooseGame(game)
        compare(window.gameId, String(game.id))
        compare(window.selectedGame, game)
        compare(window.server, game.servers[0])
        compare(window.line, "正在加载线路")
        compare(window.tab, "home")
        compare(window.tabIndex, 0)
        compare(window.serverMenu, false)
        compare(window.nodeDialog, false)
        compare(window.toastText, "已切换：" + game.name + " · " + game.servers[0])
        compare(window.toastWarning, false)
        compare(window.gameDetailLoading, true)
        tryCompare(window, "gameDetailLoading", false, 10000)
        compare(detailRequestsFor(game.package_name).length, 1)
        // Signed out: no route request.
        compare(fakeService.requestsTo("/api/user/points/node-lists").length, 0)
        compare(window.line, "正在加载线路")
    }

    function test_chooseGameRefusedWhileAccelerating() {
        var window = createWindow()
        var game = freshGame(window)
        window.boosting = true
        window.chooseGame(game)
        compare(window.toastText, "请先停止当前加速，再切换游戏")
        compare(window.toastWarning, true)
        compare(window.gameId, "lol")
        compare(window.line, "等待线路")
    }

    function test_chooseGameById() {
        var window = createWindow()
        var game = window.allKnownGames[window.allKnownGames.length - 1]
        window.chooseGame(game.id)
        compare(window.gameId, String(game.id))
        compare(window.selectedGame, game)
    }

    function test_detailSequenceABA() {
        var window = createWindow()
        var a = freshGame(window)
        var b = freshGame(window)
        fakeService.clearRequests()
        fakeService.delayAnswers(detailPath, 800)
        window.chooseGame(a)
        window.chooseGame(b)
        window.chooseGame(a)
        var keyA = a.package_name + "\u001f" + a.country
        var keyB = b.package_name + "\u001f" + b.country
        compare(window.gameDetailKey, keyA)
        compare(window.gameDetailLoading, true)
        // The catalogue client sends nothing for A's key while A's request is out.
        tryVerify(function() { return window.loadedGameDetailKeys[keyA] === true && window.loadedGameDetailKeys[keyB] === true }, 10000)
        compare(window.gameDetailLoading, false)
        compare(detailRequestsFor(a.package_name).length, 1)
        compare(detailRequestsFor(b.package_name).length, 1)
        compare(window.selectedGame.package_name, a.package_name)
        verify(window.gameIpList(window.selectedGame).length > 0)
    }

    function test_answeredKeyIsNotAskedAgainUnlessStartAsks() {
        var window = createWindow()
        var game = freshGame(window)
        window.chooseGame(game)
        tryCompare(window, "gameDetailLoading", false, 10000)
        compare(detailRequestsFor(game.package_name).length, 1)
        // The list record carries no addresses, but its key was answered.
        window.requestGameDetail(game, "game-selected")
        compare(window.gameDetailLoading, false)
        window.requestGameDetail(game, "start-without-ip-list")
        compare(window.gameDetailLoading, true)
        // A second request for the outstanding key sends nothing: the window
        // itself holds it back (it would log a second request).
        window.requestGameDetail(game, "start-without-ip-list")
        compare(logged(window, "[UI] 请求游戏详情 reason=start-without-ip-list").length, 1)
        tryCompare(window, "gameDetailLoading", false, 10000)
        compare(detailRequestsFor(game.package_name).length, 2)
        // A game that has addresses is never asked for.
        window.requestGameDetail({ package_name: "x.y", country: "国服", ip_list: ["192.0.2.1"] }, "game-changed")
        compare(detailRequestsFor("x.y").length, 0)
    }

    function test_gameWithoutCountryUsesTheServer() {
        var window = createWindow()
        window.server = "测试区"
        window.requestGameDetail({ package_name: "com.example.nocountry" }, "game-changed")
        compare(window.gameDetailKey, "com.example.nocountry\u001f测试区")
        tryCompare(window, "gameDetailLoading", false, 10000)
        var requests = detailRequestsFor("com.example.nocountry")
        compare(requests.length, 1)
        compare(requests[0].body.country, "测试区")
        // Without a package name nothing is asked and the flag is cleared.
        window.gameDetailLoading = true
        window.requestGameDetail({ country: "国服" }, "game-changed")
        compare(window.gameDetailLoading, false)
    }

    function test_detailWithoutAddresses() {
        var window = createWindow()
        var game = freshGame(window)
        verify(fakeService.updateGame(game.package_name, { ip_list: [] }))
        window.chooseGame(game)
        tryCompare(window, "gameDetailLoading", false, 10000)
        var line = logged(window, "[GameIP] 服务端IP列表 package=" + game.package_name)
        compare(line.length, 1)
        compare(line[0].text, "[GameIP] 服务端IP列表 package=" + game.package_name + " country=" + game.country
                + " count=0 ips=<empty>")
        compare(line[0].error, true)
        compare(logged(window, "[UI] 游戏详情已更新 package=" + game.package_name)[0].text,
                "[UI] 游戏详情已更新 package=" + game.package_name + " country=" + game.country + " ipCount=0")
    }

    function test_detailFailure() {
        var window = createWindow()
        var game = freshGame(window)
        fakeService.answerWithRawBody(detailPath, '{"code":0,"msg":"detail unavailable"}')
        window.chooseGame(game)
        tryCompare(window, "gameDetailLoading", false, 10000)
        compare(window.toastWarning, true)
        compare(window.toastText, "detail unavailable")
        var key = game.package_name + "\u001f" + game.country
        compare(window.loadedGameDetailKeys[key], undefined)
        var failure = logged(window, "[UI] 游戏详情失败 message=")
        compare(failure.length, 1)
        compare(failure[0].error, true)
    }

    function test_replyForAnotherGame_data() {
        return [
            { tag: "another package", packageName: "com.example.other", country: "美服" },
            { tag: "another region of the same package", packageName: "", country: "另一区" }
        ]
    }

    // A reply that names another game than the one asked for: the key it
    // names is recorded, the current game stays as it is, and the flag
    // clears once the catalogue client has nothing pending.
    function test_replyForAnotherGame(data) {
        var window = createWindow()
        var game = freshGame(window)
        var packageName = data.packageName || game.package_name
        fakeService.answerWithRawBody(detailPath, JSON.stringify({
            code: 1, msg: "ok",
            data: { id: 999, title: "别的游戏", package_name: packageName, country: data.country, ip_list: ["192.0.2.9"] }
        }))
        window.chooseGame(game)
        compare(window.gameDetailLoading, true)
        tryVerify(function() { return window.loadedGameDetailKeys[packageName + "\u001f" + data.country] === true }, 10000)
        tryCompare(window, "gameDetailLoading", false, 5000)
        compare(window.selectedGame.package_name, game.package_name)
        compare(window.selectedGame.country, game.country)
        compare(window.gameIpList(window.selectedGame).length, 0)
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function test_newPageKeepsTheHeldAddresses_data() {
        return [
            { tag: "the page's record names the same detail", otherRegion: false },
            { tag: "the page's record names another region", otherRegion: true }
        ]
    }

    // A new catalogue page replaces the current game's record by one without
    // addresses: those its detail brought stay, unless the record now names
    // another detail, which is then asked for.
    function test_newPageKeepsTheHeldAddresses(data) {
        var window = createWindow()
        var game = window.allKnownGames[10]
        verify(!globalData.commonGames.some(function(common) { return common.id === game.id }), "a game of the page only")
        window.chooseGame(game)
        tryVerify(function() { return window.gameIpList(window.selectedGame).length > 0 }, 10000)
        var addresses = window.gameIpList(window.selectedGame)
        if (data.otherRegion) {
            pageReplaced = true
            fakeService.answerWithRawBody(pagePath, JSON.stringify({
                code: 1, msg: "ok",
                data: { list: [{ id: game.id, title: game.name, package_name: game.package_name, country: "另一区" }],
                        categories: [], page: 1, page_size: 12, total: 1, total_pages: 1 }
            }))
        }
        fakeService.clearRequests()
        var pages = createTemporaryObject(spyComponent, testCase, { target: globalData, signalName: "gamesChanged" })
        gameListApi.loadPage(1, "", "")
        tryCompare(pages, "count", 1, 10000)
        pages.target = null
        var record = window.gamesById[String(game.id)]
        compare(window.gameIpList(record).length, 0)
        compare(window.gameId, String(game.id))
        if (!data.otherRegion) {
            compare(window.gameIpList(window.selectedGame), addresses)
            compare(window.gameDetailLoading, false)
            wait(100)
            compare(detailRequestsFor(game.package_name).length, 0)
            return
        }
        compare(window.selectedGame.country, "另一区")
        compare(window.gameIpList(window.selectedGame).length, 0)
        compare(window.gameDetailKey, game.package_name + "\u001f另一区")
        tryCompare(window, "gameDetailLoading", false, 10000)
        compare(detailRequestsFor(game.package_name)[0].body.country, "另一区")
    }

    function test_gameIpList_data() {
        return [
            { tag: "text with comma, blank and semicolon", game: { ip_list: "192.0.2.1, 192.0.2.2;192.0.2.3" }, expected: ["192.0.2.1", "192.0.2.2", "192.0.2.3"] },
            { tag: "list", game: { ip_list: ["a", "", "b"] }, expected: ["a", "", "b"] },
            { tag: "ipList", game: { ip_list: "", ipList: ["c"] }, expected: ["c"] },
            { tag: "empty list counts", game: { ip_list: [], ipList: ["c"] }, expected: [] },
            { tag: "number", game: { ip_list: 7 }, expected: [] },
            { tag: "no game", game: null, expected: [] }
        ]
    }

    function test_gameIpList(data) {
        var window = createWindow()
        compare(window.gameIpList(data.game), data.expected)
    }

    function test_derivedGameLists() {
        var window = createWindow()
        compare(window.gameCatalogLoaded, true)
        compare(window.gamePageSize, globalData.gamePageSize)
        compare(window.gameFor("no-such").id, window.allKnownGames[0].id)
        compare(window.gameIcon({ id: "lol" }), "qrc:/assets/icons/lol.jpg")
        compare(window.gameBackground({ id: "lol" }), "qrc:/assets/bgs/lol.jpg")
    }
}
