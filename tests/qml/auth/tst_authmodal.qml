import QtQuick
import QtTest
import Vessin
import "../standins"

// The sign-in modal's controller and frame against a recording stand-in for
// the passport client: the exact calls each action makes (or the toast that
// stops it), the routing of replies, and the card's states. The flows against
// the real client and the fake service are tst_authmodalservice.qml.
// TestCase itself is invisible; what a test shows lives on this item.
Item {
    id: scene
    width: 900
    height: 700

    TestCase {
        id: testCase
        name: "AuthModal"
        when: windowShown

        readonly property string phone: "13800138000"
        readonly property string password72: new Array(73).join("p")

        Component {
            id: standInComponent
            RecordingAuthApi {}
        }

        // The modal inside a stand-in for the window's mask, which records the
        // clicks that reach it.
        Component {
            id: hostComponent
            Item {
                id: host
                property alias modal: modal
                property int maskClicks: 0
                property alias api: modal.api
                anchors.fill: parent
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    onClicked: host.maskClicks += 1
                }
                AuthModal {
                    id: modal
                    anchors.fill: parent
                }
            }
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        property var api: null
        property var modal: null
        property var host: null
        property var toasts: null

        function init() {
            api = createTemporaryObject(standInComponent, testCase)
            host = createTemporaryObject(hostComponent, scene, { api: api })
            modal = host.modal
            toasts = spyOn(modal, "toastRequested")
        }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
        }

        // A spy's arguments of one emission as a plain array.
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

        function lastToast() {
            return toasts.count ? argsOf(toasts, toasts.count - 1) : null
        }

        function callNames() {
            return api.calls.map(function(call) { return call.name })
        }

        // Each action's checks in their order: the first failing one toasts a
        // warning and nothing is sent; with every check passed the client gets
        // the trimmed phone and the other texts as typed.
        function test_checkOrder_data() {
            var p = testCase.phone
            var pw72 = testCase.password72
            var nothing = []
            return [
                // sign-in
                { tag: "login: bad phone before a missing client", noApi: true,
                  act: function(m) { m.submitLogin(true, "1380013800", "", "", false) }, toast: "请输入正确的 11 位手机号", calls: nothing },
                { tag: "login: phone with a second digit of 2", act: function(m) { m.submitLogin(false, "12800138000", "1", "", true) },
                  toast: "请输入正确的 11 位手机号", calls: nothing },
                { tag: "login: password of 5", act: function(m) { m.submitLogin(true, p, "", "12345", true) },
                  toast: "请输入至少 6 位密码", calls: nothing },
                { tag: "login: password missing", act: function(m) { m.submitLogin(true, p, "", undefined, true) },
                  toast: "请输入至少 6 位密码", calls: nothing },
                { tag: "login: password checked before consent", act: function(m) { m.submitLogin(true, p, "", "123", false) },
                  toast: "请输入至少 6 位密码", calls: nothing },
                { tag: "login: blank code", act: function(m) { m.submitLogin(false, p, "   ", "secret7", true) },
                  toast: "请输入短信验证码", calls: nothing },
                { tag: "login: no consent", act: function(m) { m.submitLogin(false, p, "1234", "", false) },
                  toast: "请先阅读并同意用户协议与隐私政策", calls: nothing },
                { tag: "login: no client", noApi: true, act: function(m) { m.submitLogin(false, p, "1234", "", true) },
                  toast: "登录服务尚未初始化", calls: nothing },
                { tag: "login by code", act: function(m) { m.submitLogin(false, " " + p + "\t", " 1234 ", "", true) },
                  toast: "", calls: [{ name: "verifySms", args: [p, " 1234 ", true] }], pending: "login_sms" },
                { tag: "login by password with a blank in it", act: function(m) { m.submitLogin(true, p, "", "abc def", true) },
                  toast: "", calls: [{ name: "loginPassword", args: [p, "abc def", true] }], pending: "login_password" },
                { tag: "login by a 72-character password", act: function(m) { m.submitLogin(true, p, "", pw72, true) },
                  toast: "", calls: [{ name: "loginPassword", args: [p, pw72, true] }], pending: "login_password" },
                { tag: "login passes the stored auto-login choice", autoLogin: false,
                  act: function(m) { m.submitLogin(true, p, "", "secret7", true) },
                  toast: "", calls: [{ name: "loginPassword", args: [p, "secret7", false] }], pending: "login_password" },
                // registration
                { tag: "register: bad phone", act: function(m) { m.submitRegistration("138", "1", "secret7", "secret7", true) },
                  toast: "请输入正确的 11 位手机号", calls: nothing },
                { tag: "register: blank code", act: function(m) { m.submitRegistration(p, " ", "secret7", "secret7", true) },
                  toast: "请输入短信验证码", calls: nothing },
                { tag: "register: password with a blank", act: function(m) { m.submitRegistration(p, "1", "abc def", "abc def", true) },
                  toast: "密码需 6-20 位，且不能包含空格", calls: nothing },
                { tag: "register: password of 21", act: function(m) { m.submitRegistration(p, "1", pw72.slice(0, 21), pw72.slice(0, 21), true) },
                  toast: "密码需 6-20 位，且不能包含空格", calls: nothing },
                { tag: "register: mismatch before consent", act: function(m) { m.submitRegistration(p, "1", "secret7", "secret8", false) },
                  toast: "两次输入的密码不一致", calls: nothing },
                { tag: "register: confirmation not trimmed", act: function(m) { m.submitRegistration(p, "1", "secret7", "secret7 ", true) },
                  toast: "两次输入的密码不一致", calls: nothing },
                { tag: "register: no consent", act: function(m) { m.submitRegistration(p, "1", "secret7", "secret7", false) },
                  toast: "请先阅读并同意用户协议与隐私政策", calls: nothing },
                { tag: "register: no client", noApi: true, act: function(m) { m.submitRegistration(p, "1", "secret7", "secret7", true) },
                  toast: "登录服务尚未初始化", calls: nothing },
                { tag: "register", act: function(m) { m.submitRegistration(" " + p, " 2468", "secret7", "secret7", true) },
                  toast: "", calls: [{ name: "registerAccount", args: [p, " 2468", "secret7", "secret7", ""] }], pending: "register" },
                // password reset
                { tag: "reset: bad phone", act: function(m) { m.submitForgotPassword("1380013800a", "1", "secret7", "secret7") },
                  toast: "请输入正确的 11 位手机号", calls: nothing },
                { tag: "reset: blank code", act: function(m) { m.submitForgotPassword(p, "\t", "secret7", "secret7") },
                  toast: "请输入重置密码验证码", calls: nothing },
                { tag: "reset: password of 5", act: function(m) { m.submitForgotPassword(p, "1", "12345", "12345") },
                  toast: "新密码需 6-72 位，且不能包含空格", calls: nothing },
                { tag: "reset: password of 73", act: function(m) { m.submitForgotPassword(p, "1", pw72 + "x", pw72 + "x") },
                  toast: "新密码需 6-72 位，且不能包含空格", calls: nothing },
                { tag: "reset: mismatch", act: function(m) { m.submitForgotPassword(p, "1", "secret7", "Secret7") },
                  toast: "两次输入的密码不一致", calls: nothing },
                { tag: "reset: no client", noApi: true, act: function(m) { m.submitForgotPassword(p, "1", "secret7", "secret7") },
                  toast: "登录服务尚未初始化", calls: nothing },
                { tag: "reset of a 72-character password", act: function(m) { m.submitForgotPassword(p + " ", "9", pw72, pw72) },
                  toast: "", calls: [{ name: "resetPassword", args: [p, "9", pw72, pw72] }], pending: "reset_password" },
                // code requests
                { tag: "code: bad phone", act: function(m) { m.sendCode("1380013800", "login") },
                  toast: "请输入正确的 11 位大陆手机号（13-19 开头）", calls: nothing },
                { tag: "code: bad phone before a missing client", noApi: true, act: function(m) { m.sendCode("", "login") },
                  toast: "请输入正确的 11 位大陆手机号（13-19 开头）", calls: nothing },
                { tag: "code: no client", noApi: true, act: function(m) { m.sendCode(p, "login") },
                  toast: "登录服务尚未初始化", calls: nothing },
                { tag: "login code", act: function(m) { m.sendCode(" " + p, "login") },
                  toast: "", calls: [{ name: "sendCode", args: [p, "login"] }], codeScene: "login" },
                { tag: "registration code", act: function(m) { m.sendCode(p, "register") },
                  toast: "", calls: [{ name: "sendCode", args: [p, "register"] }], codeScene: "register" },
                { tag: "reset code: bad phone", act: function(m) { m.sendResetCode("1080013800") },
                  toast: "请输入正确的 11 位大陆手机号（13-19 开头）", calls: nothing },
                { tag: "reset code: no client", noApi: true, act: function(m) { m.sendResetCode(p) },
                  toast: "登录服务尚未初始化", calls: nothing },
                { tag: "reset code", act: function(m) { m.sendResetCode(p + " ") },
                  toast: "", calls: [{ name: "sendResetCode", args: [p] }], codeScene: "reset" }
            ]
        }

        function test_checkOrder(data) {
            if (data.noApi)
                modal.api = null
            if (data.autoLogin === false)
                api.autoLoginEnabled = false
            data.act(modal)
            if (data.toast) {
                compare(toasts.count, 1)
                compare(lastToast(), [data.toast, true])
            } else {
                compare(toasts.count, 0)
            }
            compare(JSON.stringify(api.calls), JSON.stringify(data.calls))
            compare(modal.pendingOperation, data.pending || "")
            compare(modal.requestPending, !!data.pending)
            compare(modal.pendingCodeScene, data.codeScene || "")
        }

        function test_toastMakesWarningABool() {
            modal.toast("a")
            modal.toast("b", 1)
            compare([argsOf(toasts, 0), argsOf(toasts, 1)], [["a", false], ["b", true]])
        }

        function test_doubleSubmitSendsOnce() {
            var view = child("loginView")
            view.phoneText = phone
            view.codeText = "1234"
            view.agree = true
            click("loginView/loginButton")
            click("loginView/loginButton")
            compare(callNames(), ["verifySms"])
            compare(toasts.count, 0, "the second click shows nothing")
            // Another flow is refused as well while the first is pending.
            modal.submitForgotPassword(phone, "1", "secret7", "secret7")
            compare(callNames(), ["verifySms"])
        }

        // A client without a transport fails during the call: the failure finds
        // the request, or the code request, already pending and ends it, so
        // the same button works again at once.
        function test_failureDuringTheCall_data() {
            return [
                { tag: "password sign-in", operation: "login_password", call: "loginPassword",
                  act: function(m) { m.submitLogin(true, testCase.phone, "", "secret7", true) } },
                { tag: "login code", operation: "send_code", call: "sendCode",
                  act: function(m) { m.sendCode(testCase.phone, "login") } },
                { tag: "registration code", operation: "send_code", call: "sendCode",
                  act: function(m) { m.sendCode(testCase.phone, "register") } },
                { tag: "reset code", operation: "send_reset_code", call: "sendResetCode",
                  act: function(m) { m.sendResetCode(testCase.phone) } }
            ]
        }

        function test_failureDuringTheCall(data) {
            api.answer = function(name) { api.requestFailed(data.operation, "网络管理器未初始化") }
            data.act(modal)
            compare(modal.requestPending, false)
            compare(modal.pendingOperation, "")
            compare(modal.pendingCodeScene, "")
            compare(lastToast(), ["网络管理器未初始化", true])
            api.answer = null
            data.act(modal)
            compare(callNames(), [data.call, data.call])
        }

        function test_codeRequestSlot() {
            modal.sendCode(phone, "login")
            modal.sendCode(phone, "login")
            compare(callNames(), ["sendCode"], "a second request of the pending scene is dropped")
            compare(toasts.count, 0)
            modal.sendCode(phone, "register")
            compare(modal.pendingCodeScene, "register", "another scene takes the slot over")
            api.codeSent("login")
            compare(modal.pendingCodeScene, "", "the first reply empties the slot")
            compare(child("loginView/codeField").cooldownSeconds, 60)
            compare(child("registerView/codeField").cooldownSeconds, 0)
            compare(lastToast(), ["验证码已发送", false])
            modal.sendCode(phone, "login")
            compare(callNames(), ["sendCode", "sendCode", "sendCode"])
        }

        function test_codeSentStartsTheCountdownOfItsScene_data() {
            return [
                { tag: "login", scene: "login", view: "loginView" },
                { tag: "register", scene: "register", view: "registerView" },
                { tag: "reset", scene: "reset", view: "forgotView" },
                { tag: "unknown scene", scene: "other", view: "loginView" }
            ]
        }

        function test_codeSentStartsTheCountdownOfItsScene(data) {
            var views = ["loginView", "registerView", "forgotView"]
            api.codeSent(data.scene)
            for (var i = 0; i < views.length; ++i)
                compare(child(views[i] + "/codeField").cooldownSeconds, views[i] === data.view ? 60 : 0, views[i])
            compare(lastToast(), ["验证码已发送", false])
        }

        function test_codeFailuresAlwaysShow_data() {
            return [
                { tag: "send_code, nothing pending", operation: "send_code", pending: "" },
                { tag: "send_code, login code pending", operation: "send_code", pending: "login" },
                { tag: "send_reset_code, reset code pending", operation: "send_reset_code", pending: "reset" }
            ]
        }

        function test_codeFailuresAlwaysShow(data) {
            if (data.pending === "reset")
                modal.sendResetCode(phone)
            else if (data.pending)
                modal.sendCode(phone, data.pending)
            api.requestFailed(data.operation, "发送过于频繁")
            compare(lastToast(), ["发送过于频繁", true])
            compare(modal.pendingCodeScene, "")
            compare(child("loginView/codeField").cooldownSeconds, 0, "no countdown starts")
        }

        // Replies are matched by operation: what does not belong to the pending
        // request changes nothing and shows nothing.
        function test_foreignRepliesAreIgnored_data() {
            return [
                { tag: "refresh while signing in by code", reply: function(a) { a.authenticated("refresh", testCase.phone, 7, "s", "t", 0, 0) } },
                { tag: "password sign-in while signing in by code", reply: function(a) { a.authenticated("login_password", testCase.phone, 7, "s", "t", 0, 0) } },
                { tag: "registration failure", reply: function(a) { a.requestFailed("register", "x") } },
                { tag: "refresh failure", reply: function(a) { a.requestFailed("refresh", "invalid token") } },
                { tag: "reset success", reply: function(a) { a.passwordResetSucceeded(testCase.phone) } }
            ]
        }

        function test_foreignRepliesAreIgnored(data) {
            var logins = spyOn(modal, "loginSucceeded")
            var resets = spyOn(modal, "passwordReset")
            modal.submitLogin(false, phone, "1234", "", true)
            data.reply(api)
            wait(0)
            compare(modal.pendingOperation, "login_sms")
            compare(toasts.count, 0)
            compare(logins.count, 0)
            compare(resets.count, 0)
            compare(modal.forgotMode, false)
            compare(modal.loginByPassword, false)
        }

        function test_repliesWhileNothingIsPending() {
            var logins = spyOn(modal, "loginSucceeded")
            api.authenticated("refresh", phone, 7, "s", "t", 0, 0)
            api.requestFailed("refresh", "invalid token")
            api.authenticated("login_sms", phone, 7, "s", "t", 0, 0)
            wait(0)
            compare(logins.count, 0)
            compare(toasts.count, 0)
        }

        function test_successSignals_data() {
            return [
                { tag: "sign-in by code", act: function(m) { m.submitLogin(false, testCase.phone, "1234", "", true) },
                  operation: "login_sms", signal: "loginSucceeded", other: "registrationSucceeded" },
                { tag: "sign-in by password", act: function(m) { m.submitLogin(true, testCase.phone, "", "secret7", true) },
                  operation: "login_password", signal: "loginSucceeded", other: "registrationSucceeded" },
                { tag: "registration", act: function(m) { m.submitRegistration(testCase.phone, "1", "secret7", "secret7", true) },
                  operation: "register", signal: "registrationSucceeded", other: "loginSucceeded" }
            ]
        }

        function test_successSignals(data) {
            var success = spyOn(modal, data.signal)
            var other = spyOn(modal, data.other)
            data.act(modal)
            api.authenticated(data.operation, phone, 42, "secret", "token", 300, 2)
            compare(modal.requestPending, false)
            compare(modal.pendingOperation, "")
            success.wait(3000)
            compare(argsOf(success, 0), [phone, 42, 300, 2])
            wait(50)
            compare(other.count, 0)
            compare(success.count, 1)
            compare(toasts.count, 0)
        }

        // Nothing typed as a password outlives a sign-in; the phone and the codes stay.
        function test_successClearsThePasswords_data() {
            return [
                { tag: "sign-in", act: function(m) { m.submitLogin(true, testCase.phone, "", "secret7", true) }, operation: "login_password" },
                { tag: "registration", act: function(m) { m.submitRegistration(testCase.phone, "1", "secret7", "secret7", true) }, operation: "register" }
            ]
        }

        function test_successClearsThePasswords(data) {
            var forms = ["loginView", "registerView", "forgotView"]
            for (var i = 0; i < forms.length; ++i) {
                var form = child(forms[i])
                form.phoneText = phone
                form.codeText = "2468"
                form.passwordText = "secret7"
                if (forms[i] !== "loginView")
                    form.confirmText = "secret7"
            }
            data.act(modal)
            api.requestFailed(data.operation, "invalid credentials")
            compare(child("loginView").passwordText, "secret7", "a failure keeps the password for another try")
            data.act(modal)
            api.authenticated(data.operation, phone, 42, "secret", "token", 0, 0)
            for (i = 0; i < forms.length; ++i) {
                form = child(forms[i])
                compare(form.passwordText, "", forms[i])
                if (forms[i] !== "loginView")
                    compare(form.confirmText, "", forms[i])
                compare(form.phoneText, phone, forms[i])
                compare(form.codeText, "2468", forms[i])
            }
        }

        function test_requestFailureEndsThePendingRequest() {
            modal.submitRegistration(phone, "1", "secret7", "secret7", true)
            api.requestFailed("register", "phone already registered")
            compare(modal.requestPending, false)
            compare(lastToast(), ["phone already registered", true])
            compare(modal.registerMode, false)
        }

        function test_resetSuccessShowsThePasswordTab() {
            var resets = spyOn(modal, "passwordReset")
            modal.loginByPassword = true
            click("loginView/forgotLink")
            compare(modal.forgotMode, true)
            var forgot = child("forgotView")
            forgot.phoneText = phone
            forgot.codeText = "2468"
            forgot.passwordText = "newpass7"
            forgot.confirmText = "newpass7"
            child("loginView").passwordText = "oldpass7"
            click("forgotView/submitButton")
            compare(callNames(), ["resetPassword"])
            api.passwordResetSucceeded(phone)
            compare(resets.count, 1)
            compare(argsOf(resets, 0), [phone])
            compare(modal.forgotMode, false)
            compare(modal.registerMode, false)
            compare(modal.loginByPassword, true)
            var login = child("loginView")
            compare(login.visible, true)
            compare(login.loginByPassword, true)
            compare(login.phoneText, phone)
            compare(login.passwordText, "")
            compare(child("loginView/passwordField").visible, true)
            compare(modal.requestPending, false)
            compare(toasts.count, 0, "the host shows the success toast")
        }

        function test_resetClearsModesAndBoxesButKeepsTexts() {
            var login = child("loginView")
            login.phoneText = phone
            login.agree = true
            click("loginView/passwordTab")
            login.passwordText = "secret7"
            click("loginView/registerLink")
            var registration = child("registerView")
            registration.agree = true
            registration.codeText = "77"
            modal.submitRegistration(phone, "77", "secret7", "secret7", true)
            modal.sendCode(phone, "register")
            api.autoLoginEnabled = false
            login.autoLogin = true
            registration.startCodeCooldown()

            modal.reset()

            compare(modal.registerMode, false)
            compare(modal.forgotMode, false)
            compare(modal.loginByPassword, false)
            compare(modal.requestPending, false)
            compare(modal.pendingOperation, "")
            compare(modal.pendingCodeScene, "")
            compare(login.loginByPassword, false)
            compare(login.agree, false)
            compare(login.autoLogin, false, "read again from the client")
            compare(registration.agree, false)
            compare(login.phoneText, phone)
            compare(login.passwordText, "secret7")
            compare(registration.codeText, "77")
            verify(child("registerView/codeField").cooldownSeconds > 0, "countdowns go on")
            // The request it dropped is not cancelled: its late reply is ignored.
            var registrations = spyOn(modal, "registrationSucceeded")
            api.authenticated("register", phone, 42, "s", "t", 0, 0)
            wait(50)
            compare(registrations.count, 0)
        }

        function test_resetWithoutClientTicksAutoLogin() {
            modal.api = null
            child("loginView").autoLogin = false
            modal.open()
            compare(child("loginView").autoLogin, true)
        }

        // The box shows the stored choice from the start, also before any reset.
        function test_autoLoginBoxFollowsTheClient() {
            var stored = createTemporaryObject(standInComponent, testCase, { autoLoginEnabled: false })
            var other = createTemporaryObject(hostComponent, scene, { api: stored })
            var box = findChild(other.modal, "loginView")
            compare(box.autoLogin, false, "taken on creation")
            var ticked = createTemporaryObject(standInComponent, testCase, { autoLoginEnabled: true })
            other.api = ticked
            compare(box.autoLogin, true, "taken when the client changes")
            ticked.autoLoginEnabled = false
            compare(box.autoLogin, false, "follows the client's change signal")
        }

        function test_autoLoginToggleWritesTheClient() {
            click("loginView/autoLoginRow/label")
            compare(api.autoLoginEnabled, false)
            compare(child("loginView").autoLogin, false)
            compare(toasts.count, 0)
            modal.submitLogin(true, phone, "", "secret7", true)
            compare(api.calls[0].args[2], false, "the next sign-in passes the new choice")
            click("loginView/autoLoginRow/box")
            compare(api.autoLoginEnabled, true)
        }

        function test_navigation() {
            var login = child("loginView")
            login.phoneText = " 1380013"
            click("loginView/passwordTab")
            compare(modal.loginByPassword, true)
            click("loginView/registerLink")
            compare(modal.registerMode, true)
            compare(child("registerView").visible, true)
            compare(login.visible, false)
            compare(child("registerView").phoneText, " 1380013")
            click("registerView/backLink")
            compare(modal.registerMode, false)
            compare(modal.loginByPassword, true, "back on the tab it had")
            click("loginView/forgotLink")
            compare(modal.forgotMode, true)
            compare(child("forgotView").phoneText, " 1380013")
            click("forgotView/backLink")
            compare(modal.forgotMode, false)
            compare(modal.loginByPassword, true)
        }

        // A form left and opened again shows the login phone and everything
        // else as it was left, a running countdown included.
        function test_formsKeepTheirStateAcrossVisits_data() {
            return [
                { tag: "registration", link: "loginView/registerLink", form: "registerView", agree: true },
                { tag: "reset", link: "loginView/forgotLink", form: "forgotView", agree: false }
            ]
        }

        function test_formsKeepTheirStateAcrossVisits(data) {
            var login = child("loginView")
            modal.loginByPassword = true
            login.phoneText = "13800138000"
            click(data.link)
            var form = child(data.form)
            form.codeText = "1357"
            form.passwordText = "secret7"
            form.confirmText = "secret8"
            if (data.agree)
                form.agree = true
            form.startCodeCooldown()
            click(data.form + "/backLink")
            login.phoneText = "13900139000"
            click(data.link)
            compare(form.phoneText, "13900139000")
            compare(form.codeText, "1357")
            compare(form.passwordText, "secret7")
            compare(form.confirmText, "secret8")
            if (data.agree)
                compare(form.agree, true)
            verify(child(data.form + "/codeField").cooldownSeconds > 0)
        }

        function test_cardPerState_data() {
            return [
                { tag: "SMS sign-in", set: function(m) {}, height: 420, title: "欢迎使用Vessin加速器", subtitle: "登录后即可开始加速", view: "loginView" },
                { tag: "password sign-in", set: function(m) { m.loginByPassword = true }, height: 438, title: "欢迎使用Vessin加速器", subtitle: "登录后即可开始加速", view: "loginView" },
                { tag: "registration", set: function(m) { m.registerMode = true }, height: 448, title: "注册Vessin账号", subtitle: "注册即送 3 天 VIP 加速体验", view: "registerView" },
                { tag: "reset", set: function(m) { m.forgotMode = true }, height: 430, title: "修改密码", subtitle: "验证手机号后设置新密码", view: "forgotView" }
            ]
        }

        function test_cardPerState(data) {
            data.set(modal)
            var card = child("modal")
            compare(card.width, 400)
            compare(card.height, data.height)
            compare(card.radius, 18)
            compare(card.y + card.height / 2, modal.height / 2, "centred, so it grows about its middle")
            compare(child("title").text, data.title)
            compare(child("subtitle").text, data.subtitle)
            var views = ["loginView", "registerView", "forgotView"]
            for (var i = 0; i < views.length; ++i)
                compare(child(views[i]).visible, views[i] === data.view, views[i])
            var shield = child("modalInputShield")
            compare([shield.x, shield.y, shield.width, shield.height], [card.x, card.y, card.width, card.height])
        }

        function test_cardColours() {
            var card = child("modal")
            compare(card.color, Qt.color("#f2070c18"))
            compare(modal.fieldFill, Qt.color("#0de6eefa"))
            modal.lightMode = true
            compare(card.color, Qt.color("#f4e9eff7"))
            compare(modal.fieldFill, Qt.color("#28ffffff"))
            compare(child("forgotView/phoneField").fieldFill, Qt.color("#28ffffff"))
        }

        // Presses on an empty part of the card end at the shield; outside the
        // card they reach the window's mask.
        function test_inputShield_data() {
            return [
                { tag: "left", button: Qt.LeftButton },
                { tag: "right", button: Qt.RightButton },
                { tag: "middle", button: Qt.MiddleButton }
            ]
        }

        function test_inputShield(data) {
            var card = child("modal")
            mouseClick(card, 200, 8, data.button)
            mouseClick(card, 3, card.height - 3, data.button)
            mouseClick(card, 380, 120 + 44, data.button)
            compare(host.maskClicks, 0)
            verify(modal.visible)
            mouseClick(host, 20, 20, data.button)
            compare(host.maskClicks, 1)
        }

        function test_closeButton() {
            var button = child("closeButton")
            var background = button.children[0]
            var closes = spyOn(modal, "closed")
            compare(background.opacity, 0)
            mouseMove(button, 16, 16)
            tryCompare(button, "hovered", true)
            tryCompare(background, "opacity", 1, 2000)
            compare(background.color, Qt.color("#e81123"))
            mousePress(button, 16, 16)
            compare(background.color, Qt.color("#bd1020"))
            mouseRelease(button, 16, 16)
            compare(closes.count, 1)
            compare(button.hovered, false)
            mouseMove(host, 10, 10)
        }

        function test_closeResetsBeforeItReports() {
            var stateAtClose = null
            modal.closed.connect(function() {
                stateAtClose = { registerMode: modal.registerMode, pending: modal.requestPending }
            })
            modal.registerMode = true
            modal.submitRegistration(phone, "1", "secret7", "secret7", true)
            click("closeButton")
            compare(stateAtClose, { registerMode: false, pending: false })
            compare(child("title").text, "欢迎使用Vessin加速器")
            compare(child("closeButton").hovered, false)
        }
    }
}
