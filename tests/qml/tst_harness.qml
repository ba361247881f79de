import QtQuick
import QtQuick.Window
import QtTest

// The harness itself: the program's context objects over the real backend,
// the fake service's record, the 1920x1080 screen and the screenshots.
TestCase {
    id: testCase
    name: "Harness"
    when: windowShown

    Component {
        id: windowComponent
        Window {
            width: 640
            height: 400
            visible: true
            color: "#204060"
            flags: Qt.Window | Qt.FramelessWindowHint
            Rectangle {
                objectName: "marker"
                x: 20; y: 20; width: 100; height: 60
                color: "#ff8c50"
            }
        }
    }

    function initTestCase() {
        // The backend's zero-delay start-up task asks for the catalogue and the public shop.
        tryVerify(function() { return globalData.commonGamesLoaded && globalData.gamePageLoaded }, 10000)
        startupPaths = fakeService.requestPaths()
    }

    property var startupPaths: []

    function test_contextObjects() {
        verify(globalData)
        verify(passportApi)
        verify(gameListApi)
        verify(acceleratorApi)
        verify(rechargeApi)
        verify(httpManager)
        verify(qrCodeGenerator)
        verify(singBoxManager)
        compare(qmlDebuggerActive, false)
        compare(qmlDebuggerRequested, false)
        compare(globalData.loggedIn, false)
        verify(singBoxManager.executablePath.endsWith("/data/vessin-server"))
    }

    function test_startupLoadsReachTheFakeService() {
        var paths = startupPaths
        verify(paths.indexOf("/api/user/gamelist/common") >= 0, paths)
        verify(paths.indexOf("/api/user/gamelist/pc/page") >= 0, paths)
        verify(globalData.commonGames.length > 0)
        verify(fakeService.baseUrl.indexOf("http://127.0.0.1:") === 0)
    }

    function test_requestRecordAndFaults() {
        fakeService.clearRequests()
        fakeService.failWithStatus("/api/user/gamelist/common", 500)
        var failed = createTemporaryObject(signalSpy, testCase, { target: gameListApi, signalName: "requestFailed" })
        gameListApi.loadCommon()
        failed.wait(10000)
        compare(failed.signalArguments[0][0], "common")
        var requests = fakeService.requestsTo("/api/user/gamelist/common")
        compare(requests.length, 1)
        compare(requests[0].method, "POST")
        compare(requests[0].signed, false)
        fakeService.clearFaults()
    }

    function test_signInThroughTheBackend() {
        passportApi.loginPassword(fakeService.demoPhone, fakeService.demoPassword, false)
        tryCompare(globalData, "loggedIn", true, 10000)
        verify(globalData.userId > 0)
        globalData.clearSessionData()
        passportApi.clearSession()
        rechargeApi.clearSession()
        compare(globalData.loggedIn, false)
    }

    function test_screenAndMaximise() {
        var window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        compare(window.screen.width, 1920)
        compare(window.screen.height, 1080)
        window.showMaximized()
        tryCompare(window.contentItem, "width", 1920)
        tryCompare(window.contentItem, "height", 1080)
        compare(window.visibility, Window.Maximized)
        window.showNormal()
        tryCompare(window.contentItem, "width", 640)
    }

    function test_screenshot() {
        var window = createTemporaryObject(windowComponent, testCase)
        waitForRendering(window.contentItem)
        verify(harness.saveScreenshot(window.contentItem, "harness-window"))
        var image = grabImage(window.contentItem)
        compare(image.pixel(30, 30), Qt.color("#ff8c50"))
        compare(image.pixel(300, 300), Qt.color("#204060"))
    }

    // A window whose marker fades between its two theme colours as the
    // window's own buttons and the sign-in modal's close cross do.
    Component {
        id: fadingWindowComponent
        Window {
            property bool lightMode: false
            width: 200
            height: 120
            visible: true
            color: "#808080"
            flags: Qt.Window | Qt.FramelessWindowHint
            Rectangle {
                x: 20; y: 20; width: 100; height: 60
                color: parent.Window.window.lightMode ? "#182338" : "#e6eefa"
                Behavior on color { ColorAnimation { duration: 120 } }
            }
        }
    }

    Component {
        id: savedPictureComponent
        Image {
            cache: false
        }
    }

    // Each theme's picture shows the colours its fades end on.
    function test_themeScreenshotsWaitForTheFades() {
        var window = createTemporaryObject(fadingWindowComponent, testCase)
        waitForRendering(window.contentItem)
        verify(harness.saveThemeScreenshots(window.contentItem, "harness-theme", window, "lightMode"))
        compare(window.lightMode, false)
        var expected = { dark: "#e6eefa", light: "#182338" }
        for (var theme in expected) {
            var picture = createTemporaryObject(savedPictureComponent, window.contentItem, {
                source: "file://" + harness.screenshotDirectory + "/harness-theme-" + theme + ".png"
            })
            tryCompare(picture, "status", Image.Ready)
            waitForRendering(picture)
            compare(grabImage(picture).pixel(60, 40), Qt.color(expected[theme]), theme)
        }
    }

    function test_messageCapture() {
        harness.startMessageCapture()
        console.info("captured line")
        harness.stopMessageCapture()
        console.info("not captured")
        // stopped: the capture is gone
        compare(harness.capturedMessages("info"), [])
        harness.startMessageCapture()
        console.info("second line")
        compare(harness.capturedMessages("info"), ["second line"])
        harness.stopMessageCapture()
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
