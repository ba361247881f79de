import QtQuick
import QtTest
import Vessin

// The game views in the window over the real catalogue client: the home
// page's common games card with its choice and its library link, the
// library page in the games tab, whose search reaches the fake service once
// and whose reply fills the page, and the pictures the catalogue links.
TestCase {
    id: testCase
    name: "GamesInWindow"
    when: windowShown

    readonly property string pagePath: "/api/user/gamelist/pc/page"

    // No answer held back and the whole catalogue on show for the next test,
    // also after a failed one.
    function cleanup() {
        fakeService.clearFaults()
        fakeService.answerDelayedNow()
        tryVerify(function() { return !gameListApi.busy }, 10000)
        if (gameListApi.loadedPageKeyword === "" && gameListApi.loadedPageCategory === "" && globalData.gameTotal === 12)
            return
        gameListApi.loadPage(1, "", "")
        tryVerify(function() { return !gameListApi.busy && globalData.gameTotal === 12 }, 5000)
    }

    Component {
        id: mainComponent
        Main {}
    }

    function child(parentItem, name) {
        var found = findChild(parentItem, name)
        verify(found, name)
        return found
    }

    // The cards the grid shows, in the order of their cells.
    function cards(page) {
        var content = child(page, "gameGridView").contentItem
        var found = []
        for (var i = 0; i < content.children.length; ++i) {
            if (content.children[i].objectName === "gameCard")
                found.push(content.children[i])
        }
        return found.sort(function(a, b) { return a.y - b.y || a.x - b.x })
    }

    function libraryOf(window) {
        window.selectTab("games", 1)
        var loader = child(window.contentItem, "gamesPageLoader")
        tryCompare(loader, "status", Loader.Ready, 5000)
        return loader.item
    }

    function isDemoPicture(source, folder) {
        return String(source).indexOf(fakeService.baseUrl + "/demo-assets/" + folder + "/") === 0
    }

    // The catalogue links each game's pictures on the service: the library's
    // tiles and cards and the home backdrop show them, and no game falls back
    // to a built-in picture that does not exist.
    function test_libraryShowsTheServicePictures() {
        harness.startMessageCapture()
        tryVerify(function() { return globalData.gamePageLoaded && !gameListApi.busy }, 10000)
        var window = createTemporaryObject(mainComponent, testCase)
        window.gameId = String(window.allKnownGames[0].id)
        window.selectedGame = window.allKnownGames[0]
        var hero = child(window.contentItem, "heroBackground-" + window.gameId)
        tryCompare(hero, "status", Image.Ready, 10000)
        verify(isDemoPicture(child(hero, "currentPicture").source, "bgs"), child(hero, "currentPicture").source)
        var controlIcon = child(child(window.contentItem, "ctrl"), "picture")
        tryCompare(controlIcon, "status", Image.Ready, 10000)
        verify(isDemoPicture(controlIcon.source, "icons"), controlIcon.source)
        waitForRendering(window.contentItem)
        verify(harness.saveThemeScreenshots(window.contentItem, "window-home-pictures", window, "dawn"))

        var page = libraryOf(window)
        var found = cards(page)
        compare(found.length, 12)
        for (var i = 0; i < found.length; ++i) {
            var name = child(found[i], "cardName").text
            var picture = child(found[i], "picture")
            tryCompare(picture, "status", Image.Ready, 10000, name)
            verify(isDemoPicture(picture.source, "icons"), name + ": " + picture.source)
            verify(!child(found[i], "labelText").visible, name)
            var background = child(found[i], "cardBackground")
            tryCompare(background, "status", Image.Ready, 10000, name)
            verify(isDemoPicture(background.source, "bgs"), name + ": " + background.source)
        }
        waitForRendering(window.contentItem)
        verify(harness.saveThemeScreenshots(window.contentItem, "window-games-tab-pictures", window, "dawn"))

        var refused = harness.capturedMessages("warning").filter(function(text) {
            return text.indexOf("Cannot open") >= 0
        })
        harness.stopMessageCapture()
        compare(refused, [])
    }

    function leaveLibrary(window) {
        window.selectTab("home", 0)
        tryCompare(child(window.contentItem, "gamesPageLoader"), "status", Loader.Null, 5000)
    }

    function expectPicturesShown(found, within) {
        for (var i = 0; i < found.length; ++i) {
            var name = child(found[i], "cardName").text
            tryCompare(child(found[i], "cardBackground"), "status", Image.Ready, within, name)
            tryCompare(child(found[i], "picture"), "status", Image.Ready, within, name)
            verify(!child(found[i], "labelText").visible, name)
        }
    }

    // Cards seen on one visit show their pictures on the next without a new
    // download, even with the picture host down.
    function test_secondVisitNeedsNoDownload() {
        tryVerify(function() { return globalData.gamePageLoaded && !gameListApi.busy }, 10000)
        var window = createTemporaryObject(mainComponent, testCase)
        // The home page's own pictures first, so that none of them is under way later.
        window.gameId = String(window.allKnownGames[0].id)
        window.selectedGame = window.allKnownGames[0]
        tryCompare(child(window.contentItem, "heroBackground-" + window.gameId), "status", Image.Ready, 10000)
        var page = libraryOf(window)
        compare(cards(page).length, 12)
        expectPicturesShown(cards(page), 10000)
        leaveLibrary(window)

        var requestsBefore = fakeService.pictureRequestCount()
        fakeService.setPicturesAvailable(false)
        page = libraryOf(window)
        var found = cards(page)
        compare(found.length, 12)
        expectPicturesShown(found, 2000)
        wait(200)
        compare(fakeService.pictureRequestCount(), requestsBefore, "picture requests on the second visit")
        waitForRendering(window.contentItem)
        verify(harness.saveScreenshot(window.contentItem, "window-games-tab-second-visit"))
        fakeService.setPicturesAvailable(true)
    }

    // Coming back, the search field and the marked chip show the query that
    // the cards answer; opening the page sends nothing.
    function test_returnShowsTheQueryOfTheCards_data() {
        return [
            { tag: "keyword", category: "", keyword: " Iron ", field: "Iron", chip: "全部", names: ["Iron Valley"] },
            { tag: "category", category: "赛车", keyword: "", field: "", chip: "赛车",
              names: ["Aurora Racing", "Neon Drift"] },
            { tag: "both", category: "射击", keyword: "Sky ", field: "Sky", chip: "射击", names: ["Skyline Ops"] },
            { tag: "whole catalogue", category: "", keyword: "", field: "", chip: "全部", names: null }
        ]
    }

    function test_returnShowsTheQueryOfTheCards(data) {
        tryVerify(function() { return !gameListApi.busy }, 10000)
        gameListApi.loadPage(1, data.category, data.keyword)
        tryVerify(function() { return !gameListApi.busy && gameListApi.loadedPageKeyword === data.keyword.trim()
                                      && gameListApi.loadedPageCategory === data.category }, 5000)
        var window = createTemporaryObject(mainComponent, testCase)
        fakeService.clearRequests()
        var page = libraryOf(window)
        compare(child(page, "librarySearch").text, data.field)
        compare(page.searchText, data.field)
        compare(page.selectedCategory, data.chip)
        var chips = []
        for (var i = 0; i < child(page, "categoryRow").children.length; ++i) {
            var chip = child(page, "categoryRow").children[i]
            if (chip.objectName === "categoryChip" && chip.chosen)
                chips.push(chip.categoryName)
        }
        compare(chips, [data.chip])
        var names = cards(page).map(function(card) { return child(card, "cardName").text })
        if (data.names)
            compare(names, data.names)
        else
            compare(names.length, 12)
        wait(400)
        compare(fakeService.requestsTo(pagePath).length, 0, "opening the page sends nothing")
        if (data.keyword !== "")
            verify(harness.saveThemeScreenshots(window.contentItem, "window-games-tab-return-" + data.tag.replace(" ", "-"),
                                                window, "dawn"))
        gameListApi.loadPage(1, "", "")
        tryVerify(function() { return !gameListApi.busy && globalData.gameTotal === 12 }, 5000)
    }

    function cardNames(page) {
        return cards(page).map(function(card) { return child(card, "cardName").text })
    }

    function expectControls(page, field, chip) {
        compare(child(page, "librarySearch").text, field)
        compare(page.searchText, field)
        compare(page.selectedCategory, chip)
    }

    // A search's reply held back by the service until after the user left the
    // library and came back: when a newer request has replaced the search, its
    // reply is dropped and the cards stay the newer request's; when it is
    // still the newest, the controls show it on the return and its cards come.
    function test_lateSearchReplyAfterTheReturn_data() {
        return [
            { tag: "replaced before leaving", clearBeforeLeaving: true, clearOnReturn: false, fieldOnReturn: "",
              dropped: 1, field: "", names: null },
            { tag: "replaced after the return", clearBeforeLeaving: false, clearOnReturn: true, fieldOnReturn: "Iron",
              dropped: 1, field: "", names: null },
            { tag: "still the newest", clearBeforeLeaving: false, clearOnReturn: false, fieldOnReturn: "Iron",
              dropped: 0, field: "Iron", names: ["Iron Valley"] }
        ]
    }

    function test_lateSearchReplyAfterTheReturn(data) {
        var droppedLine = "[GameList] 已忽略被新请求取代的回复 operation=page #"
        function droppedLines() {
            return harness.capturedMessages("info").filter(function(text) { return text.indexOf(droppedLine) === 0 })
        }
        tryVerify(function() { return globalData.gamePageLoaded && !gameListApi.busy }, 10000)
        var window = createTemporaryObject(mainComponent, testCase)
        var page = libraryOf(window)
        compare(cards(page).length, 12)
        harness.startMessageCapture()
        fakeService.clearRequests()
        fakeService.delayAnswers(pagePath, 60000)
        child(page, "librarySearch").text = "Iron"
        tryVerify(function() { return fakeService.requestsTo(pagePath).length === 1 }, 3000)
        fakeService.clearFault(pagePath)
        function clearSearch() {
            child(page, "librarySearch").text = ""
            tryVerify(function() { return fakeService.requestsTo(pagePath).length === 2 }, 3000)
            tryVerify(function() { return gameListApi.loadedPageKeyword === "" && globalData.gameTotal === 12 }, 5000)
        }
        if (data.clearBeforeLeaving)
            clearSearch()
        leaveLibrary(window)
        page = libraryOf(window)
        expectControls(page, data.fieldOnReturn, "全部")
        if (data.clearOnReturn)
            clearSearch()

        fakeService.answerDelayedNow()
        // Idle once the held reply has been taken or dropped.
        tryVerify(function() { return !gameListApi.busy }, 10000)
        var expectedCount = data.names ? data.names.length : 12
        tryVerify(function() { return cards(page).length === expectedCount }, 2000,
                  "cards: " + JSON.stringify(cardNames(page)))
        if (data.names)
            compare(cardNames(page), data.names)
        expectControls(page, data.field, "全部")
        compare(gameListApi.loadedPageKeyword, data.field)
        compare(droppedLines().length, data.dropped)
        harness.stopMessageCapture()
        waitForRendering(window.contentItem)
        verify(harness.saveThemeScreenshots(window.contentItem, "window-games-tab-late-reply-" + data.tag.replace(/ /g, "-"),
                                            window, "dawn"))
    }

    // The search shrinks the page from twelve cards to one without a word on
    // the console.
    function test_searchAndChooseInTheWindow() {
        failOnWarning(/.?/)
        tryVerify(function() { return globalData.gamePageLoaded && !gameListApi.busy }, 10000)
        var window = createTemporaryObject(mainComponent, testCase)
        waitForRendering(window.contentItem)
        var page = libraryOf(window)
        compare(cards(page).length, globalData.games.length)
        waitForRendering(window.contentItem)
        verify(harness.saveThemeScreenshots(window.contentItem, "window-games-tab", window, "dawn"))

        fakeService.clearRequests()
        child(page, "librarySearch").text = "Iro"
        child(page, "librarySearch").text = "Iron "
        tryVerify(function() { return fakeService.requestsTo(pagePath).length === 1 }, 3000)
        tryCompare(gameListApi, "busy", false, 5000)
        wait(300)
        var requests = fakeService.requestsTo(pagePath)
        compare(requests.length, 1)
        compare(requests[0].body.keyword, "Iron")
        compare(requests[0].body.page, 1)
        tryVerify(function() { return cards(page).length === 1 }, 5000)
        compare(child(cards(page)[0], "cardName").text, "Iron Valley")
        verify(!child(page, "statusText").visible)

        mouseClick(cards(page)[0])
        compare(window.gameId, "106")
        compare(window.tab, "home")

        // Back in the library the field shows the search the card came from.
        page = libraryOf(window)
        compare(child(page, "librarySearch").text, "Iron")
        compare(cards(page).map(function(card) { return child(card, "cardName").text }), ["Iron Valley"])

        gameListApi.loadPage(1, "", "")
        tryVerify(function() { return !gameListApi.busy && globalData.gameTotal === 12 }, 5000)
    }

    function test_emptySearchInTheWindow() {
        failOnWarning(/.?/)
        tryVerify(function() { return !gameListApi.busy }, 10000)
        var window = createTemporaryObject(mainComponent, testCase)
        var page = libraryOf(window)
        child(page, "librarySearch").text = "没有这个游戏"
        tryVerify(function() { return cards(page).length === 0 }, 5000)
        tryCompare(gameListApi, "busy", false, 5000)
        compare(child(page, "statusText").text, "没有找到匹配的游戏")
        waitForRendering(window.contentItem)
        verify(harness.saveThemeScreenshots(window.contentItem, "window-games-tab-empty", window, "dawn"))
        gameListApi.loadPage(1, "", "")
        tryVerify(function() { return !gameListApi.busy && globalData.gameTotal === 12 }, 5000)
    }

    function rows(card) {
        var list = child(card, "gameListView")
        var found = []
        for (var i = 0; i < list.count; ++i)
            found.push(list.itemAtIndex(i))
        return found
    }

    function test_commonGamesCardInTheWindow() {
        tryVerify(function() { return globalData.commonGamesLoaded && !gameListApi.busy }, 10000)
        var window = createTemporaryObject(mainComponent, testCase)
        waitForRendering(window.contentItem)
        var card = child(window.contentItem, "commonGameList")
        compare(card.width, 348)
        compare(card.games, window.commonGames)
        compare(card.emptyText, "暂无常用游戏")
        compare(card.loading, false)
        compare(card.selectedGameId, window.gameId)
        var found = rows(card)
        compare(found.length, globalData.commonGames.length)

        // A row's game becomes the window's game; the home tab stays.
        var game = found[1].modelData
        mouseClick(found[1])
        compare(window.gameId, String(game.id))
        compare(window.tab, "home")
        verify(found[1].selected)
        compare(window.toastText.indexOf("已切换：" + game.name), 0)

        // While accelerating, nothing on the card reacts.
        window.boosting = true
        mouseClick(rows(card)[0])
        compare(window.gameId, String(game.id))
        mouseClick(child(card, "libraryLink"))
        compare(window.tab, "home")
        window.boosting = false

        mouseClick(child(card, "libraryLink"))
        compare(window.tab, "games")
        compare(window.tabIndex, 1)
    }
}
