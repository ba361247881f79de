import QtQuick
import QtTest
import "qrc:/qt/qml/Vessin/games/GameListLogic.js" as GameListLogic
import "qrc:/qt/qml/Vessin/WindowLogic.js" as WindowLogic

// The script libraries behind the main window's state.
TestCase {
    name: "WindowLibraries"

    function test_emptyGame() {
        var game = GameListLogic.emptyGame()
        compare(Object.keys(game), ["id", "name", "title", "en", "hue", "cat", "country", "vendor", "hot", "popular",
                                    "ping", "servers", "iconSource", "backgroundSource", "packageName", "package_name",
                                    "ip_list", "ipList"])
        compare(game.name, "暂无游戏")
        compare(game.hue, 220)
        compare(game.servers, ["默认区服"])
        var other = GameListLogic.emptyGame()
        game.servers.push("second")
        game.ipList.push("1.2.3.4")
        compare(other.servers, ["默认区服"])
        compare(other.ipList, [])
    }

    function test_imageSource_data() {
        var root = "qrc:/assets"
        return [
            { tag: "no game", game: null, type: "icon", expected: "" },
            { tag: "own icon", game: { id: "lol", iconSource: "https://cdn/x/lol.png" }, type: "icon", expected: "https://cdn/x/lol.png" },
            { tag: "own background", game: { id: "lol", backgroundSource: "https://cdn/bg.jpg", iconSource: "i.png" }, type: "background", expected: "https://cdn/bg.jpg" },
            { tag: "WEBP with a query, no fall-back", game: { id: "lol", iconSource: "https://cdn/a.WEBP?v=2" }, type: "icon", expected: "" },
            { tag: "avif with a fragment", game: { id: "lol", iconSource: "https://cdn/a.avif#x" }, type: "icon", expected: "" },
            { tag: "jxl", game: { id: "lol", backgroundSource: "b.jxl" }, type: "background", expected: "" },
            { tag: ".webp.jpg is fine", game: { id: "lol", iconSource: "a.webp.jpg" }, type: "icon", expected: "a.webp.jpg" },
            { tag: ".webpx is fine", game: { id: "lol", iconSource: "a.webpx" }, type: "icon", expected: "a.webpx" },
            { tag: "webp without a dot", game: { id: "lol", iconSource: "awebp" }, type: "icon", expected: "awebp" },
            { tag: "built-in icon", game: { id: "lol", iconSource: "" }, type: "icon", expected: root + "/icons/lol.jpg" },
            { tag: "built-in background", game: { id: "lol" }, type: "background", expected: root + "/bgs/lol.jpg" },
            { tag: "numeric id without a built-in picture", game: { id: 123 }, type: "icon", expected: "" },
            { tag: "id 0", game: { id: 0 }, type: "icon", expected: "" },
            { tag: "no picture, no id", game: { name: "x" }, type: "icon", expected: "" },
            { tag: "empty type is the icon", game: { id: "ys" }, type: "", expected: root + "/icons/ys.jpg" }
        ]
    }

    function test_imageSource(data) {
        compare(GameListLogic.imageSource(data.game, "qrc:/assets", data.type), data.expected)
    }

    function test_maskedPhone_data() {
        return [
            { tag: "phone", phone: "13800138000", expected: "138****8000" },
            { tag: "empty", phone: "", expected: "已登录" },
            { tag: "short", phone: "12345", expected: "123****2345" }
        ]
    }

    function test_maskedPhone(data) {
        compare(WindowLogic.maskedPhone(data.phone), data.expected)
    }

    function test_startServer_data() {
        return [
            { tag: "country", recent: { id: "x", country: "日服", servers: ["美服"] }, expected: "日服" },
            { tag: "first server", recent: { id: "x", country: "", servers: ["美服", "欧服"] }, expected: "美服" },
            { tag: "neither", recent: { id: "x", country: "", servers: [] }, expected: "艾欧尼亚" },
            { tag: "no recent game", recent: {}, expected: "艾欧尼亚" }
        ]
    }

    function test_startServer(data) {
        compare(WindowLogic.startServer(data.recent), data.expected)
    }

    function test_vipNumber_data() {
        return [
            { tag: "vip_num", values: [3, 5, 1], expected: 3 },
            { tag: "vipNum text", values: [0, "4", 1], expected: 4 },
            { tag: "sign-in number", values: [undefined, null, 2], expected: 2 },
            { tag: "none", values: [0, "", 0], expected: 0 },
            { tag: "not a number", values: ["gold", 5, 1], expected: 0 }
        ]
    }

    function test_vipNumber(data) {
        compare(WindowLogic.firstSetNumber(data.values), data.expected)
    }

    function test_knownGamesAndCategories() {
        var common = [{ id: 1, name: "a" }, { id: "2", name: "b" }]
        var page = [{ id: "1", name: "a2" }, { id: 3, name: "c" }]
        var known = WindowLogic.knownGames([common, page])
        compare(known.map(function(game) { return game.name }), ["a", "b", "c"])
        compare(WindowLogic.gamesById(known)["1"].name, "a")
        compare(WindowLogic.categoryNames(["竞技", "", "竞技", "射击", null]), ["全部", "竞技", "射击"])
        compare(WindowLogic.categoryNames(undefined), ["全部"])
    }
}
