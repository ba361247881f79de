import QtQuick
import QtTest
import Vessin
import ".."

// Pictures from a host that misbehaves, fetched by the engine's network
// access as the program sets it up: library cards whose pictures never end
// fail them and keep their built-in look while the memory of this process
// stays bounded; pictures that trickle hold the connections to their host
// only until the picture deadline, and the pictures queued behind them then
// load.
Item {
    id: stage
    width: 1250
    height: 420

    // The bytes the pictures in flight may hold, with room for what the
    // process allocates meanwhile and for what arrives while the picture
    // thread (of the lowest priority) is not scheduled on a loaded machine;
    // pictures without the limit pass it within a second.
    readonly property real memoryGrowthBoundKb: 256 * 1024

    Component {
        id: libraryComponent
        ThemeBackdrop {
            property alias page: libraryPage
            width: 1250
            height: 420
            GameLibraryView {
                id: libraryPage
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
        id: tileComponent
        GameTile {}
    }

    TestCase {
        id: testCase
        name: "PictureLimits"
        when: windowShown

        // A query of the test's own, so that no earlier load is found in the picture cache.
        function pictureUrl(kind, gameId, tag) {
            return fakeService.baseUrl + "/demo-assets/" + kind + "/" + gameId + ".jpg?" + tag
        }

        function path(kind, gameId) {
            return "/demo-assets/" + kind + "/" + gameId + ".jpg"
        }

        function game(gameId, label, tag) {
            return {
                id: gameId, name: label + " " + gameId, title: label, en: label, hue: gameId * 37 % 360,
                vendor: "国服", iconSource: pictureUrl("icons", gameId, tag),
                backgroundSource: pictureUrl("bgs", gameId, tag)
            }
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

        function cardOf(cards, gameId) {
            return cards.filter(function(card) { return card.modelData.id === gameId })[0]
        }

        function tilePicture(item) { return findChild(item, "picture") }
        function backdropPicture(card) { return findChild(findChild(card, "cardBackground"), "currentPicture") }

        // Waits until done() holds; fails at once when the memory of this
        // process grows past the bound on the way (whatever it holds then
        // goes with the test's objects).
        function waitWithinMemory(done, timeout, message) {
            verify(harness.resetMemoryPeak())
            var startKb = harness.memoryKb("VmRSS")
            var growthKb = 0
            tryVerify(function() {
                growthKb = harness.memoryKb("VmHWM") - startKb
                return growthKb > stage.memoryGrowthBoundKb || done()
            }, timeout, message)
            verify(growthKb <= stage.memoryGrowthBoundKb, "peak memory grew by " + growthKb + " kB")
            return growthKb
        }

        function cleanup() {
            fakeService.clearFaults()
        }

        function test_endlessPicturesFallBackToTheCardsOwnLook() {
            var endless = [111, 112]
            for (var i = 0; i < endless.length; ++i) {
                fakeService.answerEndlessly(path("icons", endless[i]))
                fakeService.answerEndlessly(path("bgs", endless[i]))
            }
            var backdrop = createTemporaryObject(libraryComponent, stage)
            backdrop.page.games = [game(110, "OK", "endless"), game(111, "NE", "endless"), game(112, "VR", "endless")]
            backdrop.page.total = 3
            var cards = []
            tryVerify(function() { cards = children(backdrop.page, "gameCard"); return cards.length === 3 }, 5000)

            var failing = endless.map(function(gameId) { return cardOf(cards, gameId) })
            var growthKb = waitWithinMemory(function() {
                return failing.every(function(card) {
                    return tilePicture(card).status === Image.Error && backdropPicture(card).status === Image.Error
                })
            }, 20000, "the endless pictures fail")
            console.log("peak memory growth while the endless pictures came: " + Math.round(growthKb / 1024) + " MiB")

            for (var j = 0; j < failing.length; ++j) {
                verify(findChild(failing[j], "labelText").visible, "the tile shows its label")
                verify(!tilePicture(failing[j]).visible)
                verify(!findChild(failing[j], "cardBackground").showing, "no backdrop picture is drawn")
            }
            var ordinary = cardOf(cards, 110)
            tryCompare(tilePicture(ordinary), "status", Image.Ready, 20000)
            tryCompare(backdropPicture(ordinary), "status", Image.Ready, 20000)
            verify(!findChild(ordinary, "labelText").visible)
            verify(harness.saveThemeScreenshots(backdrop, "picture-limits-endless", backdrop, "lightMode"))
        }

        function test_tricklingPicturesLeaveTheHostToTheOthers() {
            var trickling = []
            var requestsBefore = fakeService.pictureRequestCount()
            for (var gameId = 101; gameId <= 106; ++gameId) {
                fakeService.trickleAnswers(path("icons", gameId), 100)
                trickling.push(createTemporaryObject(tileComponent, stage, {
                    x: (gameId - 101) * 50, label: "T" + (gameId - 100),
                    imageSource: pictureUrl("icons", gameId, "trickle")
                }))
            }
            // The six take every connection to the host before the others ask.
            tryVerify(function() { return fakeService.pictureRequestCount() === requestsBefore + 6 }, 5000)

            var others = []
            for (gameId = 107; gameId <= 109; ++gameId) {
                others.push(createTemporaryObject(tileComponent, stage, {
                    x: (gameId - 101) * 50, label: "N" + (gameId - 106),
                    imageSource: pictureUrl("icons", gameId, "after-trickle")
                }))
            }
            for (var i = 0; i < others.length; ++i)
                tryCompare(tilePicture(others[i]), "status", Image.Ready, 30000, "a picture queued behind the trickling ones")
            // Each ends by its wait limit at the latest, even where its request
            // went out unseen (as on connections whose last reply was aborted).
            for (i = 0; i < trickling.length; ++i) {
                tryCompare(tilePicture(trickling[i]), "status", Image.Error, 20000, "trickling " + i)
                verify(findChild(trickling[i], "labelText").visible)
            }
        }
    }
}
