import QtQuick
import QtTest
import Vessin

// The window's start with a stored recent game (this file's own home, so the
// other window tests start without one).
TestCase {
    id: testCase
    name: "RecentGameStart"
    when: windowShown

    Component {
        id: mainComponent
        Main {}
    }

    function test_startLines_data() {
        return [
            {
                tag: "country and servers",
                game: { id: "cs2", name: "反恐精英2", country: "亚服", servers: ["国服"], hue: 30 },
                gameId: "cs2", server: "亚服", restored: "[UI] 已恢复最近加速游戏：反恐精英2"
            },
            {
                tag: "no country, servers",
                game: { id: "apex", name: "Apex", country: "", servers: ["美服", "欧服"] },
                gameId: "apex", server: "美服", restored: "[UI] 已恢复最近加速游戏：Apex"
            },
            {
                tag: "no country, no servers, no name",
                game: { id: 42, country: "", servers: [] },
                gameId: "42", server: "艾欧尼亚", restored: "[UI] 已恢复最近加速游戏："
            }
        ]
    }

    function test_startLines(data) {
        globalData.saveRecentBoostedGame(data.game)
        compare(String(globalData.recentBoostedGame.id), data.gameId)
        var window = createTemporaryObject(mainComponent, testCase)
        verify(window)
        compare(window.gameId, data.gameId)
        compare(window.server, data.server)
        compare(String(window.selectedGame.id), data.gameId)
        compare(String(window.lastBoostedGame.id), data.gameId)
        compare(window.singBoxLogs.map(function(entry) { return entry.text }),
                ["[UI] 主界面初始化完成", data.restored, "[PERF] QML debugger requested=false active=false"])
        // The bound values follow the stored game until they are assigned.
        window.gameId = "lol"
        globalData.saveRecentBoostedGame({ id: "val", name: "Valorant", country: "" })
        compare(window.gameId, "lol")
        compare(String(window.selectedGame.id), "val")
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function test_restoredGameThatNoListHoldsStays() {
        tryVerify(function() { return globalData.commonGamesLoaded && globalData.gamePageLoaded }, 10000)
        globalData.saveRecentBoostedGame({ id: "cs2", name: "反恐精英2", country: "亚服" })
        var window = createTemporaryObject(mainComponent, testCase)
        verify(window)
        verify(window.gamesById["cs2"] === undefined)
        var lists = createTemporaryObject(spyComponent, testCase, { target: globalData, signalName: "commonGamesChanged" })
        gameListApi.loadCommon()
        tryCompare(lists, "count", 1, 10000)
        lists.target = null
        compare(window.gameId, "cs2")
        compare(window.server, "亚服")
        compare(window.selectedGame.name, "反恐精英2")
    }

    function test_restoreAsksForTheDetail_data() {
        return [
            { tag: "without addresses", addresses: undefined, requests: 1 },
            { tag: "saved with addresses", addresses: ["192.0.2.5"], requests: 0 }
        ]
    }

    function test_restoreAsksForTheDetail(data) {
        tryVerify(function() { return globalData.commonGamesLoaded }, 10000)
        var listed = globalData.commonGames[0]
        var recent = { id: listed.id, name: listed.name, package_name: listed.package_name, country: listed.country }
        if (data.addresses)
            recent.ip_list = data.addresses
        globalData.saveRecentBoostedGame(recent)
        fakeService.clearRequests()
        var window = createTemporaryObject(mainComponent, testCase)
        var requested = window.singBoxLogs.filter(function(entry) {
            return entry.text.indexOf("[UI] 请求游戏详情 reason=recent-game-restored") === 0
        })
        compare(requested.length, data.requests)
        if (data.requests === 0)
            return
        tryCompare(window, "gameDetailLoading", false, 10000)
        compare(fakeService.requestsTo("/api/user/gamelist/pc/detail").length, 1)
        verify(window.gameIpList(window.selectedGame).length > 0)
    }
}
