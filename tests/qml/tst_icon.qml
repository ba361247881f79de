import QtQuick
import QtTest
import Vessin

// Icon: the named line icons, probed pixel by pixel; GlassCard's colours.
TestCase {
    id: testCase
    name: "IconAndGlassCard"
    when: windowShown
    // A test case draws nothing unless told to.
    visible: true
    width: 800
    height: 600

    readonly property var iconNames: ["bolt", "game", "crown", "gear", "search", "user", "bell", "chevron", "check",
        "close", "min", "max", "history", "link", "pin", "headset", "sparkle", "globe", "stop", "phone", "shield",
        "lock", "chat", "arrow"]

    Rectangle {
        id: stage
        width: 480
        height: 360
        color: "black"
    }

    Component {
        id: iconComponent
        Icon {}
    }

    Component {
        id: cardComponent
        GlassCard {}
    }

    // The icon drawn at 4 pixels per grid unit on black.
    function bigIcon(name, color) {
        var icon = createTemporaryObject(iconComponent, stage, { name: name, width: 96, height: 96, color: color || "white" })
        verify(icon)
        waitForRendering(icon)
        return icon
    }

    // Brightness (0..1) at a grid point of a 96 x 96 icon.
    function level(image, gridX, gridY) {
        return image.pixel(Math.floor(gridX * 4), Math.floor(gridY * 4)).r
    }

    function paintedPixels(image, size) {
        var count = 0
        for (var y = 0; y < size; y += 2) {
            for (var x = 0; x < size; x += 2) {
                if (image.pixel(x, y).r > 0.05)
                    ++count
            }
        }
        return count
    }

    function test_everyNameDraws_data() {
        return iconNames.map(function(name) { return { tag: name, name: name } })
    }

    function test_everyNameDraws(data) {
        var icon = bigIcon(data.name)
        verify(paintedPixels(grabImage(icon), 96) > 10, data.name + " draws something")
    }

    function test_emptyAndUnknownNamesDrawNothing_data() {
        return [
            { tag: "default", name: undefined },
            { tag: "empty", name: "" },
            { tag: "unknown", name: "rocket" },
            { tag: "case matters", name: "Check" }
        ]
    }

    function test_emptyAndUnknownNamesDrawNothing(data) {
        var icon = data.name === undefined
                ? createTemporaryObject(iconComponent, stage, { width: 96, height: 96, color: "white" })
                : bigIcon(data.name)
        waitForRendering(icon)
        compare(paintedPixels(grabImage(icon), 96), 0)
    }

    function test_renamingToUnknownClears() {
        var icon = bigIcon("bolt")
        verify(paintedPixels(grabImage(icon), 96) > 0)
        icon.name = "nothing"
        waitForRendering(icon)
        compare(paintedPixels(grabImage(icon), 96), 0)
    }

    function test_checkStrokeInColour() {
        var icon = bigIcon("check", "#3dffa8")
        var image = grabImage(icon)
        // On the stroke: the corner (9.5, 17) of the check mark.
        var onStroke = image.pixel(38, 68)
        verify(Qt.colorEqual(onStroke, "#3dffa8"), onStroke)
        compare(level(image, 3, 3), 0)
        compare(level(image, 19, 17), 0)
    }

    function test_translucentCrossingIsDenser() {
        var icon = bigIcon("close", "#80ffffff")
        var image = grabImage(icon)
        var single = level(image, 8, 8)
        var crossing = level(image, 12, 12)
        verify(single > 0.3, single)
        verify(crossing > single + 0.1, crossing + " vs " + single)
    }

    function test_pinHasNoLineLeftOfTheTip() {
        var image = grabImage(bigIcon("pin"))
        verify(level(image, 15.5, 15.5) > 0.5, "the straight line from (19,10) back to the tip")
        verify(level(image, 12, 21) > 0.5, "the tip")
        compare(level(image, 8, 17.5), 0)
        verify(level(image, 5, 10) > 0.5, "the head's left side")
        verify(level(image, 14.5, 10) > 0.5, "the inner circle")
    }

    function test_strokeWidthScalesWithTheIcon() {
        var icon = bigIcon("min")
        var image = grabImage(icon)
        // The filled bar 2..22 x 11..12.2: 1.2 units = 4.8 pixels high.
        var rows = 0
        for (var y = 36; y < 56; ++y) {
            if (image.pixel(48, y).r > 0.5)
                ++rows
        }
        verify(rows >= 4 && rows <= 6, rows)
        icon.strokeWidth = 4
        icon.name = "max"
        waitForRendering(icon)
        image = grabImage(icon)
        var columns = 0
        for (var x = 0; x < 40; ++x) {
            if (image.pixel(x, 48).r > 0.5)
                ++columns
        }
        // A 4-unit line at 4 pixels per unit.
        verify(columns >= 15 && columns <= 17, columns)
    }

    function test_zeroSizeShowsNothing() {
        var icon = createTemporaryObject(iconComponent, stage, { name: "bolt", width: 0, height: 24 })
        verify(icon)
        waitForRendering(stage)
        compare(icon.width, 0)
    }

    function test_gallery() {
        var icons = []
        for (var i = 0; i < iconNames.length; ++i) {
            icons.push(createTemporaryObject(iconComponent, stage, {
                name: iconNames[i], x: 12 + (i % 8) * 58, y: 12 + Math.floor(i / 8) * 58,
                width: 40, height: 40, color: "#e6eefa"
            }))
        }
        waitForRendering(stage)
        verify(harness.saveScreenshot(stage, "icon-gallery"))
    }

    function test_glassCardColours() {
        var card = createTemporaryObject(cardComponent, stage, { width: 200, height: 120 })
        verify(Qt.colorEqual(card.color, "#16ffffff"))
        verify(Qt.colorEqual(card.border.color, "#48ffffff"))
        compare(card.border.width, 1)
        compare(card.radius, 18)
        compare(card.clip, false)
        card.lightMode = true
        verify(Qt.colorEqual(card.color, "#52ffffff"))
        verify(Qt.colorEqual(card.border.color, "#82ffffff"))
        card.lightSurface = "#ff0000"
        verify(Qt.colorEqual(card.color, "#ff0000"))
    }
}
