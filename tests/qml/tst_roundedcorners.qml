import QtQuick
import QtTest
import Vessin
import "qrc:/qt/qml/Vessin/WindowLogic.js" as WindowLogic

// Pictures inside rounded cards are cut to the card's rounded corners: the
// library cards' backdrops and their game tiles, and the home hero's backdrop.
// Solid test pictures make it plain where a picture shows: just inside a
// card's corner, outside the arc, the window's backdrop must show through,
// while the middle of the picture shows its colour. Runs on a GPU scene graph
// (shader effects), see CMakeLists.txt.
Item {
    id: stage
    width: 1250
    height: 750

    readonly property string backgroundFile: harness.homeDirectory + "/magenta-background.png"
    readonly property string iconFile: harness.homeDirectory + "/cyan-icon.png"

    ThemeBackdrop {
        id: backdrop
        anchors.fill: parent
    }

    Rectangle {
        id: magenta
        width: 120
        height: 60
        color: "#ff00ff"
        visible: false
    }

    Rectangle {
        id: cyan
        width: 44
        height: 44
        color: "#00ffff"
        visible: false
    }

    Component {
        id: libraryComponent
        GameLibraryView {
            x: 16
            y: 16
            lightMode: backdrop.lightMode
            ink: backdrop.ink
            ink2: backdrop.ink2
            ink3: backdrop.ink3
            ink4: backdrop.ink4
            primary: backdrop.primary
            accent: backdrop.accent
        }
    }

    Component {
        id: homeComponent
        HomePage {
            x: 16
            y: 16
            width: 1218
            height: 716
            dawn: backdrop.lightMode
            ink: backdrop.ink
            ink2: backdrop.ink2
            ink3: backdrop.ink3
            ink4: backdrop.ink4
            primary: backdrop.primary
            accent: backdrop.accent
        }
    }

    TestCase {
        id: testCase
        name: "RoundedCorners"
        when: windowShown

        function saveSolidPicture(item, path) {
            var saved = false
            verify(item.grabToImage(function(result) { saved = result.saveToFile(path) }))
            tryVerify(function() { return saved }, 5000, path)
        }

        function initTestCase() {
            verify(GraphicsInfo.api !== GraphicsInfo.Software,
                   "the rounded masks are shader effects: this test needs a GPU scene graph")
            magenta.visible = true
            cyan.visible = true
            saveSolidPicture(magenta, stage.backgroundFile)
            saveSolidPicture(cyan, stage.iconFile)
            magenta.visible = false
            cyan.visible = false
        }

        function solidGame(id) {
            var game = GameListLogic.emptyGame()
            game.id = id
            game.name = "Game " + id
            game.en = "G" + id
            game.vendor = "国服"
            game.backgroundSource = "file://" + stage.backgroundFile
            game.iconSource = "file://" + stage.iconFile
            return game
        }

        function child(item, name) {
            var found = findChild(item, name)
            verify(found, name)
            return found
        }

        function childOfType(item, typeName) {
            for (var i = 0; i < item.children.length; ++i) {
                if (String(item.children[i]).indexOf(typeName) === 0)
                    return item.children[i]
            }
            return null
        }

        function near(a, b) {
            var tolerance = 10 / 255
            return Math.abs(a.r - b.r) <= tolerance && Math.abs(a.g - b.g) <= tolerance
                && Math.abs(a.b - b.b) <= tolerance
        }

        function describe(colour) {
            return "(" + Math.round(colour.r * 255) + ", " + Math.round(colour.g * 255) + ", "
                + Math.round(colour.b * 255) + ")"
        }

        // A corner of item: the pixel 2 in from both edges lies outside the
        // arc of the rounded corner; the reference pixel, 6 beside the item on
        // the same row, is what lies behind it there.
        function checkCorner(image, item, corner, label) {
            var right = corner.indexOf("right") >= 0
            var bottom = corner.indexOf("bottom") >= 0
            var inside = item.mapToItem(stage, right ? item.width - 2 : 2, bottom ? item.height - 2 : 2)
            var beside = item.mapToItem(stage, right ? item.width + 6 : -6, bottom ? item.height - 2 : 2)
            var pixel = image.pixel(Math.floor(inside.x), Math.floor(inside.y))
            var behind = image.pixel(Math.floor(beside.x), Math.floor(beside.y))
            verify(near(pixel, behind), label + " " + corner + ": " + describe(pixel)
                   + " is not what lies behind the card, " + describe(behind))
        }

        function checkCentre(image, item, y, isColour, label) {
            var centre = item.mapToItem(stage, item.width / 2, y)
            var pixel = image.pixel(Math.floor(centre.x), Math.floor(centre.y))
            verify(isColour(pixel), label + " shows its picture in the middle: " + describe(pixel))
        }

        function magentaTinted(pixel) {
            return pixel.r - pixel.g > 0.15 && pixel.b - pixel.g > 0.15
        }

        function cyanTinted(pixel) {
            return pixel.g - pixel.r > 0.3 && pixel.b - pixel.r > 0.3
        }

        function test_corners_data() {
            return [
                { tag: "dark", lightMode: false },
                { tag: "light", lightMode: true }
            ]
        }

        function test_corners(data) {
            backdrop.lightMode = data.lightMode
            var games = [solidGame(1), solidGame(2), solidGame(3), solidGame(4)]

            var library = createTemporaryObject(libraryComponent, stage, { games: games })
            var card = child(library, "gameCard")
            var background = child(card, "cardBackground")
            var tile = childOfType(card, "GameTile")
            verify(tile)
            tryVerify(function() { return background.showing && child(tile, "picture").visible }, 5000)
            waitForRendering(library)
            var image = grabImage(stage)
            checkCorner(image, card, "top left", "library card")
            checkCorner(image, card, "top right", "library card")
            checkCentre(image, card, 40, magentaTinted, "library card")
            checkCorner(image, tile, "top left", "game tile")
            checkCorner(image, tile, "bottom right", "game tile")
            checkCentre(image, tile, tile.height / 2, cyanTinted, "game tile")
            verify(harness.saveScreenshot(stage, "rounded-library-" + data.tag))
            library.visible = false

            var home = createTemporaryObject(homeComponent, stage, { gamesById: WindowLogic.gamesById(games), gameId: "2" })
            var hero = child(home, "hero")
            var shown = child(home, "heroBackground-2")
            tryVerify(function() { return shown.showing && shown.opacity > 0.4 }, 5000)
            tryCompare(shown, "opacity", data.lightMode ? 0.72 : 0.45, 2000)
            waitForRendering(home)
            image = grabImage(stage)
            var corners = ["top left", "top right", "bottom left", "bottom right"]
            for (var i = 0; i < corners.length; ++i)
                checkCorner(image, hero, corners[i], "hero")
            checkCentre(image, hero, hero.height / 3, magentaTinted, "hero")
            verify(harness.saveScreenshot(stage, "rounded-hero-" + data.tag))
        }

        // The mask's layer is made only while a picture is on show, at the
        // resolution the window's scaled scene draws it.
        function test_maskLayer() {
            var games = [solidGame(1)]
            var home = createTemporaryObject(homeComponent, stage, { gamesById: WindowLogic.gamesById(games), gameId: "1" })
            var backgrounds = child(home, "heroBackgrounds")
            tryVerify(function() { return backgrounds.masking }, 5000)
            verify(backgrounds.layer.enabled)
            compare(backgrounds.layer.textureSize, Qt.size(Math.ceil(backgrounds.width), Math.ceil(backgrounds.height)))
            home.scale = 1.5
            compare(backgrounds.layer.textureSize,
                    Qt.size(Math.ceil(backgrounds.width * 1.5), Math.ceil(backgrounds.height * 1.5)))
            home.scale = 1
            home.gameId = "no such game"
            tryVerify(function() { return !backgrounds.masking }, 2000)
            verify(!backgrounds.layer.enabled)

            var noPicture = solidGame(2)
            noPicture.backgroundSource = "https://cdn.example/refused.webp"
            noPicture.iconSource = "https://cdn.example/refused.webp"
            var library = createTemporaryObject(libraryComponent, stage, { games: [noPicture] })
            var card = child(library, "gameCard")
            waitForRendering(library)
            for (var i = 0; i < card.children.length; ++i)
                verify(!card.children[i].layer.enabled, "no layer under " + card.children[i])
            verify(!childOfType(card, "GameTile").children[0].layer.enabled)
        }
    }
}
