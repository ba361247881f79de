import QtQuick
import QtTest
import Vessin
import "RechargeTestKit.js" as Kit

// The demo account's four private plans at the page's default size, whose names differ only
// in their node type and their region. ctest runs this file under zh_CN.UTF-8, where the
// locale's default face draws the separator and the blanks wider, and under en_US.UTF-8:
// under both every card draws its whole name, so no two cards read alike.
Item {
    id: scene
    width: 1218
    height: 716

    TestCase {
        id: testCase
        name: "PrivatePlanNames"
        when: windowShown

        readonly property var ctx: ({ globalData: globalData, passportApi: passportApi, rechargeApi: rechargeApi,
                                      fakeService: fakeService })
        readonly property var demoNames: ["标准独享 · 国服", "标准独享 · 韩服", "高级独享 · 国服", "高级独享 · 日服"]

        Component {
            id: hostComponent
            RechargePageHost {}
        }

        // The name drawn free of any width, where the card's own name lies.
        Component {
            id: wholeNameComponent
            Text {
                textFormat: Text.PlainText
            }
        }

        // A region of the window: the grab of an item placed at the window's origin is the
        // window's pixels under it.
        Component {
            id: regionComponent
            Item {}
        }

        function initTestCase() {
            // Run as ctest runs it, not under the caller's locale.
            verify(["zh_CN", "en_US"].indexOf(Qt.locale().name) >= 0, Qt.locale().name)
            Kit.signIn(testCase, ctx)
        }

        function cleanupTestCase() {
            globalData.clearSessionData()
            passportApi.clearSession()
            rechargeApi.clearSession()
        }

        function privatePage(lightMode) {
            var host = createTemporaryObject(hostComponent, scene, { lightMode: lightMode })
            verify(host)
            var page = host.page
            tryVerify(function () { return page.currentProducts.length > 0 }, 10000)
            page.selectMode("private")
            tryCompare(page.currentProducts, "length", 4, 10000)
            // The default choices follow on the next turn of the event loop.
            wait(0)
            waitForItemPolished(findChild(page, "plansRow"))
            // No card chosen: every card then lies on the same fill, and their names' pixels
            // differ only where the names do.
            page.selectedPlanIndex = -1
            waitForRendering(host)
            return host
        }

        function cards(host) {
            var row = findChild(host.page, "plansRow")
            var found = []
            for (var i = 0; i < row.children.length; ++i) {
                if (row.children[i].objectName === "planCard")
                    found.push(row.children[i])
            }
            return found
        }

        // The window's pixels under the card's name.
        function nameImage(name, width) {
            var origin = name.mapToItem(scene, 0, 0)
            var region = createTemporaryObject(regionComponent, scene,
                                               { x: origin.x, y: origin.y, width: width, height: name.height })
            var image = grabImage(region)
            region.destroy()
            return image
        }

        // What the card draws for its name against the whole name drawn in its place.
        function drawsWholeName(card) {
            var name = findChild(card, "planName")
            var place = name.mapToItem(card, 0, 0)
            var whole = createTemporaryObject(wholeNameComponent, card, {
                x: place.x, y: place.y, text: name.text, color: name.color, font: name.font, visible: false })
            var width = Math.ceil(Math.max(name.width, whole.implicitWidth))
            waitForRendering(scene)
            var drawn = nameImage(name, width)
            // Hidden by its opacity, the name keeps its place in its column.
            name.opacity = 0
            whole.visible = true
            waitForRendering(scene)
            var expected = nameImage(name, width)
            name.opacity = 1
            whole.destroy()
            waitForRendering(scene)
            return drawn.equals(expected)
        }

        function test_everyCardDrawsItsWholeName_data() {
            return [
                { tag: "dark", lightMode: false },
                { tag: "light", lightMode: true }
            ]
        }

        function test_everyCardDrawsItsWholeName(data) {
            var host = privatePage(data.lightMode)
            var shown = cards(host)
            compare(shown.length, 4)
            verify(shown.every(function (card) { return !card.selected }))
            var images = []
            for (var i = 0; i < shown.length; ++i) {
                var name = findChild(shown[i], "planName")
                compare(name.text, demoNames[i])
                if (i === 0)
                    console.info("the names' face: " + name.fontInfo.family)
                verify(drawsWholeName(shown[i]), demoNames[i] + " is drawn whole")
                images.push(nameImage(name, name.width))
            }
            for (var a = 0; a < images.length; ++a) {
                for (var b = a + 1; b < images.length; ++b)
                    verify(!images[a].equals(images[b]), demoNames[a] + " and " + demoNames[b] + " read alike")
            }
            host.page.selectedPlanIndex = 0
            waitForRendering(host)
            verify(harness.saveScreenshot(host, "recharge-private-plan-names-" + Qt.locale().name + "-" + data.tag))
        }
    }
}
