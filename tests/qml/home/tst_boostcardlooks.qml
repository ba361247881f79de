import QtQuick
import QtTest
import Vessin
import ".."
import "qrc:/qt/qml/Vessin/Telemetry.js" as Telemetry

// The looks of the home boost card in each state and theme: the start
// button's gradient, border, glyph, label and opacity, the card's own
// surface and edge, the control row's values and the switch's knob.
TestCase {
    id: testCase
    name: "BoostCardLooks"
    when: windowShown
    // Room for the card's screenshots in the test's own view.
    width: 1150
    height: 190

    Component {
        id: cardComponent
        BoostControlCard {
            x: 20
            y: 20
            width: 1110
            game: ({ name: "星海远征", en: "SV", hue: 160, vendor: "国服 · 星海工作室", hot: true })
            displayedLatency: 68
            uploadRateText: "0 B/s"
            downloadRateText: "0 B/s"
            server: "艾欧尼亚"
            line: "上海 01"
            mode: "智能匹配"
        }
    }

    function card(properties) {
        var created = createTemporaryObject(cardComponent, testCase, properties || {})
        verify(created)
        return created
    }

    function child(parentItem, name) {
        var found = findChild(parentItem, name)
        verify(found, name)
        return found
    }

    function sameColour(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), what + ": " + actual + ", expected " + expected)
    }

    readonly property var darkCard: ({ surface: "#e6070c18", edge: "#70ffffff" })
    readonly property var lightCard: ({ surface: "#f0e9eff7", edge: "#9affffff" })
    readonly property var boostingButton: ({ top: "#ffff6672", bottom: "#ffd51f38", border: "#ffff9aa2",
                                             icon: "stop", content: "white", label: "停止", opacity: 1 })

    function test_startButtonAndCard_data() {
        return [
            { tag: "idle, dark", dawn: false, boosting: false, starting: false, card: darkCard,
              button: { top: "#ff3dffa8", bottom: "#ff0a7d4f", border: "#ff3dffa8", icon: "bolt", content: "#06281a",
                        label: "一键加速", opacity: 1 } },
            { tag: "idle, light", dawn: true, boosting: false, starting: false, card: lightCard,
              button: { top: "#fff4fff0", bottom: "#ff00c97c", border: "#ff2f7bf2", icon: "bolt", content: "#06281a",
                        label: "一键加速", opacity: 1 } },
            { tag: "starting, dark", dawn: false, boosting: false, starting: true, card: darkCard,
              button: { top: "#ff3dffa8", bottom: "#ff0a7d4f", border: "#ff3dffa8", icon: "bolt", content: "#06281a",
                        label: "正在启动…", opacity: 0.72 } },
            { tag: "starting, light", dawn: true, boosting: false, starting: true, card: lightCard,
              button: { top: "#fff4fff0", bottom: "#ff00c97c", border: "#ff2f7bf2", icon: "bolt", content: "#06281a",
                        label: "正在启动…", opacity: 0.72 } },
            { tag: "boosting, dark", dawn: false, boosting: true, starting: false, card: darkCard, button: boostingButton },
            { tag: "boosting, light", dawn: true, boosting: true, starting: false, card: lightCard, button: boostingButton }
        ]
    }

    function test_startButtonAndCard(data) {
        var ctrl = card({ dawn: data.dawn, boosting: data.boosting, starting: data.starting })
        // The card paints its dark-mode surface and edge in both themes.
        compare(ctrl.lightMode, false)
        sameColour(ctrl.color, data.card.surface, "card surface")
        sameColour(ctrl.border.color, data.card.edge, "card edge")
        compare(ctrl.border.width, 1)

        var button = child(ctrl, "startButton")
        var stops = button.gradient.stops
        compare(stops.length, 2)
        compare([stops[0].position, stops[1].position], [0, 1])
        sameColour(stops[0].color, data.button.top, "top stop")
        sameColour(stops[1].color, data.button.bottom, "bottom stop")
        sameColour(button.border.color, data.button.border, "border")
        compare(button.border.width, 1)
        compare(button.opacity, data.button.opacity)
        var icon = child(button, "startIcon")
        compare(icon.name, data.button.icon)
        sameColour(icon.color, data.button.content, "glyph")
        var label = child(button, "startLabel")
        compare(label.text, data.button.label)
        sameColour(label.color, data.button.content, "label")

        // The row dims while boosting, its divider does not.
        var dimmed = data.boosting ? 0.55 : 1
        compare(child(ctrl, "serverSelector").opacity, dimmed)
        compare(child(ctrl, "modeSelector").opacity, dimmed)
        compare(child(ctrl, "dualNetworkControl").opacity, dimmed)
        compare(child(ctrl, "divider").opacity, 1)
    }

    Component {
        id: backdropComponent
        ThemeBackdrop {
            anchors.fill: parent
        }
    }

    // The card over the window's backdrop, in its three looks and both themes.
    // A card in the backdrop's theme, with the given properties besides.
    function themedCard(backdrop, properties) {
        var themed = {}
        var tokens = ["ink", "ink2", "ink3", "ink4", "primary", "accent", "neon"]
        tokens.forEach(function(token) { themed[token] = Qt.binding(function() { return backdrop[token] }) })
        themed.dawn = Qt.binding(function() { return backdrop.lightMode })
        return card(Object.assign(themed, properties || {}))
    }

    function test_screenshots() {
        var backdrop = createTemporaryObject(backdropComponent, testCase)
        var ctrl = themedCard(backdrop)
        var states = [{ name: "idle" }, { name: "starting", starting: true }, { name: "boosting", boosting: true }]
        testCase.visible = true
        for (var i = 0; i < states.length; ++i) {
            ctrl.starting = !!states[i].starting
            ctrl.boosting = !!states[i].boosting
            waitForRendering(backdrop)
            verify(harness.saveThemeScreenshots(backdrop, "boost-card-" + states[i].name, backdrop, "lightMode"))
        }
        testCase.visible = false
    }

    // The widest rate texts keep their unit: the tile draws them whole, not
    // elided, within its value line; a narrow one keeps its full size.
    function test_widestRatesKeepTheirUnit_data() {
        return [
            { tag: "512 B/s", bytes: 512, text: "512 B/s" },
            { tag: "1000 K/s", bytes: 1000 * 1024, text: "1000 K/s" },
            { tag: "1021.5 K/s", bytes: 1021.5 * 1024, text: "1022 K/s" },
            { tag: "1023.9 K/s", bytes: 1023.9 * 1024, text: "1024 K/s" },
            { tag: "1023.9 M/s", bytes: 1023.9 * 1048576, text: "1024 M/s" }
        ]
    }

    Component {
        id: fullSizeValueComponent
        Text {
            font.pixelSize: 12
            font.weight: 590
        }
    }

    function test_widestRatesKeepTheirUnit(data) {
        var rate = Telemetry.formatNetworkRate(data.bytes)
        compare(rate, data.text)
        var ctrl = card({ uploadRateText: rate, downloadRateText: "0 B/s" })
        var value = child(child(ctrl, "uploadTile"), "value")
        compare(value.text, "↑ " + rate)
        verify(!value.truncated, "elided: " + value.text)
        verify(value.paintedWidth <= value.width, value.paintedWidth + " in " + value.width)
        var narrow = child(child(ctrl, "downloadTile"), "value")
        var fullSize = createTemporaryObject(fullSizeValueComponent, testCase, { text: narrow.text })
        compare(narrow.paintedWidth, fullSize.paintedWidth, "the narrow rate keeps its 12 px")
    }

    // The tiles at the widest rate beside a narrow one, in both themes.
    function test_widestRatesScreenshots() {
        var backdrop = createTemporaryObject(backdropComponent, testCase)
        themedCard(backdrop, { uploadRateText: Telemetry.formatNetworkRate(1023.9 * 1024),
                               downloadRateText: Telemetry.formatNetworkRate(512) })
        testCase.visible = true
        waitForRendering(backdrop)
        verify(harness.saveThemeScreenshots(backdrop, "boost-card-widest-rate", backdrop, "lightMode"))
        testCase.visible = false
    }

    // Server and line values are cut with an ellipsis; the mode value runs on
    // past its box; the chevrons keep their places either way.
    function test_valuesAndChevrons_data() {
        return [
            { tag: "server", pill: "serverSelector", property: "server", truncated: true },
            { tag: "line", pill: "lineSelector", property: "line", truncated: true },
            { tag: "mode", pill: "modeSelector", property: "mode", truncated: false }
        ]
    }

    function test_valuesAndChevrons(data) {
        var ctrl = card()
        var pill = child(ctrl, data.pill)
        var value = child(pill, "value")
        var chevron = child(pill, "chevron")
        var chevronX = chevron.x
        // The chevron's row places it on its next polish.
        ctrl[data.property] = "一个非常非常长的名字，比这个框宽得多得多"
        waitForItemPolished(chevron.parent)
        compare(value.truncated, data.truncated)
        verify(data.truncated ? value.contentWidth <= value.width : value.contentWidth > value.width,
               "content " + value.contentWidth + " in " + value.width)
        compare(chevron.x, chevronX)
        ctrl[data.property] = ""
        waitForItemPolished(chevron.parent)
        compare(chevron.x, chevronX)
    }

    // The knob slides 220 ms at constant speed; colours switch at once; a
    // change during the slide turns it back from where it stands.
    function test_knobSlide() {
        var ctrl = card()
        var control = child(ctrl, "dualNetworkControl")
        var knob = child(control, "dualNetworkKnob")
        var track = child(control, "dualNetworkTrack")
        compare(knob.x, 2, "the first placement is not animated")

        ctrl.dualNetwork = true
        compare(knob.x, 2, "the knob slides, it does not jump")
        // Built on the first slide.
        var slide = child(knob, "knobBehavior").animation
        verify(slide)
        compare(slide.duration, 220)
        compare(slide.easing.type, Easing.Linear)
        sameColour(track.color, ctrl.neon, "track on")
        sameColour(knob.color, "#efffffff", "knob on")
        tryVerify(function() { return knob.x > 2 }, 5000)
        ctrl.dualNetwork = false
        var turnedAt = knob.x
        sameColour(knob.color, ctrl.ink2, "knob off")
        verify(turnedAt > 2 && turnedAt <= 20)
        wait(20)
        verify(knob.x <= turnedAt, "turns back from " + turnedAt + ": " + knob.x)
        tryCompare(knob, "x", 2)

        // A card made with the switch on shows the knob in place at once.
        compare(child(child(card({ dualNetwork: true }), "dualNetworkControl"), "dualNetworkKnob").x, 20)
    }
}
