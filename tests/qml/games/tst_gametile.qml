import QtQuick
import QtTest
import Vessin

// The game tile: default sizes, its gradient, the picture and the label that
// stands in for it, and the refused picture formats.
Item {
    id: stage
    width: 860
    height: 200

TestCase {
    id: testCase
    name: "GameTile"
    when: windowShown

    Component {
        id: tileComponent
        GameTile {}
    }

    function picture(tile) { return findChild(tile, "picture") }
    function label(tile) { return findChild(tile, "labelText") }

    function test_defaultSizes_data() {
        return [
            { tag: "small", large: false, size: 42, radius: 12, pixelSize: 14 },
            { tag: "large", large: true, size: 56, radius: 16, pixelSize: 17 }
        ]
    }

    function test_defaultSizes(data) {
        var tile = createTemporaryObject(tileComponent, stage, { large: data.large })
        compare(tile.width, data.size)
        compare(tile.height, data.size)
        compare(tile.radius, data.radius)
        compare(label(tile).font.pixelSize, data.pixelSize)
        compare(label(tile).text, "LOL")
        verify(tile.clip)
    }

    function test_callerSizeWins() {
        var tile = createTemporaryObject(tileComponent, stage, { large: true, width: 74, height: 74, radius: 20 })
        compare(tile.width, 74)
        compare(tile.height, 74)
        compare(tile.radius, 20)
    }

    function test_gradientFollowsTheHue() {
        var tile = createTemporaryObject(tileComponent, stage, { hue: 120, label: "", width: 40, height: 40, radius: 0 })
        waitForRendering(tile)
        var image = grabImage(tile)
        var top = Qt.hsla(120 / 360, 0.72, 0.60, 1)
        var bottom = Qt.hsla(120 / 360, 0.66, 0.34, 1)
        fuzzyCompare(image.red(20, 0), Math.round(top.r * 255), 8)
        fuzzyCompare(image.green(20, 0), Math.round(top.g * 255), 8)
        fuzzyCompare(image.green(20, 39), Math.round(bottom.g * 255), 8)
        fuzzyCompare(image.blue(20, 39), Math.round(bottom.b * 255), 8)
    }

    function test_refusedFormatsLoadNothing_data() {
        return [
            { tag: "jxl", url: "https://cdn.example/icon.jxl" },
            { tag: "WEBP with query", url: "https://cdn.example/icon.WEBP?size=64" },
            { tag: "avif with fragment", url: "qrc:/assets/icons/lol.avif#x" }
        ]
    }

    function test_refusedFormatsLoadNothing(data) {
        var tile = createTemporaryObject(tileComponent, stage, { imageSource: data.url, label: "JX" })
        compare(tile.imageSourceSupported, false)
        compare(picture(tile).source.toString(), "")
        compare(picture(tile).status, Image.Null)
        verify(label(tile).visible)
    }

    function test_supportedSources_data() {
        return [
            { tag: "empty", url: "", supported: true },
            { tag: "jpg", url: "qrc:/assets/icons/lol.jpg", supported: true },
            // loopback only: the tile loads what it accepts
            { tag: "webp.jpg", url: "http://127.0.0.1:9/a.webp.jpg", supported: true }
        ]
    }

    function test_supportedSources(data) {
        var tile = createTemporaryObject(tileComponent, stage, { imageSource: data.url })
        compare(tile.imageSourceSupported, data.supported)
        compare(picture(tile).source.toString(), data.url)
    }

    function test_readyPictureHidesTheLabel() {
        var tile = createTemporaryObject(tileComponent, stage, { imageSource: "qrc:/assets/icons/lol.jpg" })
        compare(picture(tile).asynchronous, true)
        compare(picture(tile).fillMode, Image.PreserveAspectCrop)
        tryCompare(picture(tile), "status", Image.Ready, 5000)
        verify(picture(tile).visible)
        verify(!label(tile).visible)
        // A new source starts the cycle again: a missing picture leaves the label.
        tile.imageSource = "qrc:/assets/icons/123.jpg"
        tryCompare(picture(tile), "status", Image.Error, 5000)
        verify(!picture(tile).visible)
        verify(label(tile).visible)
        tile.imageSource = ""
        compare(picture(tile).status, Image.Null)
        verify(label(tile).visible)
    }

    Component {
        id: tileRow
        Row {
            spacing: 8
            padding: 12
            Repeater {
                model: ["apex", "cs2", "dnf", "jx3", "la", "lol", "pubg", "taris", "val", "wow", "yj", "ys"]
                GameTile {
                    width: 48
                    height: 48
                    label: modelData.toUpperCase()
                    imageSource: "qrc:/assets/icons/" + modelData + ".jpg"
                    hue: index * 30
                }
            }
            GameTile { label: "MISS"; imageSource: "qrc:/assets/icons/missing.jpg"; hue: 30 }
            GameTile { label: "WP"; imageSource: "https://cdn.example/x.webp"; hue: 280 }
            GameTile { label: "BIG"; large: true; hue: 160 }
        }
    }

    function test_screenshot() {
        var row = createTemporaryObject(tileRow, stage)
        var tiles = []
        for (var i = 0; i < 12; ++i)
            tryCompare(findChild(row.children[i], "picture"), "status", Image.Ready, 5000)
        waitForRendering(row)
        verify(harness.saveScreenshot(row, "game-tiles"))
    }
}
}
