import QtQuick
import QtTest
import Vessin
import ".."

// The sign-in modal driven through its forms against the program's real
// passport client ("passportApi") and the fake service: each flow reaches the
// service as the wire contract says, the account is stored by the time the
// modal reports a sign-in, and nothing typed shows up in a log line.
Item {
    id: scene
    width: 900
    height: 700

    TestCase {
        id: testCase
        name: "AuthModalService"
        when: windowShown

        // Phones without an account get the fake's default SMS code.
        readonly property string newAccountCode: "123456"

        Component {
            id: hostComponent
            ThemeBackdrop {
                id: backdrop
                property alias modal: modal
                // Hidden as the window hides it: on the close button and on a success.
                property bool shown: true
                anchors.fill: parent

                Rectangle {
                    anchors.fill: parent
                    color: backdrop.lightMode ? "#52000000" : "#85000000"
                }

                AuthModal {
                    id: modal
                    anchors.fill: parent
                    visible: backdrop.shown
                    api: passportApi
                    lightMode: backdrop.lightMode
                    ink: backdrop.ink
                    ink2: backdrop.ink2
                    ink3: backdrop.ink3
                    ink4: backdrop.ink4
                    primary: backdrop.primary
                    accent: backdrop.accent
                    onClosed: backdrop.shown = false
                    onLoginSucceeded: backdrop.shown = false
                    onRegistrationSucceeded: backdrop.shown = false
                }
            }
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        // The client outlives every test, so its spy does as well.
        SignalSpy {
            id: clientResets
            target: passportApi
            signalName: "passwordResetSucceeded"
        }

        property var host: null
        property var modal: null
        property var toasts: null

        function init() {
            fakeService.clearRequests()
            clientResets.clear()
            host = createTemporaryObject(hostComponent, scene)
            modal = host.modal
            toasts = spyOn(modal, "toastRequested")
        }

        function cleanup() {
            fakeService.clearFaults()
            passportApi.autoLoginEnabled = true
            if (globalData.loggedIn) {
                globalData.clearSessionData()
                passportApi.clearSession()
                rechargeApi.clearSession()
            }
        }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
        }

        function argsOf(spy, index) {
            return Array.prototype.slice.call(spy.signalArguments[index])
        }

        function child(name) {
            var found = modal
            var names = name.split("/")
            for (var i = 0; i < names.length; ++i)
                found = findChild(found, names[i])
            verify(found, name)
            return found
        }

        function click(name) {
            var target = child(name)
            mouseClick(target, target.width / 2, target.height / 2)
        }

        function typeInto(name, text) {
            var field = child(name)
            mouseClick(field, 60, field.height / 2)
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
            compare(field.text, text)
        }

        function waitForRequest(path) {
            tryVerify(function() { return fakeService.requestsTo(path).length > 0 }, 10000, path)
            return fakeService.requestsTo(path)[0]
        }

        function waitForCodeSent(view) {
            tryCompare(child(view + "/codeField"), "cooldownSeconds", 60, 10000)
            compare(argsOf(toasts, toasts.count - 1), ["验证码已发送", false])
        }

        // Where the modal reports a sign-in, the window reads the account
        // from the store: it must already be there. Call before the sign-in.
        function watchAccount() {
            var seen = {}
            modal.loginSucceeded.connect(function() {
                seen.account = { loggedIn: globalData.loggedIn, phone: globalData.userPhone }
            })
            return seen
        }

        function expectSignedIn(spy, seen, phone) {
            tryCompare(spy, "count", 1, 10000)
            compare(seen.account, { loggedIn: true, phone: phone })
        }

        // Types over whatever the field holds.
        function replaceText(name, text) {
            var field = child(name)
            mouseClick(field, 60, field.height / 2)
            keySequence(StandardKey.SelectAll)
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
            compare(field.text, text)
        }

        function signInByPassword(password) {
            click("loginView/passwordTab")
            replaceText("loginView/phoneField", fakeService.demoPhone)
            replaceText("loginView/passwordField", password)
            if (!child("loginView").agree)
                click("loginView/consentRow/box")
            click("loginView/loginButton")
        }

        function putBackTheDemoPassword() {
            clientResets.clear()
            passportApi.resetPassword(fakeService.demoPhone, fakeService.demoSmsCode,
                                      fakeService.demoPassword, fakeService.demoPassword)
            clientResets.wait(10000)
        }

        function test_signInByCode() {
            var logins = spyOn(modal, "loginSucceeded")
            var seen = watchAccount()
            typeInto("loginView/phoneField", fakeService.demoPhone)
            click("loginView/codeField/actionButton")
            var codeRequest = waitForRequest("/passport/sms/send")
            compare(codeRequest.body, { phone: fakeService.demoPhone, scene: "login" })
            waitForCodeSent("loginView")
            typeInto("loginView/codeField", fakeService.demoSmsCode)
            click("loginView/consentRow/box")
            click("loginView/loginButton")
            var signIn = waitForRequest("/passport/sms/verify")
            compare(signIn.body.phone, fakeService.demoPhone)
            compare(signIn.body.code, fakeService.demoSmsCode)
            compare(signIn.body.remember_me, true)
            expectSignedIn(logins, seen, fakeService.demoPhone)
            compare(argsOf(logins, 0).slice(0, 3), [fakeService.demoPhone, globalData.userId, globalData.points])
            compare(modal.requestPending, false)
        }

        function test_signInByPasswordWithoutAutoLogin() {
            var logins = spyOn(modal, "loginSucceeded")
            var seen = watchAccount()
            click("loginView/passwordTab")
            click("loginView/autoLoginRow/label")
            compare(passportApi.autoLoginEnabled, false, "the choice is stored at once")
            typeInto("loginView/phoneField", fakeService.demoPhone)
            typeInto("loginView/passwordField", fakeService.demoPassword)
            click("loginView/consentRow/label")
            click("loginView/loginButton")
            var signIn = waitForRequest("/passport/sms/login")
            compare(signIn.body, { phone: fakeService.demoPhone, password: fakeService.demoPassword, remember_me: false })
            expectSignedIn(logins, seen, fakeService.demoPhone)
            compare(child("loginView").passwordText, "", "the password does not outlive the sign-in")
            compare(child("loginView").phoneText, fakeService.demoPhone)
        }

        function test_wrongPasswordKeepsTheForm() {
            click("loginView/passwordTab")
            typeInto("loginView/phoneField", fakeService.demoPhone)
            typeInto("loginView/passwordField", "wrongpass")
            child("loginView").agree = true
            click("loginView/loginButton")
            tryCompare(toasts, "count", 1, 10000)
            compare(argsOf(toasts, 0)[1], true)
            verify(argsOf(toasts, 0)[0].length > 0)
            compare(modal.requestPending, false)
            compare(child("loginView").passwordText, "wrongpass")
            compare(globalData.loggedIn, false)
        }

        function test_register() {
            var phone = "13912345678"
            var registrations = spyOn(modal, "registrationSucceeded")
            var logins = spyOn(modal, "loginSucceeded")
            click("loginView/registerLink")
            verify(child("registerView").visible)
            typeInto("registerView/phoneField", phone)
            click("registerView/codeField/actionButton")
            compare(waitForRequest("/passport/sms/send").body, { phone: phone, scene: "register" })
            waitForCodeSent("registerView")
            typeInto("registerView/codeField", newAccountCode)
            typeInto("registerView/passwordField", "newuser7")
            typeInto("registerView/confirmField", "newuser7")
            click("registerView/consentRow/label")
            click("registerView/registerButton")
            var request = waitForRequest("/passport/sms/register")
            compare(request.body, { phone: phone, code: newAccountCode, password: "newuser7",
                                    password_confirm: "newuser7", verify_code: "" })
            tryCompare(registrations, "count", 1, 10000)
            compare(globalData.loggedIn, true)
            compare(globalData.userPhone, phone)
            compare(argsOf(registrations, 0)[0], phone)
            wait(50)
            compare(logins.count, 0)
            compare(child("registerView").passwordText, "")
            compare(child("registerView").confirmText, "")
        }

        function test_resetPasswordThenSignIn() {
            var resets = spyOn(modal, "passwordReset")
            var logins = spyOn(modal, "loginSucceeded")
            click("loginView/passwordTab")
            typeInto("loginView/phoneField", fakeService.demoPhone)
            click("loginView/forgotLink")
            compare(child("forgotView/phoneField").text, fakeService.demoPhone)
            click("forgotView/codeField/actionButton")
            compare(waitForRequest("/passport/sms/appresetpassword/send").body, { phone: fakeService.demoPhone })
            waitForCodeSent("forgotView")
            typeInto("forgotView/codeField", fakeService.demoSmsCode)
            typeInto("forgotView/passwordField", "changed77")
            typeInto("forgotView/confirmField", "changed77")
            click("forgotView/submitButton")
            var request = waitForRequest("/passport/sms/appresetpassword")
            compare(request.body, { phone: fakeService.demoPhone, code: fakeService.demoSmsCode,
                                    password: "changed77", password_confirm: "changed77" })
            tryCompare(resets, "count", 1, 10000)
            compare(argsOf(resets, 0), [fakeService.demoPhone])
            verify(child("loginView").visible)
            compare(modal.loginByPassword, true)
            compare(child("loginView").phoneText, fakeService.demoPhone)
            compare(child("loginView").passwordText, "")

            var seen = watchAccount()
            typeInto("loginView/passwordField", "changed77")
            child("loginView").agree = true
            click("loginView/loginButton")
            expectSignedIn(logins, seen, fakeService.demoPhone)
            putBackTheDemoPassword()
        }

        // A password longer than the old 20-character limit of the sign-in
        // field, set by a reset, signs in.
        function test_longPasswordFromAResetSignsIn() {
            var longPassword = "abcdefghij0123456789XYZ"
            passportApi.resetPassword(fakeService.demoPhone, fakeService.demoSmsCode, longPassword, longPassword)
            clientResets.wait(10000)
            var logins = spyOn(modal, "loginSucceeded")
            click("loginView/passwordTab")
            typeInto("loginView/phoneField", fakeService.demoPhone)
            typeInto("loginView/passwordField", longPassword)
            child("loginView").agree = true
            click("loginView/loginButton")
            compare(waitForRequest("/passport/sms/login").body.password, longPassword)
            tryCompare(logins, "count", 1, 10000)
            putBackTheDemoPassword()
        }

        function test_codeFailureShowsTheServiceMessage() {
            typeInto("loginView/phoneField", "13700000001")
            click("loginView/codeField/actionButton")
            tryCompare(toasts, "count", 1, 10000)
            compare(argsOf(toasts, 0)[1], true)
            compare(modal.pendingCodeScene, "")
            compare(child("loginView/codeField").cooldownSeconds, 0, "the button can be used again at once")
        }

        function test_nothingTypedReachesTheLog() {
            harness.startMessageCapture()
            var logins = spyOn(modal, "loginSucceeded")
            typeInto("loginView/phoneField", fakeService.demoPhone)
            click("loginView/codeField/actionButton")
            waitForCodeSent("loginView")
            typeInto("loginView/codeField", fakeService.demoSmsCode)
            click("loginView/passwordTab")
            typeInto("loginView/passwordField", fakeService.demoPassword)
            child("loginView").agree = true
            click("loginView/loginButton")
            tryCompare(logins, "count", 1, 10000)
            var levels = ["debug", "info", "warning", "critical"]
            var secrets = [fakeService.demoPhone, fakeService.demoSmsCode, fakeService.demoPassword]
            var lines = 0
            for (var i = 0; i < levels.length; ++i) {
                var messages = harness.capturedMessages(levels[i])
                lines += messages.length
                for (var j = 0; j < messages.length; ++j) {
                    for (var k = 0; k < secrets.length; ++k)
                        verify(messages[j].indexOf(secrets[k]) < 0, messages[j])
                }
            }
            harness.stopMessageCapture()
            verify(lines > 0, "the backend's own lines were captured")
        }

        // The close button abandons a sign-in that is still on its way. Its
        // reply, arriving while the next one is awaited, is not that one's.
        function test_abandonedSignInIsNotTakenForTheNext_data() {
            return [
                { tag: "wrong password abandoned, right one sent",
                  first: "wrongpass", second: fakeService.demoPassword, signsIn: true },
                { tag: "right password abandoned, wrong one sent",
                  first: fakeService.demoPassword, second: "wrongpass", signsIn: false }
            ]
        }

        function test_abandonedSignInIsNotTakenForTheNext(data) {
            var path = "/passport/sms/login"
            var logins = spyOn(modal, "loginSucceeded")
            fakeService.delayAnswers(path, 1500)
            signInByPassword(data.first)
            waitForRequest(path)
            click("closeButton")
            compare(host.shown, false)
            host.shown = true
            // Answered after the first one.
            fakeService.delayAnswers(path, 3000)
            signInByPassword(data.second)
            tryCompare(modal, "requestPending", false, 15000)
            wait(50)
            if (data.signsIn) {
                compare(logins.count, 1)
                compare(toasts.count, 0)
                compare(globalData.loggedIn, true)
            } else {
                compare(logins.count, 0)
                compare(toasts.count, 1)
                compare(argsOf(toasts, 0), ["手机号或密码错误", true])
                compare(globalData.loggedIn, false)
                compare(host.shown, true)
            }
            compare(fakeService.requestsTo(path).length, 2)
        }

        // Keys typed after a form or the whole modal is hidden reach none of
        // its fields.
        function test_hiddenFieldsGiveUpTheFocus_data() {
            return [
                { tag: "立即注册", field: "loginView/phoneField", typed: "1380", key: "5",
                  hide: function() { click("loginView/registerLink") } },
                { tag: "password tab", field: "loginView/codeField", typed: "24", key: "6",
                  hide: function() { click("loginView/passwordTab") } },
                { tag: "forgot link", field: "loginView/passwordField", typed: "secret", key: "7",
                  show: function() { click("loginView/passwordTab") },
                  hide: function() { click("loginView/forgotLink") } },
                { tag: "back from registration", field: "registerView/phoneField", typed: "139", key: "8",
                  show: function() { click("loginView/registerLink") },
                  hide: function() { click("registerView/backLink") } },
                { tag: "back from the reset", field: "forgotView/confirmField", typed: "abc", key: "d",
                  show: function() { click("loginView/passwordTab"); click("loginView/forgotLink") },
                  hide: function() { click("forgotView/backLink") } },
                { tag: "close button", field: "loginView/phoneField", typed: "1380", key: Qt.Key_Backspace,
                  hide: function() { click("closeButton") } },
                { tag: "sign-in", field: "loginView/passwordField", typed: fakeService.demoPassword, key: "x",
                  after: "",
                  show: function() {
                      click("loginView/passwordTab")
                      typeInto("loginView/phoneField", fakeService.demoPhone)
                  },
                  hide: function() {
                      click("loginView/consentRow/box")
                      click("loginView/loginButton")
                      tryCompare(host, "shown", false, 10000)
                  } }
            ]
        }

        function test_hiddenFieldsGiveUpTheFocus(data) {
            if (data.show)
                data.show()
            typeInto(data.field, data.typed)
            verify(child(data.field + "/input").activeFocus)
            data.hide()
            verify(!child(data.field).visible)
            keyClick(data.key)
            compare(child(data.field).text, data.after !== undefined ? data.after : data.typed)
            var fields = ["loginView/phoneField", "loginView/codeField", "loginView/passwordField",
                          "registerView/phoneField", "registerView/codeField", "registerView/passwordField",
                          "registerView/confirmField", "forgotView/phoneField", "forgotView/codeField",
                          "forgotView/passwordField", "forgotView/confirmField"]
            for (var i = 0; i < fields.length; ++i)
                verify(!child(fields[i]).inputFocus, fields[i])
        }

        // The 11-digit limit counts a pasted phone without the blanks around
        // it, and the service gets the phone.
        function test_pastedPhoneWithBlanks_data() {
            return [
                { tag: "login", view: "loginView", pasted: " " + fakeService.demoPhone, scene: "login" },
                { tag: "registration", view: "registerView", pasted: "\t13912340000 ", scene: "register",
                  show: function() { click("loginView/registerLink") } },
                { tag: "reset, ideographic space", view: "forgotView", pasted: "\u3000" + fakeService.demoPhone,
                  show: function() { click("loginView/passwordTab"); click("loginView/forgotLink") } }
            ]
        }

        function test_pastedPhoneWithBlanks(data) {
            if (data.show)
                data.show()
            verify(globalData.copyToClipboard(data.pasted))
            var field = child(data.view + "/phoneField")
            mouseClick(field, 60, field.height / 2)
            keySequence(StandardKey.Paste)
            compare(field.text, data.pasted)
            var phone = data.pasted.trim()
            click(data.view + "/codeField/actionButton")
            var path = data.scene ? "/passport/sms/send" : "/passport/sms/appresetpassword/send"
            compare(waitForRequest(path).body.phone, phone)
            waitForCodeSent(data.view)
        }

        function test_screenshots_data() {
            return [
                { tag: "sms", set: function(m) {} },
                { tag: "password", set: function(m) { m.loginByPassword = true } },
                { tag: "register", set: function(m) { m.registerMode = true } },
                { tag: "forgot-password", set: function(m) { m.forgotMode = true } }
            ]
        }

        function test_screenshots(data) {
            data.set(modal)
            child("loginView").phoneText = fakeService.demoPhone
            waitForRendering(host)
            verify(harness.saveThemeScreenshots(host, "auth-modal-" + data.tag, host, "lightMode"))
        }
    }
}
