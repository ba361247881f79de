import QtQuick
import QtTest
import Vessin
import ".."

// The game library page: page requests and their clamps, the delayed search,
// category chips, pager, status text, cards and their pictures, hover and the
// disabled state; and the page hosted over the real catalogue client and the
// fake service, as the window hosts it.
Item {
    id: stage
    width: 1250
    height: 750

    readonly property string pagePath: "/api/user/gamelist/pc/page"

    Component {
        id: pageComponent
        GameLibraryView {
            x: 16
            y: 16
        }
    }

    // The page as the window hosts it: catalogue state in, requests out.
    Component {
        id: hostedComponent
        ThemeBackdrop {
            property alias page: hostedPage
            width: 1250
            height: 748
            GameLibraryView {
                id: hostedPage
                x: 16
                y: 16
                games: globalData.games
                categories: ["全部"].concat(globalData.gameCategories)
                page: globalData.gamePage
                totalPages: globalData.gameTotalPages
                total: globalData.gameTotal
                busy: gameListApi.busy
                lightMode: parent.lightMode
                ink: parent.ink
                ink2: parent.ink2
                ink3: parent.ink3
                ink4: parent.ink4
                primary: parent.primary
                accent: parent.accent
                onPageRequested: (page, category, keyword) => gameListApi.loadPage(page, category, keyword)
            }
        }
    }

    Component {
        id: themedComponent
        ThemeBackdrop {
            property alias page: themedPage
            width: 1250
            height: 748
            GameLibraryView {
                id: themedPage
                x: 16
                y: 16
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
        id: spyComponent
        SignalSpy {}
    }

    Component {
        id: pictureComponent
        RetainedPicture {
            width: 300
            height: 92
            decodeWidth: 720
            decodeHeight: 360
        }
    }

    TestCase {
        id: testCase
        name: "GameLibraryView"
        when: windowShown

        function record(id, name, fields) {
            var game = GameListLogic.emptyGame()
            game.id = id
            game.name = name
            game.title = name
            game.en = String(id).toUpperCase().slice(0, 3)
            game.hue = 200
            game.vendor = "国服"
            for (var key in fields)
                game[key] = fields[key]
            return game
        }

        function builtInGames() {
            var ids = ["lol", "pubg", "apex", "cs2", "val", "wow", "ys", "yj"]
            var names = ["英雄联盟", "绝地战场", "Apex Legends", "反恐精英 2", "无畏契约", "魔兽世界", "原神", "永劫无间"]
            var result = []
            for (var i = 0; i < ids.length; ++i)
                result.push(record(ids[i], names[i], { vendor: i % 2 ? "亚服" : "国服" }))
            return result
        }

        function makePage(properties) {
            var view = createTemporaryObject(pageComponent, stage, properties || {})
            verify(view)
            return view
        }

        function child(item, name) {
            var found = findChild(item, name)
            verify(found, name)
            return found
        }

        function children(item, name) {
            var found = []
            function walk(node) {
                for (var i = 0; i < node.children.length; ++i) {
                    if (node.children[i].objectName === name)
                        found.push(node.children[i])
                    walk(node.children[i])
                }
            }
            walk(item)
            return found
        }

        function argumentsOf(spy, index) {
            return Array.prototype.slice.call(spy.signalArguments[index])
        }

        function indexOfChild(parentItem, item) {
            for (var i = 0; i < parentItem.children.length; ++i) {
                if (parentItem.children[i] === item)
                    return i
            }
            return -1
        }

        function requestSpy(view) {
            return spyComponent.createObject(view, { target: view, signalName: "pageRequested" })
        }

        function typeText(view, text) {
            child(view, "librarySearch").forceActiveFocus()
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
        }

        function pageRequests() {
            return fakeService.requestsTo(stage.pagePath)
        }

        // Back to the whole catalogue's first page for the tests that follow.
        function restoreCatalogue() {
            tryVerify(function() { return !gameListApi.busy }, 5000)
            gameListApi.loadPage(1, "", "")
            tryVerify(function() { return !gameListApi.busy && globalData.gameTotal === 12 }, 5000)
        }

        function cleanup() {
            fakeService.clearFaults()
        }

        function test_newPageState() {
            fakeService.clearRequests()
            var view = makePage({ games: builtInGames() })
            compare(view.searchText, "")
            compare(view.selectedCategory, "全部")
            compare(child(view, "librarySearch").text, "")
            verify(!child(view, "searchTimer").running)
            compare(child(view, "searchTimer").interval, 260)
            compare(child(view, "searchTimer").repeat, false)
            wait(400)
            compare(pageRequests().length, 0, "a new page sends nothing of its own")
        }

        function test_requestCurrentPage_data() {
            return [
                { tag: "below 1", totalPages: 5, next: 0, category: "全部", expected: [1, "", "kw"] },
                { tag: "beyond the last", totalPages: 5, next: 99, category: "全部", expected: [5, "", "kw"] },
                { tag: "page count below 1", totalPages: 0, next: 3, category: "全部", expected: [1, "", "kw"] },
                { tag: "negative page count", totalPages: -2, next: 1, category: "射击", expected: [1, "射击", "kw"] },
                { tag: "category sent unchanged", totalPages: 3, next: 2, category: " 角色扮演 ", expected: [2, " 角色扮演 ", "kw"] }
            ]
        }

        function test_requestCurrentPage(data) {
            var view = makePage({ totalPages: data.totalPages, searchText: "kw", selectedCategory: data.category })
            var spy = requestSpy(view)
            view.requestCurrentPage(data.next)
            compare(spy.count, 1)
            compare(argumentsOf(spy, 0), data.expected)
        }

        function test_pager_data() {
            return [
                { tag: "1 of 1", page: 1, totalPages: 1, busy: false, label: "1 / 1", previous: 0.45, next: 0.45,
                  previousAsks: null, nextAsks: null },
                { tag: "3 of 2", page: 3, totalPages: 2, busy: false, label: "3 / 2", previous: 1, next: 0.45,
                  previousAsks: 2, nextAsks: null },
                { tag: "count below 1", page: 1, totalPages: 0, busy: false, label: "1 / 1", previous: 0.45, next: 0.45,
                  previousAsks: null, nextAsks: null },
                { tag: "2 of 5", page: 2, totalPages: 5, busy: false, label: "2 / 5", previous: 1, next: 1,
                  previousAsks: 1, nextAsks: 3 },
                { tag: "2 of 5 while busy", page: 2, totalPages: 5, busy: true, label: "2 / 5", previous: 1, next: 1,
                  previousAsks: null, nextAsks: null }
            ]
        }

        function test_pager(data) {
            var view = makePage({ page: data.page, totalPages: data.totalPages, busy: data.busy })
            var spy = requestSpy(view)
            compare(child(view, "pageLabel").text, data.label)
            compare(child(view, "previousButton").opacity, data.previous)
            compare(child(view, "nextButton").opacity, data.next)
            var pager = child(view, "pager")
            compare(pager.width, 244)
            compare(pager.y + pager.height, view.height)

            mouseClick(child(view, "previousButton"))
            if (data.previousAsks === null) {
                compare(spy.count, 0)
            } else {
                compare(spy.count, 1)
                compare(spy.signalArguments[0][0], data.previousAsks)
            }
            spy.clear()
            mouseClick(child(view, "nextButton"))
            if (data.nextAsks === null) {
                compare(spy.count, 0)
            } else {
                compare(spy.count, 1)
                compare(spy.signalArguments[0][0], data.nextAsks)
            }
        }

        function test_statusText_data() {
            return [
                { tag: "busy, empty", busy: true, games: [], text: "正在加载游戏…" },
                { tag: "idle, empty", busy: false, games: [], text: "没有找到匹配的游戏" },
                { tag: "idle, games", busy: false, games: builtInGames(), text: "" },
                { tag: "busy over a full grid", busy: true, games: builtInGames(), text: "正在加载游戏…" }
            ]
        }

        function test_statusText(data) {
            var view = makePage({ busy: data.busy, games: data.games })
            var status = child(view, "statusText")
            compare(status.text, data.text)
            compare(status.visible, data.text !== "")
            compare(status.y, 300)
            var grid = child(view, "gameGrid")
            fuzzyCompare(status.x + status.width / 2, grid.x + grid.width / 2, 1)
            // Drawn above the cards.
            verify(status.parent === view)
            verify(indexOfChild(view, status) > indexOfChild(view, grid))
        }

        function test_chips() {
            var view = makePage({ categories: ["全部", "角色扮演", "五个字分类"], searchText: "星" })
            var spy = requestSpy(view)
            var chips = children(view, "categoryChip")
            compare(chips.map(function(chip) { return chip.width }), [65, 85, 95])
            compare(chips[0].color, Qt.color("#2050aaff"))
            compare(chips[0].border.color, Qt.color(view.primary))
            compare(chips[1].color, Qt.color("transparent"))
            compare(chips[1].border.color, Qt.color(view.ink4))

            mouseClick(chips[0])
            compare(spy.count, 0, "the marked chip sends nothing")
            mouseClick(chips[1])
            compare(spy.count, 1, "another chip sends at once")
            compare(argumentsOf(spy, 0), [1, "角色扮演", "星"])
            compare(view.selectedCategory, "角色扮演")
            verify(chips[1].chosen)
            verify(!child(view, "searchTimer").running)
            mouseClick(chips[0])
            compare(argumentsOf(spy, 1), [1, "", "星"])

            // A category list without the chosen one marks nothing; the old one is still sent.
            mouseClick(chips[2])
            view.categories = ["全部", "射击"]
            chips = children(view, "categoryChip")
            compare(chips.filter(function(chip) { return chip.chosen }).length, 0)
            view.requestCurrentPage(1)
            compare(argumentsOf(spy, 3), [1, "五个字分类", "星"])

            view.lightMode = true
            view.selectedCategory = "射击"
            compare(chips[1].color, Qt.color("#202f7bf2"))
        }

        function test_chipStripDrags() {
            var view = makePage({ categories: ["全部", "射击"] })
            tryVerify(function() { return child(view, "categoryRow").width === 65 + 10 + 65 }, 2000)
            verify(!child(view, "categoryFlick").interactive)
            var many = ["全部"]
            for (var i = 0; i < 30; ++i)
                many.push("分类名称" + i)
            view.categories = many
            var flick = child(view, "categoryFlick")
            tryVerify(function() { return child(view, "categoryRow").width > flick.width }, 2000)
            verify(flick.interactive)
            verify(flick.clip)
            mouseDrag(flick, 600, 18, -300, 0)
            tryVerify(function() { return flick.contentX > 0 }, 2000)
        }

        function test_cards() {
            harness.startMessageCapture()
            var games = builtInGames()
            games.push(record(123, "Numbered", { backgroundSource: "https://cdn.example/bg.AVIF?x=1" }))
            games.push(record("mx", "Twelfth", {}))
            games.push(record("ov", "Overflow", {}))
            games.push(record("ov2", "Overflow 2", {}))
            games.push(record("ov3", "Overflow 3", {}))
            var view = makePage({ games: games, selectedGameId: "123" })
            var cards = children(view, "gameCard")
            compare(cards.length, 13)
            compare(cards[0].width, 292.5)
            compare(cards[0].height, 164)
            compare(cards[1].x, 292.5 + 16)
            compare(cards[12].y, 3 * (164 + 14), "the fourth row starts at y 642 of the page")
            compare(child(view, "gameGrid").y + cards[12].y, 642)
            compare(child(view, "gameGrid").height, 558)

            // The selected card is the one whose numeric id reads as the chosen text.
            var marked = cards.filter(function(card) { return card.selected })
            compare(marked.length, 1)
            compare(marked[0].modelData.name, "Numbered")
            compare(child(marked[0], "arrowMarker").color, Qt.color("#2050aaff"))

            // Built-in backdrops decode to cover 720 x 360; a refused one never reaches an image.
            var background = child(cards[0], "cardBackground")
            compare(background.source.toString(), "qrc:/assets/bgs/lol.jpg")
            var current = child(background, "currentPicture")
            compare(current.sourceSize, Qt.size(720, 360))
            compare(current.fillMode, Image.PreserveAspectCrop)
            verify(current.asynchronous)
            verify(current.cache)
            tryCompare(current, "status", Image.Ready, 5000)
            var refused = child(cards[8], "cardBackground")
            compare(refused.source.toString(), "")
            compare(child(refused, "currentPicture").source.toString(), "")
            compare(child(refused, "previousPicture").source.toString(), "")
            compare(child(cards[8], "cardName").text, "Numbered")

            // An id outside the built-in twelve asks for no built-in picture.
            var unpictured = cards.filter(function(card) { return card.modelData.id === "mx" })[0]
            compare(child(unpictured, "cardBackground").source.toString(), "")
            compare(child(unpictured, "picture").source.toString(), "")
            verify(child(unpictured, "labelText").visible)
            tryVerify(function() {
                return cards.every(function(card) {
                    return child(card, "picture").status !== Image.Loading
                        && child(child(card, "cardBackground"), "currentPicture").status !== Image.Loading
                })
            }, 5000)
            var cannotOpen = harness.capturedMessages("warning").filter(function(text) {
                return text.indexOf("Cannot open") >= 0
            })
            harness.stopMessageCapture()
            compare(cannotOpen, [])
        }

        function numberedGames(count) {
            var games = []
            for (var i = 0; i < count; ++i)
                games.push(record("n" + i, "游戏 " + i, {}))
            return games
        }

        // A new list of another length leaves the grid with a card per
        // record, and the cards past a shorter list's end read nothing.
        function test_listOfAnotherLength_data() {
            return [
                { tag: "twelve to one", from: 12, to: 1 },
                { tag: "twelve to eleven", from: 12, to: 11 },
                { tag: "one to twelve", from: 1, to: 12 },
                { tag: "twelve to none", from: 12, to: 0 },
                { tag: "none to twelve", from: 0, to: 12 }
            ]
        }

        function test_listOfAnotherLength(data) {
            failOnWarning(/.?/)
            var view = makePage({ games: numberedGames(data.from) })
            compare(children(view, "gameCard").length, data.from)
            var games = numberedGames(data.to).map(function(game) { return Object.assign(game, { name: game.name + "'" }) })
            view.games = games
            tryVerify(function() { return children(view, "gameCard").length === data.to }, 2000)
            var names = children(view, "gameCard").map(function(card) { return child(card, "cardName").text })
            compare(names.sort(), games.map(function(game) { return game.name }).sort())
            compare(child(view, "statusText").visible, data.to === 0)
        }

        // A page of a thousand games makes only the cards the grid shows,
        // four rows of four, in the list's order and the grid's layout; a new
        // list makes its own cards, and the pager works as with a short page.
        function test_largePage() {
            var games = []
            for (var i = 0; i < 1000; ++i)
                games.push(record("g" + i, "游戏 " + i, {}))
            var view = makePage({ games: games, page: 2, totalPages: 84 })
            var spy = requestSpy(view)
            function indexOf(card) {
                return Number(String(card.modelData.id).slice(1))
            }
            function shownIndices() {
                return children(view, "gameCard").map(indexOf).sort(function(a, b) { return a - b })
            }
            var firstSixteen = []
            for (i = 0; i < 16; ++i)
                firstSixteen.push(i)
            tryVerify(function() { return JSON.stringify(shownIndices()) === JSON.stringify(firstSixteen) }, 5000,
                      "cards: " + JSON.stringify(shownIndices()))
            // Nor does the view add rows beyond it later, once it is idle.
            wait(500)
            compare(shownIndices(), firstSixteen)
            var cards = children(view, "gameCard")
            for (i = 0; i < cards.length; ++i) {
                var index = indexOf(cards[i])
                compare(Qt.point(cards[i].x, cards[i].y), Qt.point((index % 4) * (292.5 + 16), Math.floor(index / 4) * (164 + 14)),
                        "card " + index)
                compare(child(cards[i], "cardName").text, "游戏 " + index)
            }
            compare(child(view, "pageLabel").text, "2 / 84")
            mouseClick(child(view, "nextButton"))
            compare(argumentsOf(spy, 0), [3, "", ""])

            view.games = games.slice(500, 1000)
            var expected = firstSixteen.map(function(k) { return k + 500 })
            tryVerify(function() { return JSON.stringify(shownIndices()) === JSON.stringify(expected) }, 5000,
                      "cards: " + JSON.stringify(shownIndices()))
        }

        function test_retainedPicture() {
            var picture = createTemporaryObject(pictureComponent, stage, { source: "qrc:/assets/bgs/jx3.jpg" })
            var current = child(picture, "currentPicture")
            var previous = child(picture, "previousPicture")
            tryCompare(current, "status", Image.Ready, 5000)
            verify(current.visible)
            // (pictures no card of these tests shows, so none comes from the cache)
            picture.source = "qrc:/assets/bgs/taris.jpg"
            // While the new picture loads, the old one stays on show.
            verify(!current.visible)
            compare(previous.source.toString(), "qrc:/assets/bgs/jx3.jpg")
            verify(previous.visible)
            tryCompare(current, "status", Image.Ready, 5000)
            verify(current.visible)
            verify(!previous.visible)
            // A failed picture leaves nothing drawn.
            picture.source = "qrc:/assets/bgs/missing.jpg"
            tryCompare(current, "status", Image.Error, 5000)
            verify(!current.visible)
            verify(!previous.visible)
        }

        function test_cardClickAndHover() {
            var view = makePage({ games: builtInGames() })
            var selected = spyComponent.createObject(view, { target: view, signalName: "gameSelected" })
            var cards = children(view, "gameCard")
            var frame = child(cards[2], "hoverFrame")
            mouseMove(stage, 2, 2)
            compare(frame.opacity, 0)
            mouseMove(child(cards[2], "arrowMarker"))
            verify(cards[2].hovered)
            verify(frame.opacity < 0.7, "the frame fades in")
            tryCompare(frame, "opacity", 0.7, 1000)
            mouseMove(stage, 2, 2)
            verify(!cards[2].hovered)
            tryCompare(frame, "opacity", 0, 1000)

            mouseClick(child(cards[2], "arrowMarker"))
            compare(selected.count, 1)
            compare(selected.signalArguments[0][0], view.games[2])
        }

        function test_disabledTakesNoInput() {
            var view = makePage({ games: builtInGames(), page: 2, totalPages: 3, categories: ["全部", "射击"], enabled: false })
            var requests = requestSpy(view)
            var selected = spyComponent.createObject(view, { target: view, signalName: "gameSelected" })
            var cards = children(view, "gameCard")
            mouseMove(cards[0])
            mouseClick(cards[0])
            mouseClick(children(view, "categoryChip")[1])
            mouseClick(child(view, "nextButton"))
            mouseClick(child(view, "librarySearch"))
            keyClick("a")
            wait(400)
            compare(requests.count, 0)
            compare(selected.count, 0)
            compare(view.searchText, "")
            verify(!cards[0].hovered)
        }

        // Typing sends one request, 260 ms after the last change, for page 1
        // with the whole text; the client trims it on the way out. Keys 150 ms
        // apart, each inside the delay of the one before, still make one
        // request: every change begins the delay again.
        function test_typingSendsOneDelayedRequest_data() {
            return [
                { tag: "three characters", keys: " Ne", typed: " Ne", sent: "Ne", pause: 0 },
                { tag: "typed and deleted", keys: "o\b", typed: "", sent: "", pause: 0 },
                { tag: "keys 150 ms apart", keys: "Iron", typed: "Iron", sent: "Iron", pause: 150 }
            ]
        }

        function test_typingSendsOneDelayedRequest(data) {
            tryVerify(function() { return globalData.gamePageLoaded && !gameListApi.busy }, 10000)
            var host = createTemporaryObject(hostedComponent, stage)
            var view = host.page
            var spy = requestSpy(view)
            fakeService.clearRequests()
            var arrivals = []
            var received = function(path) { if (path === stage.pagePath) arrivals.push(Date.now()) }
            fakeService.requestReceived.connect(received)

            // Each change of the text, noted as the field reports it (when the
            // page restarts its delay), not when the key click returns.
            var field = child(view, "librarySearch")
            var changes = []
            var changed = function() { changes.push(Date.now()) }
            field.textChanged.connect(changed)
            field.forceActiveFocus()
            for (var i = 0; i < data.keys.length; ++i) {
                if (i > 0 && data.pause > 0)
                    wait(data.pause)
                var key = data.keys.charAt(i)
                if (key === "\b")
                    keyClick(Qt.Key_Backspace)
                else
                    keyClick(key)
            }
            field.textChanged.disconnect(changed)
            compare(changes.length, data.keys.length)
            var lastChange = changes[changes.length - 1]
            var longestGap = 0
            for (i = 1; i < changes.length; ++i)
                longestGap = Math.max(longestGap, changes[i] - changes[i - 1])
            // A machine held up so long that two keys lie a whole delay apart
            // tells nothing about this rule.
            if (longestGap >= 240) {
                fakeService.requestReceived.disconnect(received)
                restoreCatalogue()
                skip("two keys lay " + longestGap + " ms apart, not inside the search delay")
            }
            tryCompare(spy, "count", 1, 3000)
            tryVerify(function() { return arrivals.length === 1 }, 5000)
            wait(400)
            fakeService.requestReceived.disconnect(received)
            compare(spy.count, 1)
            compare(argumentsOf(spy, 0), [1, "", data.typed])
            compare(arrivals.length, 1)
            // Timers may fire a little early; 260 ms less a few percent.
            verify(arrivals[0] - lastChange >= 240, "sent " + (arrivals[0] - lastChange) + " ms after the last change")
            var body = pageRequests()[0].body
            compare(body.page, 1)
            compare(body.category, "")
            compare(body.keyword, data.sent)
            restoreCatalogue()
        }

        function test_chipDuringPendingSearch() {
            tryVerify(function() { return !gameListApi.busy }, 10000)
            var view = makePage({ categories: ["全部", "射击"] })
            var spy = requestSpy(view)
            typeText(view, "Ir")
            mouseClick(children(view, "categoryChip")[1])
            compare(spy.count, 1)
            compare(argumentsOf(spy, 0), [1, "射击", "Ir"])
            tryCompare(spy, "count", 2, 3000)
            compare(argumentsOf(spy, 1), [1, "射击", "Ir"])
        }

        function pageReply(page, totalPages, names) {
            var list = []
            for (var i = 0; i < names.length; ++i)
                list.push({ id: 900 + page * 10 + i, title: names[i], package_name: "com.example.p" + page + "." + i,
                            country: "国服", popular: 0, icon: "", large_image: "" })
            return JSON.stringify({ code: 1, msg: "ok", data: {
                list: list, categories: ["射击", "竞技"], page: page, page_size: 12,
                total: totalPages * 12, total_pages: totalPages, has_more: page < totalPages } })
        }

        // A pager click reaches the service; its reply comes back through the store.
        function test_pagerClickAgainstTheService() {
            tryVerify(function() { return globalData.gamePageLoaded && !gameListApi.busy }, 10000)
            var host = createTemporaryObject(hostedComponent, stage)
            var view = host.page
            fakeService.answerWithRawBody(stage.pagePath, pageReply(1, 3, ["第一页游戏"]))
            gameListApi.loadPage(1, "", "")
            tryCompare(view, "totalPages", 3, 5000)
            tryVerify(function() { return !gameListApi.busy }, 5000)
            compare(child(view, "pageLabel").text, "1 / 3")
            compare(children(view, "gameCard").length, 1)
            compare(children(view, "categoryChip").length, 3)

            fakeService.clearRequests()
            fakeService.answerWithRawBody(stage.pagePath, pageReply(2, 3, ["第二页甲", "第二页乙"]))
            mouseClick(child(view, "nextButton"))
            tryCompare(view, "page", 2, 5000)
            var requests = pageRequests()
            compare(requests.length, 1)
            compare(requests[0].body.page, 2)
            compare(requests[0].body.category, "")
            compare(requests[0].body.keyword, "")
            compare(child(view, "pageLabel").text, "2 / 3")
            var cards = children(view, "gameCard")
            compare(cards.map(function(card) { return child(card, "cardName").text }), ["第二页甲", "第二页乙"])
            tryVerify(function() { return !gameListApi.busy }, 5000)
            compare(child(view, "statusText").visible, false)

            fakeService.clearFaults()
            restoreCatalogue()
        }

        function test_screenshots() {
            tryVerify(function() { return globalData.gamePageLoaded && !gameListApi.busy }, 10000)
            var host = createTemporaryObject(hostedComponent, stage)
            var view = host.page
            view.selectedGameId = String(globalData.games[1].id)
            mouseMove(children(view, "gameCard")[2])
            tryCompare(child(children(view, "gameCard")[2], "hoverFrame"), "opacity", 0.7, 1000)
            waitForRendering(host)
            verify(harness.saveThemeScreenshots(host, "game-library-service", host, "lightMode"))

            var themed = createTemporaryObject(themedComponent, stage)
            themed.page.games = builtInGames()
            themed.page.categories = ["全部", "角色扮演", "射击", "竞技", "休闲"]
            themed.page.selectedCategory = "射击"
            themed.page.selectedGameId = "pubg"
            themed.page.page = 2
            themed.page.totalPages = 4
            var cards = children(themed.page, "gameCard")
            for (var i = 0; i < cards.length; ++i)
                tryCompare(child(child(cards[i], "cardBackground"), "currentPicture"), "status", Image.Ready, 5000)
            waitForRendering(themed)
            verify(harness.saveThemeScreenshots(themed, "game-library-builtin", themed, "lightMode"))

            themed.page.games = []
            waitForRendering(themed)
            verify(harness.saveThemeScreenshots(themed, "game-library-empty", themed, "lightMode"))
        }
    }
}
