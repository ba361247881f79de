import QtQuick
import QtTest
import Vessin

// What the program stores and cannot keep is told in the window, once: a data
// file that is a link is left alone, a sign-in the settings folder cannot
// take is not remembered, and a remembered sign-in whose key was replaced is
// lost. Every warning is shown, one after the other. The files are real ones
// in the test's home.
TestCase {
    id: testCase
    name: "StorageWarning"
    when: windowShown

    readonly property string dataFileWarning: "本地数据文件不安全，最近加速的游戏和线路选择本次不会保存"
    readonly property string signInWarning: "登录信息无法保存，下次启动需要重新登录"
    readonly property string lostSignInWarning: "已保存的登录信息无法读取，请重新登录"

    Component {
        id: mainComponent
        Main {}
    }

    property var window: null

    function initTestCase() {
        tryVerify(function() { return globalData.commonGamesLoaded && globalData.gamePageLoaded }, 10000)
    }

    function init() {
        window = createTemporaryObject(mainComponent, testCase)
        verify(window)
        waitForRendering(window.contentItem)
    }

    function cleanup() {
        harness.setFolderImmutable(settingsFolder(), false)
        if (globalData.loggedIn) {
            globalData.clearSessionData()
            passportApi.clearSession()
            rechargeApi.clearSession()
        }
    }

    function settingsFolder() {
        var file = harness.settingsFilePath()
        return file.substring(0, file.lastIndexOf("/"))
    }

    function child(parentItem, name) {
        var found = parentItem
        var names = name.split("/")
        for (var i = 0; i < names.length; ++i)
            found = findChild(found, names[i])
        verify(found, name)
        return found
    }

    function auth(name) {
        return child(child(window.contentItem, "authModal"), name)
    }

    function clickItem(target) {
        mouseClick(target, target.width / 2, target.height / 2)
    }

    function typeInto(name, text) {
        var field = auth(name)
        mouseClick(field, 60, field.height / 2)
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i])
        compare(field.text, text)
    }

    function signInThroughTheModal() {
        window.openLogin()
        clickItem(auth("loginView/passwordTab"))
        typeInto("loginView/phoneField", fakeService.demoPhone)
        typeInto("loginView/passwordField", fakeService.demoPassword)
        clickItem(auth("loginView/consentRow/box"))
        clickItem(auth("loginView/loginButton"))
        tryCompare(window, "loginDialog", false, 10000)
        verify(globalData.loggedIn)
    }

    // The first test to run: the warning of the data file comes while the
    // window is up, and a window made afterwards shows it at once.
    function test_a_dataFileLinkIsLeftAloneAndTold() {
        var victim = harness.homeDirectory + "/not-the-programs.json"
        var recentGame = harness.homeDirectory + "/.local/share/Vessin/Vessin/recent_boosted_game.json"
        verify(harness.makeLink(victim, recentGame))
        globalData.saveRecentBoostedGame({ id: "linked-game", name: "英雄联盟" })
        tryCompare(window, "toastText", dataFileWarning, 5000)
        compare(window.toastWarning, true)
        compare(harness.fileText(victim), "", "nothing was written through the link")
        verify(String(globalData.recentBoostedGame.id) !== "linked-game")
        // At once: with nothing left to draw, waiting for a frame would outlast the toast.
        verify(harness.saveThemeScreenshots(window.contentItem, "storage-warning", window, "dawn"))

        var later = createTemporaryObject(mainComponent, testCase)
        compare(later.toastText, dataFileWarning)
        later.destroy()
        // Told once: a second refused save says nothing new.
        window.toast("")
        globalData.saveRecentBoostedGame({ id: "linked-game-2", name: "英雄联盟" })
        wait(50)
        compare(window.toastText, "")
    }

    // The settings folder takes no write: the sign-in stands, the window says
    // it will not be remembered (after the welcome, not beneath it), and the
    // next sign-in does not say it again.
    function test_b_signInThatCannotBeSavedIsToldOnce() {
        if (!harness.setFolderImmutable(settingsFolder(), true))
            skip("the settings folder cannot be made read-only here (chattr +i failed)")
        var toasts = []
        window.toastTextChanged.connect(function() { toasts.push(window.toastText) })
        signInThroughTheModal()
        tryCompare(window, "toastText", signInWarning, 5000)
        compare(toasts.filter(function(text) { return text.length > 0 }),
                ["登录成功，欢迎回来，" + window.userName, signInWarning])
        compare(window.toastWarning, true)

        globalData.clearSessionData()
        passportApi.clearSession()
        rechargeApi.clearSession()
        window.toast("")
        passportApi.loginPassword(fakeService.demoPhone, fakeService.demoPassword, true)
        tryCompare(globalData, "loggedIn", true, 10000)
        wait(findChild(window, "storageWarningTimer").interval + 200)
        compare(window.toastText, "")
    }

    // The warnings come in the order they came, one toast after the other,
    // none cut short by the next: here the lost sign-in comes while the
    // earlier warnings are on display in a new window.
    function test_c_everyWarningIsShownInTurn() {
        signInThroughTheModal()
        verify(harness.hasSetting("auth/token"))
        // Another key of the right size: the remembered token no longer opens.
        verify(harness.writeFile(settingsFolder() + "/protection.key", "a key that is not the one it was"))
        globalData.clearSessionData()
        var earlier = Array.from(globalData.storageWarnings)
        verify(earlier.length > 0)

        var later = createTemporaryObject(mainComponent, testCase)
        var shown = [later.toastText]
        later.toastTextChanged.connect(function() {
            if (later.toastText.length > 0)
                shown.push(later.toastText)
        })
        passportApi.refreshToken() // as at the next start
        compare(globalData.storageWarnings, earlier.concat([lostSignInWarning]))
        tryCompare(later, "storageWarningsShown", earlier.length + 1, 10000 * (earlier.length + 1))
        compare(shown, globalData.storageWarnings)
        compare(later.toastWarning, true)
        // Kept on display for the pictures.
        findChild(later, "toastTimer").stop()
        verify(harness.saveThemeScreenshots(later.contentItem, "storage-warning-sign-in-lost", later, "dawn"))
    }
}
