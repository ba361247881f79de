import QtQuick
import QtQuick.Window
import QtTest
import Vessin

// The title bar under a real window manager (openbox on an X server of the
// test's own, see with-window-manager.sh), driven by real pointer input
// through xdotool: a drag moves the window, a quick click leaves it where it
// is and not following the pointer, and a double-click maximises the window
// and restores it to its normal size.
TestCase {
    id: testCase
    name: "WindowManager"
    when: windowShown

    Component {
        id: mainComponent
        Main {}
    }

    property var window: null

    function initTestCase() {
        if (Qt.platform.pluginName !== "xcb")
            skip("runs on an X server with a window manager only (platform " + Qt.platform.pluginName + ")")
        tryVerify(function() { return globalData.commonGamesLoaded && globalData.gamePageLoaded }, 10000)
    }

    function init() {
        window = createTemporaryObject(mainComponent, testCase)
        verify(window)
        waitForRendering(window.contentItem)
        tryVerify(function() { return window.active }, 10000, "the window manager gives the window the focus")
        // The window manager has placed the window; later moves come from the tests.
        wait(300)
    }

    function pointer(args) {
        compare(harness.runProgram("xdotool", args), 0, "xdotool " + args.join(" "))
    }

    // A point of the drag area on the screen, clear of the brand row.
    function dragPoint() {
        var drag = findChild(window.contentItem, "titleDragArea")
        verify(drag)
        var point = drag.mapToGlobal(520, drag.height / 2)
        return [String(Math.round(point.x)), String(Math.round(point.y))]
    }

    function position() {
        return Qt.point(window.x, window.y)
    }

    function test_dragMovesTheWindow() {
        var before = position()
        var start = dragPoint()
        pointer(["mousemove", start[0], start[1], "sleep", "0.2", "mousedown", "1", "sleep", "0.2",
                 "mousemove_relative", "--", "10", "5", "sleep", "0.2",
                 "mousemove_relative", "--", "60", "30", "sleep", "0.2",
                 "mousemove_relative", "--", "60", "30", "sleep", "0.3", "mouseup", "1"])
        // The window follows the pointer from where the move began, 10 and 5 in
        // (later when the window was slow to see the pointer leave its place).
        tryVerify(function() { return window.x - before.x >= 50 && window.y - before.y >= 25 }, 10000,
                  "moved from " + before + " to " + position())
        verify(window.x - before.x <= 130 && window.y - before.y <= 65, "moved no further than the pointer: " + position())
        compare(window.visibility, Window.Windowed)
    }

    // A click leaves no move behind: the pointer moved afterwards, with no
    // button held, takes the window nowhere.
    function test_quickClickLeavesTheWindowInPlace() {
        var before = position()
        var start = dragPoint()
        pointer(["mousemove", start[0], start[1], "sleep", "0.2", "click", "1", "sleep", "0.3",
                 "mousemove_relative", "--", "150", "80", "sleep", "0.3",
                 "mousemove_relative", "--", "-40", "60", "sleep", "0.3"])
        wait(300)
        compare(position(), before)
        compare(window.visibility, Window.Windowed)
    }

    function test_doubleClickMaximisesAndRestores() {
        var normal = Qt.size(window.width, window.height)
        compare(normal, Qt.size(1360, 836))
        var start = dragPoint()
        pointer(["mousemove", start[0], start[1], "sleep", "0.2", "click", "--repeat", "2", "--delay", "80", "1"])
        tryCompare(window, "visibility", Window.Maximized, 10000)
        tryCompare(window, "width", Screen.width, 10000)
        tryCompare(window, "height", Screen.height, 10000)
        waitForRendering(window.contentItem)
        wait(300)

        start = dragPoint()
        pointer(["mousemove", start[0], start[1], "sleep", "0.2", "click", "--repeat", "2", "--delay", "80", "1"])
        tryCompare(window, "visibility", Window.Windowed, 10000)
        // Back at its normal size, the scene unscaled, not full-screen size in the normal state.
        tryCompare(window, "width", normal.width, 10000)
        tryCompare(window, "height", normal.height, 10000)
        tryCompare(findChild(window.contentItem, "scene"), "scale", 1, 10000)
        waitForRendering(window.contentItem)
        verify(harness.saveScreenshot(window.contentItem, "window-manager-restored"))
    }
}
