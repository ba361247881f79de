import QtQuick
import QtTest
import Vessin

// The game views' shared library: the placeholder record, the search test,
// the picture resolution; and the built-in pictures it points at.
TestCase {
    id: testCase
    name: "GameListLogic"

    readonly property string root: "qrc:/assets"
    readonly property var builtInIds: ["apex", "cs2", "dnf", "jx3", "la", "lol", "pubg", "taris", "val", "wow", "yj", "ys"]

    function test_emptyGameKeysAndValues() {
        var game = GameListLogic.emptyGame()
        compare(Object.keys(game), ["id", "name", "title", "en", "hue", "cat", "country", "vendor", "hot",
                                    "popular", "ping", "servers", "iconSource", "backgroundSource",
                                    "packageName", "package_name", "ip_list", "ipList"])
        compare(game.id, "")
        compare(game.name, "暂无游戏")
        compare(game.title, "暂无游戏")
        compare(game.en, "GAME")
        compare(game.hue, 220)
        compare(game.cat, "全部")
        compare(game.vendor, "等待游戏列表")
        compare(game.hot, false)
        compare(game.popular, 0)
        compare(game.ping, 0)
        compare(game.servers, ["默认区服"])
        compare(game.ip_list, [])
        compare(game.ipList, [])
    }

    function test_emptyGameCopiesAreIndependent() {
        var first = GameListLogic.emptyGame()
        var second = GameListLogic.emptyGame()
        first.servers.push("二区")
        first.ip_list.push("192.0.2.1")
        first.name = "changed"
        compare(second.servers, ["默认区服"])
        compare(second.ip_list, [])
        compare(second.ipList, [])
        compare(second.name, "暂无游戏")
        compare(GameListLogic.emptyGame().servers, ["默认区服"])
    }

    function test_matchesGame_data() {
        var lol = { name: "英雄联盟", title: "英雄联盟", en: "LOL" }
        return [
            { tag: "absent query", game: lol, query: undefined, expected: true },
            { tag: "null query", game: lol, query: null, expected: true },
            { tag: "empty query", game: lol, query: "", expected: true },
            { tag: "blank query", game: lol, query: "  \t ", expected: true },
            { tag: "label, any case, blanks around", game: lol, query: "  LoL ", expected: true },
            { tag: "part of the label", game: lol, query: "o", expected: true },
            { tag: "Chinese name", game: lol, query: "联盟", expected: true },
            { tag: "no match", game: lol, query: "apex", expected: false },
            { tag: "name hides the title", game: { name: "A", title: "B", en: "" }, query: "b", expected: false },
            { tag: "empty name falls back to the title", game: { name: "", title: "B", en: "" }, query: "b", expected: true },
            { tag: "null name falls back to the title", game: { name: null, title: "Beta", en: "" }, query: "et", expected: true },
            { tag: "upper-case name, lower-case query", game: { name: "Frost Arena", en: "FR" }, query: "arena", expected: true },
            { tag: "record fields not trimmed", game: { name: " x ", en: "" }, query: " x ", expected: true },
            { tag: "blank inside the query counts", game: { name: "Frost Arena", en: "FR" }, query: "t a", expected: true },
            { tag: "numeric name", game: { name: 2048, en: null }, query: "04", expected: true },
            { tag: "absent label and name", game: { title: "" }, query: "a", expected: false }
        ]
    }

    function test_matchesGame(data) {
        compare(GameListLogic.matchesGame(data.game, data.query), data.expected)
    }

    function test_imageSource_data() {
        return [
            { tag: "own icon", game: { id: "lol", iconSource: "https://cdn.example/lol.png" }, type: "icon",
              expected: "https://cdn.example/lol.png" },
            { tag: "built-in icon", game: { id: "lol", iconSource: "" }, type: "icon", expected: root + "/icons/lol.jpg" },
            { tag: "built-in background", game: { id: "lol", backgroundSource: "" }, type: "background",
              expected: root + "/bgs/lol.jpg" },
            { tag: "own background", game: { id: "lol", iconSource: "", backgroundSource: "https://cdn.example/bg.jpg" },
              type: "background", expected: "https://cdn.example/bg.jpg" },
            { tag: "icon type ignores the background", game: { id: "cs2", backgroundSource: "https://cdn.example/bg.jpg" },
              type: "icon", expected: root + "/icons/cs2.jpg" },
            { tag: "refused .WEBP with a query, no fall-back", game: { id: "lol", iconSource: "https://cdn.example/a.WEBP?v=2" },
              type: "icon", expected: "" },
            { tag: "refused .avif with a fragment", game: { id: "lol", backgroundSource: "https://cdn.example/a.avif#top" },
              type: "background", expected: "" },
            { tag: "refused .Jxl", game: { id: "lol", iconSource: "https://cdn.example/a.Jxl" }, type: "icon", expected: "" },
            { tag: "refused .webp with an empty query", game: { id: "lol", iconSource: "a.webp?" }, type: "icon", expected: "" },
            { tag: ".webp.jpg is not refused", game: { id: "lol", iconSource: "https://cdn.example/a.webp.jpg" }, type: "icon",
              expected: "https://cdn.example/a.webp.jpg" },
            { tag: ".webpx is not refused", game: { id: "lol", iconSource: "https://cdn.example/a.webpx" }, type: "icon",
              expected: "https://cdn.example/a.webpx" },
            { tag: "webp without a dot is not refused", game: { id: "lol", iconSource: "https://cdn.example/webp" },
              type: "icon", expected: "https://cdn.example/webp" },
            { tag: "a query ending in .webp is refused", game: { id: "lol", iconSource: "https://cdn.example/a.png?f=.webp" },
              type: "icon", expected: "" },
            { tag: "numeric id without a built-in picture", game: { id: 123, iconSource: "" }, type: "icon", expected: "" },
            { tag: "id outside the built-in twelve", game: { id: "mx", backgroundSource: "" }, type: "background",
              expected: "" },
            { tag: "built-in id in another case", game: { id: "LOL" }, type: "icon", expected: "" },
            { tag: "inherited property name as id", game: { id: "constructor" }, type: "icon", expected: "" },
            { tag: "empty type is the icon", game: { id: "ys" }, type: "", expected: root + "/icons/ys.jpg" },
            { tag: "other case of background is the icon", game: { id: "ys" }, type: "Background",
              expected: root + "/icons/ys.jpg" },
            { tag: "id 0", game: { id: 0, iconSource: "" }, type: "icon", expected: "" },
            { tag: "null id", game: { id: null }, type: "icon", expected: "" },
            { tag: "empty id", game: { id: "" }, type: "background", expected: "" },
            { tag: "null picture, no id", game: { iconSource: null }, type: "icon", expected: "" },
            { tag: "no game", game: undefined, type: "icon", expected: "" },
            { tag: "null game", game: null, type: "background", expected: "" },
            { tag: "false game", game: false, type: "icon", expected: "" },
            { tag: "empty record", game: GameListLogic.emptyGame(), type: "icon", expected: "" }
        ]
    }

    function test_imageSource(data) {
        compare(GameListLogic.imageSource(data.game, root, data.type), data.expected)
    }

    Component {
        id: pictureComponent
        Image { asynchronous: true }
    }

    // Every built-in id has a JPEG icon of 256 x 256 and a backdrop of 1200 x 620.
    function test_builtInPictures() {
        for (var i = 0; i < builtInIds.length; ++i) {
            var game = { id: builtInIds[i], iconSource: "", backgroundSource: "" }
            var icon = createTemporaryObject(pictureComponent, testCase,
                                             { source: GameListLogic.imageSource(game, root, "icon") })
            var background = createTemporaryObject(pictureComponent, testCase,
                                                   { source: GameListLogic.imageSource(game, root, "background") })
            tryCompare(icon, "status", Image.Ready, 5000, builtInIds[i])
            tryCompare(background, "status", Image.Ready, 5000, builtInIds[i])
            compare(Qt.size(icon.implicitWidth, icon.implicitHeight), Qt.size(256, 256), builtInIds[i])
            compare(Qt.size(background.implicitWidth, background.implicitHeight), Qt.size(1200, 620), builtInIds[i])
        }
    }
}
