import QtQuick
import QtTest
import Vessin
import ".."

// The common games card: filter, recent card, rows, tags, empty states,
// selection marks, hover, clicks, the disabled state; and the card over the
// common games that the real backend fetched from the fake service.
Item {
    id: stage
    width: 380
    height: 760

    Component {
        id: themedCardComponent
        ThemeBackdrop {
            property alias card: themedCard
            width: 380
            height: 752
            GameListView {
                id: themedCard
                x: 16
                y: 16
                width: 348
                height: 720
                lightMode: parent.lightMode
                ink: parent.ink
                ink2: parent.ink2
                ink3: parent.ink3
                ink4: parent.ink4
                primary: parent.primary
                accent: parent.accent
            }
        }
    }

    Component {
        id: cardComponent
        GameListView {
            x: 16
            y: 16
            width: 348
            height: 720
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        id: testCase
        name: "GameListView"
        when: windowShown

        function record(id, name, fields) {
            var game = GameListLogic.emptyGame()
            game.id = id
            game.name = name
            game.title = name
            game.en = id.toUpperCase()
            game.hue = 40
            game.vendor = "国服"
            game.cat = "国服"
            for (var key in fields)
                game[key] = fields[key]
            return game
        }

        function fixture() {
            return [
                record("lol", "英雄联盟", { hot: true, cat: "角色扮演" }),
                record("pubg", "绝地战场", { vendor: "亚服" }),
                record("apex", "Apex Legends", { en: "APEX", hot: true }),
                record("fr", "Frost Arena", { en: "FR", cat: "" })
            ]
        }

        function makeCard(properties) {
            var card = createTemporaryObject(cardComponent, stage, properties || {})
            verify(card)
            return card
        }

        function child(item, name) {
            var found = findChild(item, name)
            verify(found, name)
            return found
        }

        // The row items the list has created, in model order.
        function rows(card) {
            var list = child(card, "gameListView")
            var found = []
            for (var i = 0; i < list.count; ++i) {
                list.positionViewAtIndex(i, ListView.Contain)
                var item = list.itemAtIndex(i)
                if (item)
                    found.push(item)
            }
            list.positionViewAtBeginning()
            return found
        }

        function names(games) {
            var result = []
            for (var i = 0; i < games.length; ++i)
                result.push(games[i].name)
            return result
        }

        function typeText(card, text) {
            var field = child(card, "homeSearch")
            field.forceActiveFocus()
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
        }

        function cleanup() {
            harness.stopMessageCapture()
        }

        function test_emptyStates_data() {
            return [
                { tag: "loading", games: [], loading: true, emptyText: undefined, shown: true,
                  text: "正在从服务器加载…", hint: true },
                { tag: "not loading, default text", games: [], loading: false, emptyText: undefined, shown: true,
                  text: "暂无游戏", hint: false },
                { tag: "not loading, host's text", games: [], loading: false, emptyText: "暂无常用游戏", shown: true,
                  text: "暂无常用游戏", hint: false },
                { tag: "games while loading", games: fixture(), loading: true, emptyText: undefined, shown: false,
                  text: "正在从服务器加载…", hint: true }
            ]
        }

        function test_emptyStates(data) {
            var properties = { games: data.games, loading: data.loading }
            if (data.emptyText !== undefined)
                properties.emptyText = data.emptyText
            var card = makeCard(properties)
            var empty = child(card, "emptyState")
            compare(empty.visible, data.shown)
            compare(child(card, "emptyText").text, data.text)
            compare(child(card, "emptyHint").visible, data.shown && data.hint)
            compare(empty.y, 184)
            compare(empty.height, card.height - 184)
            compare(child(card, "gameListView").count, data.games.length)
            if (data.shown) {
                // The text block sits in the middle of the area below y 184.
                var column = child(card, "emptyText").parent
                fuzzyCompare(column.y + column.height / 2, empty.height / 2, 1)
            }
        }

        function test_filterWhileTyping() {
            var card = makeCard({ games: fixture() })
            compare(names(card.filteredGames), ["英雄联盟", "绝地战场", "Apex Legends", "Frost Arena"])
            typeText(card, "lol")
            compare(child(card, "homeSearch").text, "lol")
            compare(names(card.filteredGames), ["英雄联盟"])
            compare(child(card, "gameListView").count, 1)

            child(card, "homeSearch").text = "  ARENA "
            compare(names(card.filteredGames), ["Frost Arena"])

            // No match: an empty list and no empty-state text, which looks at games.
            child(card, "homeSearch").text = "zzz"
            compare(card.filteredGames.length, 0)
            compare(child(card, "gameListView").count, 0)
            verify(!child(card, "emptyState").visible)

            child(card, "homeSearch").text = "   "
            compare(card.filteredGames.length, 4)
            child(card, "homeSearch").text = ""
            compare(names(card.filteredGames), ["英雄联盟", "绝地战场", "Apex Legends", "Frost Arena"])
        }

        function test_searchTextSurvivesNewInputs() {
            var card = makeCard({ games: fixture() })
            child(card, "homeSearch").text = "a"
            var games = fixture()
            games.push(record("la", "Lost Ark", {}))
            card.games = games
            compare(child(card, "homeSearch").text, "a")
            compare(names(card.filteredGames), ["Apex Legends", "Frost Arena", "Lost Ark"])
            card.selectedGameId = "la"
            card.lightMode = true
            compare(child(card, "homeSearch").text, "a")
        }

        function test_fieldsThatAreNotText() {
            harness.startMessageCapture()
            var odd = { id: 123, name: null, title: 2048, en: null, hue: 200, cat: 7, vendor: null, hot: false }
            var card = makeCard({ games: [odd], selectedGameId: "123" })
            var row = rows(card)[0]
            verify(row.selected)
            compare(child(row, "gameCategoryTag").width, 38)
            child(card, "homeSearch").text = "04"
            compare(card.filteredGames.length, 1)
            compare(harness.capturedMessages("warning"), [])
        }

        function test_recentCard_data() {
            return [
                { tag: "empty record", recent: GameListLogic.emptyGame(), selectedId: "", shown: false },
                { tag: "not selected", recent: record("pubg", "绝地战场", { country: "亚服" }), selectedId: "lol",
                  shown: true, selected: false, region: "亚服" },
                { tag: "selected", recent: record("pubg", "绝地战场", { country: "" }), selectedId: "pubg",
                  shown: true, selected: true, region: "默认区服" },
                { tag: "numeric id against its text", recent: record("x", "Numbered", { id: 123 }), selectedId: "123",
                  shown: true, selected: true, region: "默认区服" },
                { tag: "case matters", recent: record("lol", "英雄联盟", {}), selectedId: "LOL",
                  shown: true, selected: false, region: "默认区服" }
            ]
        }

        function test_recentCard(data) {
            var card = makeCard({ games: fixture(), recentGame: data.recent, selectedGameId: data.selectedId })
            var recent = child(card, "recentCard")
            compare(recent.visible, data.shown)
            // Hidden or not, nothing moves up.
            compare(child(card, "gameListView").y, 184)
            if (!data.shown)
                return
            compare(card.recentSelected, data.selected)
            compare(recent.border.width, data.selected ? 2 : 1)
            compare(recent.color, Qt.color(data.selected ? "#2850aaff" : "#1b50aaff"))
            compare(child(card, "recentChipText").text, data.selected ? "已选择" : "选择")
            compare(child(card, "recentChipIcon").name, data.selected ? "check" : "bolt")
            compare(child(card, "recentRegion").text, data.region)
            card.lightMode = true
            compare(recent.color, Qt.color(data.selected ? "#302f7bf2" : "#58ffffff"))
        }

        function test_selectionMarks() {
            var games = fixture()
            games.push(record("lol", "英雄联盟 二区", {}))
            var card = makeCard({ games: games, selectedGameId: "lol" })
            var filtered = card.filteredGames
            var marked = rows(card).map(function(row) { return row.selected })
            compare(marked, [true, false, false, false, true])
            verify(child(rows(card)[0], "selectionMarker").visible)
            compare(child(rows(card)[0], "selectionBackground").color, Qt.color("#2150aaff"))

            card.selectedGameId = "pubg"
            marked = rows(card).map(function(row) { return row.selected })
            compare(marked, [false, true, false, false, false])
            verify(card.filteredGames === filtered, "the filter was not run again")

            card.selectedGameId = "none"
            marked = rows(card).map(function(row) { return row.selected })
            compare(marked, [false, false, false, false, false])
        }

        function test_tagsAndElision() {
            var games = [
                record("a", "A", { cat: "全部", hot: true }),
                record("b", "B", { cat: "角色扮演", hot: true }),
                record("c", "C", { cat: "五个字分类", hot: true }),
                record("d", "一个非常非常非常非常长的游戏名称", { cat: "", hot: false })
            ]
            var card = makeCard({ games: games })
            var found = rows(card)
            var widths = found.map(function(row) { return child(row, "gameCategoryTag").width })
            compare(widths, [38, 62, 74, 38])
            for (var i = 0; i < 3; ++i) {
                var tag = child(found[i], "gameCategoryTag")
                var hot = child(found[i], "hotTag")
                verify(hot.visible)
                compare(tag.x + tag.width, found[i].width - 10)
                compare(hot.x + hot.width, tag.x - 5)
            }
            verify(!child(found[3], "hotTag").visible)
            var name = child(found[3], "rowName")
            compare(name.width, 108)
            verify(name.truncated)
        }

        function test_clicks() {
            var recent = record("pubg", "绝地战场", {})
            var card = makeCard({ games: fixture(), recentGame: recent, selectedGameId: "pubg" })
            var selected = spyComponent.createObject(card, { target: card, signalName: "gameSelected" })
            var library = spyComponent.createObject(card, { target: card, signalName: "libraryRequested" })
            var row = rows(card)[1]
            mouseClick(row)
            mouseClick(row)
            compare(selected.count, 2, "a click on the chosen row reports it again")
            compare(selected.signalArguments[0][0].id, "pubg")
            compare(selected.signalArguments[0][0], card.games[1])
            mouseClick(child(card, "recentCard"))
            compare(selected.count, 3)
            compare(selected.signalArguments[2][0], recent)
            mouseClick(child(card, "recentChip"))
            compare(selected.count, 4, "the chip has no click of its own")
            mouseClick(child(card, "libraryLink"))
            compare(library.count, 1)
            compare(selected.count, 4)
        }

        function test_keysDoNothing() {
            var card = makeCard({ games: fixture() })
            var selected = spyComponent.createObject(card, { target: card, signalName: "gameSelected" })
            child(card, "homeSearch").forceActiveFocus()
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_K, Qt.ControlModifier)
            compare(child(card, "homeSearch").text, "")
            compare(selected.count, 0)
            compare(card.filteredGames.length, 4)
        }

        function test_disabledTakesNoInput() {
            var card = makeCard({ games: fixture(), recentGame: record("pubg", "绝地战场", {}), enabled: false })
            var selected = spyComponent.createObject(card, { target: card, signalName: "gameSelected" })
            var library = spyComponent.createObject(card, { target: card, signalName: "libraryRequested" })
            var row = rows(card)[0]
            mouseMove(row)
            mouseClick(row)
            mouseClick(child(card, "recentCard"))
            mouseClick(child(card, "libraryLink"))
            mouseClick(child(card, "homeSearch"))
            keyClick("a")
            compare(selected.count, 0)
            compare(library.count, 0)
            compare(child(card, "homeSearch").text, "")
            verify(!row.hovered)
        }

        function test_hoverFades() {
            var card = makeCard({ games: fixture() })
            var found = rows(card)
            var layer = child(found[0], "hoverLayer")
            mouseMove(stage, 2, 2)
            compare(layer.opacity, 0)
            mouseMove(found[0])
            verify(found[0].hovered)
            verify(layer.opacity < 1, "the layer fades in")
            tryCompare(layer, "opacity", 1, 1000)
            mouseMove(found[1])
            verify(!found[0].hovered)
            verify(found[1].hovered)
            tryCompare(layer, "opacity", 0, 1000)
            mouseMove(stage, 2, 2)
            verify(!found[1].hovered)
        }

        // The card over what the backend fetched: the common games of the fake service.
        function test_commonGamesFromTheService() {
            tryVerify(function() { return globalData.commonGamesLoaded }, 10000)
            var backdrop = createTemporaryObject(themedCardComponent, stage)
            var card = backdrop.card
            card.recentGame = record("lol", "英雄联盟", { country: "国服" })
            card.selectedGameId = "lol"
            card.games = Qt.binding(function() { return globalData.commonGames })
            card.loading = Qt.binding(function() { return !globalData.commonGamesLoaded && gameListApi.busy })
            card.emptyText = Qt.binding(function() {
                return globalData.commonGamesLoaded ? "暂无常用游戏" : "正在从服务器加载常用游戏…"
            })
            verify(globalData.commonGames.length > 0)
            compare(child(card, "gameListView").count, globalData.commonGames.length)
            compare(card.filteredGames[0].name, "星海远征")
            verify(!child(card, "emptyState").visible)
            var found = rows(card)
            compare(child(found[0], "rowName").text, "星海远征")
            compare(child(found[0], "hotTag").visible, globalData.commonGames[0].hot)

            mouseMove(found[1])
            tryCompare(child(found[1], "hoverLayer"), "opacity", 1, 1000)
            waitForRendering(card)
            verify(harness.saveThemeScreenshots(backdrop, "game-list-view", backdrop, "lightMode"))

            card.games = []
            compare(child(card, "emptyText").text, "暂无常用游戏")
            waitForRendering(card)
            verify(harness.saveThemeScreenshots(backdrop, "game-list-view-empty", backdrop, "lightMode"))
        }
    }
}
