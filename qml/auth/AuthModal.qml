// qmllint disable unqualified
// The modal compares replies with the constants of the "globalData" context object.
import QtQuick
import Vessin
import "AuthValidation.js" as Validation

// The sign-in modal: the controller of the sign-in, registration and password
// reset flows, and the card that shows their forms. It is the only part of the
// sign-in views that talks to the passport client (`api`).
Item {
    id: root

    property bool lightMode: false
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color fieldFill: lightMode ? "#28ffffff" : "#0de6eefa"
    property var api: null

    property bool loginByPassword: false
    property bool registerMode: false
    property bool forgotMode: false
    property bool requestPending: false
    property string pendingOperation: ""
    property string pendingCodeScene: ""

    signal loginSucceeded(string phone, int userId, int points, int vipNum)
    signal registrationSucceeded(string phone, int userId, int points, int vipNum)
    signal passwordReset(string phone)
    signal toastRequested(string message, bool warning)
    signal closed()

    function toast(message, warning) {
        root.toastRequested(message, !!warning)
    }

    function trimmed(value) {
        return value === undefined || value === null ? "" : String(value).trim()
    }

    function open() {
        reset()
    }

    function reset() {
        loginByPassword = false
        registerMode = false
        forgotMode = false
        setPending("")
        pendingCodeScene = ""
        loginView.loginByPassword = false
        loginView.agree = false
        loginView.autoLogin = storedAutoLogin()
        registerView.agree = false
    }

    function sendCode(phone, scene) {
        requestCode(phone, scene, () => api.sendCode(trimmed(phone), scene))
    }

    function sendResetCode(phone) {
        requestCode(phone, globalData.smsSceneReset, () => api.sendResetCode(trimmed(phone)))
    }

    function submitLogin(byPassword, phone, code, password, agreed) {
        const p = trimmed(phone)
        if (!Validation.validPhone(p))
            return toast("请输入正确的 11 位手机号", true)
        if (byPassword && !Validation.validLoginPassword(password))
            return toast("请输入至少 6 位密码", true)
        if (!byPassword && !Validation.validCode(code))
            return toast("请输入短信验证码", true)
        if (!agreed)
            return toast("请先阅读并同意用户协议与隐私政策", true)
        if (byPassword) {
            startRequest(globalData.operationLoginPassword,
                         () => api.loginPassword(p, password, api.autoLoginEnabled))
        } else {
            startRequest(globalData.operationLoginSms,
                         () => api.verifySms(p, code, api.autoLoginEnabled))
        }
    }

    function submitRegistration(phone, code, password, confirmation, agreed) {
        const p = trimmed(phone)
        if (!Validation.validPhone(p))
            return toast("请输入正确的 11 位手机号", true)
        if (!Validation.validCode(code))
            return toast("请输入短信验证码", true)
        if (!Validation.validPassword(password))
            return toast("密码需 6-20 位，且不能包含空格", true)
        if (password !== confirmation)
            return toast("两次输入的密码不一致", true)
        if (!agreed)
            return toast("请先阅读并同意用户协议与隐私政策", true)
        startRequest(globalData.operationRegister,
                     () => api.registerAccount(p, code, password, confirmation, ""))
    }

    function submitForgotPassword(phone, code, password, confirmation) {
        const p = trimmed(phone)
        if (!Validation.validPhone(p))
            return toast("请输入正确的 11 位手机号", true)
        if (!Validation.validResetCode(code))
            return toast("请输入重置密码验证码", true)
        if (!Validation.validResetPassword(password))
            return toast("新密码需 6-72 位，且不能包含空格", true)
        if (password !== confirmation)
            return toast("两次输入的密码不一致", true)
        startRequest(globalData.operationResetPassword,
                     () => api.resetPassword(p, code, password, confirmation))
    }

    // The checks every code request shares; `send` runs once they pass.
    function requestCode(phone, scene, send) {
        if (!Validation.validPhone(trimmed(phone)))
            return toast("请输入正确的 11 位大陆手机号（13-19 开头）", true)
        if (!api)
            return toast("登录服务尚未初始化", true)
        if (pendingCodeScene === scene)
            return
        pendingCodeScene = scene
        send()
    }

    // The pending state is set before the call: a client without a transport
    // fails during the call itself, and that failure must find it pending.
    function startRequest(operation, send) {
        if (!api)
            return toast("登录服务尚未初始化", true)
        if (requestPending)
            return
        setPending(operation)
        send()
    }

    function setPending(operation) {
        pendingOperation = operation
        requestPending = operation !== ""
    }

    function storedAutoLogin() {
        return api ? api.autoLoginEnabled : true
    }

    // After a sign-in nothing typed as a password stays in the forms, so that
    // nobody can sign in again with it after a sign-out.
    function clearPasswords() {
        loginView.passwordText = ""
        registerView.passwordText = ""
        registerView.confirmText = ""
        forgotView.passwordText = ""
        forgotView.confirmText = ""
    }

    // The box shows the stored choice from the start, not the form's default.
    onApiChanged: loginView.autoLogin = storedAutoLogin()
    Component.onCompleted: loginView.autoLogin = storedAutoLogin()

    // The client drops the reply to a sign-in or reset given up for a newer
    // one, so a reply of the pending operation is the pending request's own.
    Connections {
        target: root.api

        function onCodeSent(scene) {
            root.pendingCodeScene = ""
            if (scene === globalData.smsSceneRegister)
                registerView.startCodeCooldown()
            else if (scene === globalData.smsSceneReset)
                forgotView.startCodeCooldown()
            else
                loginView.startCodeCooldown()
            root.toast("验证码已发送", false)
        }

        function onPasswordResetSucceeded(phone) {
            if (root.pendingOperation !== globalData.operationResetPassword)
                return
            root.setPending("")
            root.forgotMode = false
            root.registerMode = false
            root.loginByPassword = true
            loginView.loginByPassword = true
            loginView.phoneText = phone
            loginView.passwordText = ""
            root.passwordReset(phone)
        }

        function onAutoLoginEnabledChanged() {
            loginView.autoLogin = root.api.autoLoginEnabled
        }

        function onAuthenticated(operation, phone, userId, deviceSecret, token, points, vipNum) {
            if (operation !== root.pendingOperation)
                return
            root.setPending("")
            root.clearPasswords()
            // The start-up wiring stores the account on this same signal, after
            // this handler; the host reads that account when it hears of the
            // success, so tell it on the next turn of the event loop.
            const registered = operation === globalData.operationRegister
            Qt.callLater(() => {
                if (registered)
                    root.registrationSucceeded(phone, userId, points, vipNum)
                else
                    root.loginSucceeded(phone, userId, points, vipNum)
            })
        }

        function onRequestFailed(operation, message) {
            if (operation === globalData.operationSendCode || operation === globalData.operationSendResetCode) {
                root.pendingCodeScene = ""
                root.toast(message, true)
                return
            }
            if (operation !== root.pendingOperation)
                return
            root.setPending("")
            root.toast(message, true)
        }
    }

    MouseArea {
        id: modalInputShield
        objectName: "modalInputShield"
        x: modal.x
        y: modal.y
        width: modal.width
        height: modal.height
        acceptedButtons: Qt.AllButtons
        onClicked: {}
    }

    GlassCard {
        id: modal
        objectName: "modal"
        z: 1
        anchors.centerIn: parent
        width: 400
        height: root.registerMode ? 448 : root.forgotMode ? 430 : root.loginByPassword ? 438 : 420
        visible: root.visible
        lightMode: root.lightMode
        color: root.lightMode ? "#f4e9eff7" : "#f2070c18"
        radius: 18

        Text {
            objectName: "title"
            x: 20
            y: 18
            text: root.registerMode ? "注册Vessin账号" : root.forgotMode ? "修改密码" : "欢迎使用Vessin加速器"
            color: root.ink
            font.pixelSize: 17
            font.weight: 590
        }

        Text {
            objectName: "subtitle"
            x: 20
            y: 44
            text: root.registerMode ? "注册即送 3 天 VIP 加速体验"
                                    : root.forgotMode ? "验证手机号后设置新密码" : "登录后即可开始加速"
            color: root.ink3
            font.pixelSize: 12
        }

        Item {
            id: closeButton
            objectName: "closeButton"
            property bool hovered: false
            x: modal.width - 52
            y: 14
            width: 32
            height: 32

            Rectangle {
                anchors.fill: parent
                radius: 10
                color: closeMouse.pressed ? "#bd1020" : "#e81123"
                opacity: closeButton.hovered ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120 } }
            }

            Icon {
                anchors.centerIn: parent
                width: 15
                height: 15
                name: "close"
                color: closeButton.hovered ? "white" : root.ink3
                strokeWidth: 2
                Behavior on color { ColorAnimation { duration: 120 } }
            }

            MouseArea {
                id: closeMouse
                objectName: "closeMouse"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onContainsMouseChanged: closeButton.hovered = containsMouse
                onClicked: {
                    closeButton.hovered = false
                    root.reset()
                    root.closed()
                }
            }
        }

        LoginView {
            id: loginView
            objectName: "loginView"
            anchors.fill: parent
            visible: !root.registerMode && !root.forgotMode
            lightMode: root.lightMode
            loginByPassword: root.loginByPassword
            ink: root.ink
            ink2: root.ink2
            ink3: root.ink3
            ink4: root.ink4
            primary: root.primary
            accent: root.accent
            fieldFill: root.fieldFill
            onPasswordModeSelected: byPassword => root.loginByPassword = byPassword
            onAutoLoginToggled: enabled => {
                if (root.api)
                    root.api.autoLoginEnabled = enabled
            }
            onSubmit: (byPassword, phone, code, password, agreed) =>
                      root.submitLogin(byPassword, phone, code, password, agreed)
            onSendCodeRequested: phone => root.sendCode(phone, globalData.smsSceneLogin)
            onRegisterRequested: phone => {
                registerView.phoneText = phone
                root.registerMode = true
            }
            onForgotRequested: phone => {
                forgotView.phoneText = phone
                root.forgotMode = true
            }
        }

        RegisterView {
            id: registerView
            objectName: "registerView"
            anchors.fill: parent
            visible: root.registerMode
            lightMode: root.lightMode
            ink: root.ink
            ink3: root.ink3
            ink4: root.ink4
            primary: root.primary
            accent: root.accent
            fieldFill: root.fieldFill
            onSubmit: (phone, code, password, confirmation, agreed) =>
                      root.submitRegistration(phone, code, password, confirmation, agreed)
            onSendCodeRequested: phone => root.sendCode(phone, globalData.smsSceneRegister)
            onBackToLogin: root.registerMode = false
        }

        ForgotPasswordView {
            id: forgotView
            objectName: "forgotView"
            anchors.fill: parent
            visible: root.forgotMode
            lightMode: root.lightMode
            ink: root.ink
            ink3: root.ink3
            ink4: root.ink4
            primary: root.primary
            accent: root.accent
            fieldFill: root.fieldFill
            onSubmit: (phone, code, password, confirmation) =>
                      root.submitForgotPassword(phone, code, password, confirmation)
            onSendCodeRequested: phone => root.sendResetCode(phone)
            onBackToLogin: {
                root.forgotMode = false
                root.loginByPassword = true
            }
        }
    }
}
