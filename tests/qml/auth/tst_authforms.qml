import QtQuick
import QtTest
import Vessin
import ".."

// The three sign-in forms on their own: how they configure their fields,
// which signals they send with which raw texts, their layout, and that they
// keep what was typed.
// TestCase itself is invisible; what a test shows lives on this item.
Item {
    id: scene
    width: 420
    height: 470

    TestCase {
        id: testCase
        name: "AuthForms"
        when: windowShown

        Component {
            id: loginComponent
            ThemeBackdrop {
                id: card
                property alias form: form
                width: 400
                height: form.implicitHeight
                LoginView {
                    id: form
                    anchors.fill: parent
                    lightMode: card.lightMode
                    ink: card.ink
                    ink2: card.ink2
                    ink3: card.ink3
                    ink4: card.ink4
                    primary: card.primary
                    accent: card.accent
                }
            }
        }

        Component {
            id: registerComponent
            ThemeBackdrop {
                id: card
                property alias form: form
                width: 400
                height: 448
                RegisterView {
                    id: form
                    anchors.fill: parent
                    lightMode: card.lightMode
                    ink: card.ink
                    ink3: card.ink3
                    ink4: card.ink4
                    primary: card.primary
                    accent: card.accent
                }
            }
        }

        Component {
            id: forgotComponent
            ThemeBackdrop {
                id: card
                property alias form: form
                width: 400
                height: 430
                ForgotPasswordView {
                    id: form
                    anchors.fill: parent
                    lightMode: card.lightMode
                    ink: card.ink
                    ink3: card.ink3
                    ink4: card.ink4
                    primary: card.primary
                    accent: card.accent
                }
            }
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        function components() {
            return { login: loginComponent, register: registerComponent, forgot: forgotComponent }
        }

        function makeForm(kind) {
            var card = createTemporaryObject(components()[kind], scene)
            verify(card, kind)
            return card.form
        }

        // name may be a path of object names: "codeField/actionButton".
        function child(item, name) {
            var found = item
            var names = name.split("/")
            for (var i = 0; i < names.length; ++i)
                found = findChild(found, names[i])
            verify(found, name)
            return found
        }

        function click(item, name) {
            var target = child(item, name)
            mouseClick(target, target.width / 2, target.height / 2)
        }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
        }

        // A spy's arguments of one emission as a plain array.
        function argsOf(spy, index) {
            return Array.prototype.slice.call(spy.signalArguments[index])
        }

        function typeInto(field, text) {
            mouseClick(field, 60, field.height / 2)
            verify(field.inputFocus)
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function repeated(text, count) {
            return new Array(count + 1).join(text)
        }

        // Every input of the three forms. The sign-in password takes 72
        // characters, as many as a password reset may set.
        function test_fieldConfiguration_data() {
            var normal = TextInput.Normal
            var password = TextInput.Password
            return [
                { tag: "login phone", form: "login", field: "phoneField", y: 136, icon: "phone", echo: normal, max: 11, action: false, placeholder: "请输入手机号" },
                { tag: "login code", form: "login", field: "codeField", y: 196, icon: "shield", echo: normal, max: 32767, action: true, placeholder: "验证码" },
                { tag: "login password", form: "login", field: "passwordField", y: 196, icon: "lock", echo: password, max: 72, action: false, placeholder: "密码（6-72 位）" },
                { tag: "registration phone", form: "register", field: "phoneField", y: 78, icon: "phone", echo: normal, max: 11, action: false, placeholder: "请输入手机号" },
                { tag: "registration code", form: "register", field: "codeField", y: 138, icon: "shield", echo: normal, max: 32767, action: true, placeholder: "验证码" },
                { tag: "registration password", form: "register", field: "passwordField", y: 198, icon: "lock", echo: password, max: 20, action: false, placeholder: "设置密码（至少 6 位）" },
                { tag: "registration confirmation", form: "register", field: "confirmField", y: 258, icon: "check", echo: password, max: 20, action: false, placeholder: "确认密码" },
                { tag: "reset phone", form: "forgot", field: "phoneField", y: 78, icon: "phone", echo: normal, max: 11, action: false, placeholder: "请输入注册手机号" },
                { tag: "reset code", form: "forgot", field: "codeField", y: 138, icon: "shield", echo: normal, max: 32767, action: true, placeholder: "验证码" },
                { tag: "reset password", form: "forgot", field: "passwordField", y: 198, icon: "lock", echo: password, max: 72, action: false, placeholder: "新密码（至少 6 位，最长 72 字节）" },
                { tag: "reset confirmation", form: "forgot", field: "confirmField", y: 258, icon: "check", echo: password, max: 72, action: false, placeholder: "确认新密码" }
            ]
        }

        function test_fieldConfiguration(data) {
            var form = makeForm(data.form)
            if (data.form === "login")
                form.loginByPassword = data.field === "passwordField"
            var field = child(form, data.field)
            compare(field.x, 26)
            compare(field.y, data.y)
            compare(field.width, 348)
            compare(field.height, 48)
            compare(field.iconName, data.icon)
            compare(field.echoMode, data.echo)
            compare(field.maximumLength, data.max)
            compare(field.actionVisible, data.action)
            compare(field.placeholderText, data.placeholder)
            compare(field.fieldFill, Qt.color("#0de6eefa"))
            if (data.max < 100) {
                // Typed input stops at the limit; letters and blanks are taken.
                typeInto(field, "a " + repeated("7", data.max))
                compare(field.text, ("a " + repeated("7", data.max)).slice(0, data.max))
            }
        }

        // Characters beyond the basic plane count twice, as the rules count them.
        function test_resetPasswordTakes72NonAsciiCharacters() {
            var form = makeForm("forgot")
            form.passwordText = repeated("密", 73)
            compare(form.passwordText, repeated("密", 72))
            form.confirmText = repeated("\ud83d\ude00", 37)
            compare(form.confirmText.length, 72)
        }

        function test_fieldFillFollowsTheTheme() {
            var form = makeForm("register")
            form.parent.lightMode = true
            compare(child(form, "codeField").fieldFill, Qt.color("#28ffffff"))
            form.parent.lightMode = false
            compare(child(form, "codeField").fieldFill, Qt.color("#0de6eefa"))
        }

        // Each control's signal, with the texts exactly as they stand.
        function test_signalsCarryRawTexts_data() {
            return [
                { tag: "login button, SMS mode", form: "login", byPassword: false, control: "loginButton", signal: "submit",
                  args: [false, " 1380013800", " 12 ", "pass word", true] },
                { tag: "login button, password mode", form: "login", byPassword: true, control: "loginButton", signal: "submit",
                  args: [true, " 1380013800", " 12 ", "pass word", true] },
                { tag: "login code button", form: "login", byPassword: false, control: "codeField/actionButton", signal: "sendCodeRequested",
                  args: [" 1380013800"] },
                { tag: "login register link", form: "login", byPassword: false, control: "registerLink", signal: "registerRequested",
                  args: [" 1380013800"] },
                { tag: "login forgot link", form: "login", byPassword: true, control: "forgotLink", signal: "forgotRequested",
                  args: [" 1380013800"] },
                { tag: "registration button", form: "register", control: "registerButton", signal: "submit",
                  args: [" 1380013800", " 12 ", "pass word", "other ", true] },
                { tag: "registration code button", form: "register", control: "codeField/actionButton", signal: "sendCodeRequested",
                  args: [" 1380013800"] },
                { tag: "registration back link", form: "register", control: "backLink", signal: "backToLogin", args: [] },
                { tag: "reset button", form: "forgot", control: "submitButton", signal: "submit",
                  args: [" 1380013800", " 12 ", "pass word", "other "] },
                { tag: "reset code button", form: "forgot", control: "codeField/actionButton", signal: "sendCodeRequested",
                  args: [" 1380013800"] },
                { tag: "reset back link", form: "forgot", control: "backLink", signal: "backToLogin", args: [] }
            ]
        }

        function test_signalsCarryRawTexts(data) {
            var form = makeForm(data.form)
            form.phoneText = " 1380013800"
            form.codeText = " 12 "
            form.passwordText = "pass word"
            if (data.form !== "login")
                form.confirmText = "other "
            if (data.form !== "forgot")
                form.agree = true
            if (data.form === "login")
                form.loginByPassword = data.byPassword
            var spy = spyOn(form, data.signal)
            click(form, data.control)
            compare(spy.count, 1)
            compare(spy.signalArguments[0].length, data.args.length)
            for (var i = 0; i < data.args.length; ++i)
                compare(spy.signalArguments[0][i], data.args[i], "argument " + i)
            compare(form.phoneText, " 1380013800", "nothing is trimmed or cleared")
            compare(form.passwordText, "pass word")
        }

        function test_emptyFormsSubmitEmptyTexts_data() {
            return [
                { tag: "login", form: "login", control: "loginButton", args: [false, "", "", "", false] },
                { tag: "registration", form: "register", control: "registerButton", args: ["", "", "", "", false] },
                { tag: "reset", form: "forgot", control: "submitButton", args: ["", "", "", ""] }
            ]
        }

        function test_emptyFormsSubmitEmptyTexts(data) {
            var form = makeForm(data.form)
            var spy = spyOn(form, "submit")
            click(form, data.control)
            click(form, data.control)
            compare(spy.count, 2, "the button is never disabled")
            compare(argsOf(spy, 0), data.args)
        }

        function test_enterSubmitsNothing_data() {
            return [
                { tag: "login", form: "login" },
                { tag: "registration", form: "register" },
                { tag: "reset", form: "forgot" }
            ]
        }

        function test_enterSubmitsNothing(data) {
            var form = makeForm(data.form)
            var spy = spyOn(form, "submit")
            var fields = ["phoneField", "codeField", "passwordField"]
            for (var i = 0; i < fields.length; ++i) {
                if (data.form === "login")
                    form.loginByPassword = fields[i] === "passwordField"
                typeInto(child(form, fields[i]), "1")
                keyClick(Qt.Key_Return)
                keyClick(Qt.Key_Enter)
            }
            compare(spy.count, 0)
        }

        function test_modeSwitch_data() {
            return [
                { tag: "password segment", segment: "passwordTab", byPassword: true },
                { tag: "SMS segment", segment: "smsTab", byPassword: false }
            ]
        }

        function test_modeSwitch(data) {
            var form = makeForm("login")
            form.loginByPassword = !data.byPassword
            var spy = spyOn(form, "passwordModeSelected")
            click(form, data.segment)
            click(form, data.segment)
            compare(spy.count, 2, "the current mode's segment emits again")
            compare(argsOf(spy, 1), [data.byPassword])
            compare(form.loginByPassword, data.byPassword)
            compare(child(form, "passwordField").visible, data.byPassword)
            compare(child(form, "codeField").visible, !data.byPassword)
            compare(child(form, "forgotLink").visible, data.byPassword)
        }

        function test_loginLayoutPerMode_data() {
            return [
                { tag: "SMS mode", byPassword: false, consent: 260, autoLogin: 288, button: 324, link: 388 },
                { tag: "password mode", byPassword: true, consent: 278, autoLogin: 306, button: 342, link: 406 }
            ]
        }

        function test_loginLayoutPerMode(data) {
            var form = makeForm("login")
            form.loginByPassword = data.byPassword
            compare(child(form, "consentRow").y, data.consent)
            compare(child(form, "autoLoginRow").y, data.autoLogin)
            compare(child(form, "loginButton").y, data.button)
            compare(child(form, "registerLink").y, data.link)
            var forgot = child(form, "forgotLink")
            compare(forgot.y, 250)
            compare(forgot.x + forgot.width, 374)
        }

        function test_textsSurviveModeSwitches() {
            var form = makeForm("login")
            click(form, "passwordTab")
            typeInto(child(form, "passwordField"), "secret7")
            click(form, "smsTab")
            typeInto(child(form, "codeField"), "2468")
            var spy = spyOn(form, "submit")
            click(form, "loginButton")
            compare(argsOf(spy, 0), [false, "", "2468", "secret7", false])
            click(form, "passwordTab")
            compare(form.passwordText, "secret7")
            compare(form.codeText, "2468")
        }

        function test_countdownGoesOnWhileTheCodeFieldIsHidden() {
            var form = makeForm("login")
            var codeField = child(form, "codeField")
            var spy = spyOn(form, "sendCodeRequested")
            form.startCodeCooldown()
            compare(codeField.cooldownSeconds, 60)
            click(form, "codeField/actionButton")
            compare(spy.count, 0, "the code button ignores clicks while it counts")
            click(form, "passwordTab")
            tryVerify(function() { return codeField.cooldownSeconds < 60 }, 3000)
            click(form, "smsTab")
            verify(codeField.cooldownSeconds > 0 && codeField.cooldownSeconds < 60)
        }

        function test_startCodeCooldownRestartsAtSixty_data() {
            return [
                { tag: "login", form: "login" },
                { tag: "registration", form: "register" },
                { tag: "reset", form: "forgot" }
            ]
        }

        function test_startCodeCooldownRestartsAtSixty(data) {
            var form = makeForm(data.form)
            var codeField = child(form, "codeField")
            form.startCodeCooldown()
            tryVerify(function() { return codeField.cooldownSeconds === 59 }, 3000)
            form.startCodeCooldown()
            compare(codeField.cooldownSeconds, 60)
        }

        // A click anywhere on a box's label, also right of its text, toggles it.
        function test_checkBoxes_data() {
            return [
                { tag: "login consent", form: "login", row: "consentRow", property: "agree", start: false, signal: "" },
                { tag: "login auto-login", form: "login", row: "autoLoginRow", property: "autoLogin", start: true, signal: "autoLoginToggled" },
                { tag: "registration consent", form: "register", row: "consentRow", property: "agree", start: false, signal: "" }
            ]
        }

        function test_checkBoxes(data) {
            var form = makeForm(data.form)
            var row = child(form, data.row)
            var box = child(row, "box")
            var label = child(row, "label")
            var spy = data.signal ? spyOn(form, data.signal) : null
            compare(form[data.property], data.start)
            compare(row.spacing, data.row === "autoLoginRow" ? 7 : 8)
            mouseClick(label, label.width - 3, label.height / 2)
            compare(form[data.property], !data.start)
            mouseClick(box, 7, 7)
            compare(form[data.property], data.start)
            if (spy) {
                compare(spy.count, 2)
                compare(argsOf(spy, 0), [!data.start])
                compare(argsOf(spy, 1), [data.start])
            }
        }

        function test_consentLabels() {
            var login = child(child(makeForm("login"), "consentRow"), "label")
            compare(login.width, 320)
            compare(login.wrapMode, Text.WordWrap)
            var registration = child(child(makeForm("register"), "consentRow"), "label")
            compare(registration.width, 320)
            compare(registration.wrapMode, Text.NoWrap)
            compare(registration.lineCount, 1)
        }

        function test_screenshots_data() {
            return [
                { tag: "login-sms", form: "login", byPassword: false },
                { tag: "login-password", form: "login", byPassword: true },
                { tag: "register", form: "register" },
                { tag: "forgot-password", form: "forgot" }
            ]
        }

        function test_screenshots(data) {
            var form = makeForm(data.form)
            if (data.form === "login") {
                form.loginByPassword = data.byPassword
                form.agree = true
            }
            form.phoneText = "13800138000"
            form.passwordText = "secret7"
            if (data.form !== "forgot")
                form.startCodeCooldown()
            waitForRendering(form)
            verify(harness.saveThemeScreenshots(form.parent, "auth-form-" + data.tag, form.parent, "lightMode"))
        }
    }
}
