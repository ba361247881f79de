import QtQuick
import QtTest
import Vessin
import ".."

// TestCase itself is invisible: the views under test live in this scene.
Item {
    id: scene
    width: 700
    height: 200

    TestCase {
        id: testCase
        name: "GroupMethodSelector"
        when: windowShown

        Component {
            id: selectorComponent
            GroupMethodSelector {
                width: 640
            }
        }

        Component {
            id: pageComponent
            ThemeBackdrop {
                id: page
                property alias selector: pageSelector
                width: 680
                height: 110

                GroupMethodSelector {
                    id: pageSelector
                    x: 20
                    y: 17
                    width: 640
                    selectedMethod: "leader"
                    lightMode: page.lightMode
                    ink: page.ink
                    ink3: page.ink3
                    primary: page.primary
                }
            }
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        function createSelector(properties) {
            const selector = createTemporaryObject(selectorComponent, scene, properties || {})
            verify(selector)
            waitForRendering(selector)
            return selector
        }

        function cell(selector, key) {
            return findChild(selector, "methodCell_" + key)
        }

        function test_cellsAndTexts() {
            const selector = createSelector()
            compare(selector.height, 76)
            compare(selector.radius, 16)
            const normal = cell(selector, "normal")
            const leader = cell(selector, "leader")
            compare(findChild(selector, "methodTitle_normal").text, "普通拼团")
            compare(findChild(selector, "methodNote_normal").text, "自选配置 · 系统自动成团")
            compare(findChild(selector, "methodTitle_leader").text, "团长专享")
            compare(findChild(selector, "methodNote_leader").text, "输入团码查询 · 直接加入")
            // Left cell first, 6 px margins and gap, each (row width - 6) / 2 wide.
            compare(normal.mapToItem(selector, 0, 0), Qt.point(6, 6))
            compare(normal.width, (640 - 12 - 6) / 2)
            compare(normal.height, 64)
            compare(leader.x - normal.x, normal.width + 6)
        }

        function test_highlightFollowsSelectedMethod_data() {
            return [
                { tag: "normal", method: "normal", lit: ["normal"] },
                { tag: "leader", method: "leader", lit: ["leader"] },
                { tag: "unknown", method: "vip", lit: [] },
                { tag: "empty", method: "", lit: [] }
            ]
        }

        function test_highlightFollowsSelectedMethod(data) {
            const selector = createSelector({ selectedMethod: data.method, primary: "#123456", ink: "#abcdef" })
            for (const key of ["normal", "leader"]) {
                const lit = data.lit.indexOf(key) >= 0
                compare(cell(selector, key).color, lit ? Qt.color("#2050aaff") : Qt.color("transparent"), key)
                compare(cell(selector, key).border.color, lit ? Qt.color("#123456") : Qt.color("transparent"), key)
                compare(findChild(selector, "methodTitle_" + key).color, lit ? Qt.color("#123456") : Qt.color("#abcdef"), key)
            }
        }

        function test_lightModeSwitchesTheSelectedFill() {
            const selector = createSelector({ selectedMethod: "leader", primary: "#123456" })
            const leader = cell(selector, "leader")
            compare(leader.color, Qt.color("#2050aaff"))
            selector.lightMode = true
            compare(leader.color, Qt.color("#202f7bf2"))
            compare(leader.border.color, Qt.color("#123456"))
            compare(findChild(selector, "methodTitle_leader").color, Qt.color("#123456"))
            selector.lightMode = false
            compare(leader.color, Qt.color("#2050aaff"))
        }

        function test_clicksAskWithoutChoosing() {
            const selector = createSelector({ selectedMethod: "normal" })
            const spy = createTemporaryObject(spyComponent, testCase, { target: selector, signalName: "methodSelected" })
            mouseClick(cell(selector, "normal"))
            mouseClick(cell(selector, "normal"))
            mouseClick(cell(selector, "leader"))
            compare(spy.count, 3)
            compare(spy.signalArguments[0][0], "normal")
            compare(spy.signalArguments[1][0], "normal")
            compare(spy.signalArguments[2][0], "leader")
            // A host that ignores the signal keeps the old highlight.
            compare(selector.selectedMethod, "normal")
            compare(cell(selector, "leader").color, Qt.color("transparent"))
        }

        function test_hostWritesTheMethodBack() {
            const selector = createSelector({ selectedMethod: "normal" })
            selector.methodSelected.connect(function(method) { selector.selectedMethod = method })
            mouseClick(cell(selector, "leader"))
            compare(selector.selectedMethod, "leader")
            compare(cell(selector, "leader").color, Qt.color("#2050aaff"))
            compare(cell(selector, "normal").color, Qt.color("transparent"))
        }

        function test_screenshots() {
            const page = createTemporaryObject(pageComponent, scene)
            waitForRendering(page)
            verify(harness.saveThemeScreenshots(page, "group-method-selector", page, "lightMode"))
        }
    }
}
