import QtQuick

// The sign-in form: phone with an SMS code or a password. Passive: it checks
// nothing and reports every action to the modal by a signal.
Item {
    id: root

    property bool lightMode: false
    property bool loginByPassword: false
    property bool agree: false
    property bool autoLogin: true
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color fieldFill: lightMode ? "#28ffffff" : "#0de6eefa"
    property alias phoneText: phoneField.text
    property alias codeText: codeField.text
    property alias passwordText: passwordField.text

    signal submit(bool byPassword, string phone, string code, string password, bool agreed)
    signal sendCodeRequested(string phone)
    signal registerRequested(string phone)
    signal forgotRequested(string phone)
    signal passwordModeSelected(bool byPassword)
    signal autoLoginToggled(bool enabled)

    function startCodeCooldown() {
        codeField.startCooldown(60)
    }

    // Also for the mode already shown: the modal follows every choice.
    function selectMode(byPassword) {
        loginByPassword = byPassword
        passwordModeSelected(byPassword)
    }

    // In password mode the rows below the input make room for the forgot link.
    readonly property int modeShift: loginByPassword ? 18 : 0

    implicitWidth: 400
    implicitHeight: loginByPassword ? 438 : 420

    Rectangle {
        id: modeSwitch
        objectName: "modeSwitch"
        x: 26
        y: 78
        width: root.width - 52
        height: 44
        radius: 12
        color: root.lightMode ? "#28ffffff" : "#0de6eefa"

        Row {
            anchors.fill: parent
            anchors.margins: 4

            AuthModeSegment {
                objectName: "smsTab"
                width: (modeSwitch.width - 8) / 2
                height: modeSwitch.height - 8
                label: "验证码登录"
                selected: !root.loginByPassword
                lightMode: root.lightMode
                ink2: root.ink2
                onClicked: root.selectMode(false)
            }

            AuthModeSegment {
                objectName: "passwordTab"
                width: (modeSwitch.width - 8) / 2
                height: modeSwitch.height - 8
                label: "密码登录"
                selected: root.loginByPassword
                lightMode: root.lightMode
                ink2: root.ink2
                onClicked: root.selectMode(true)
            }
        }
    }

    AuthField {
        id: phoneField
        objectName: "phoneField"
        x: 26
        y: 136
        width: root.width - 52
        maximumLength: 11
        countTrimmed: true
        placeholderText: "请输入手机号"
        iconName: "phone"
        ink: root.ink
        ink3: root.ink3
        ink4: root.ink4
        primary: root.primary
        fieldFill: root.fieldFill
    }

    AuthField {
        id: codeField
        objectName: "codeField"
        x: 26
        y: 196
        width: root.width - 52
        visible: !root.loginByPassword
        placeholderText: "验证码"
        iconName: "shield"
        actionVisible: true
        ink: root.ink
        ink3: root.ink3
        ink4: root.ink4
        primary: root.primary
        fieldFill: root.fieldFill
        onActionClicked: root.sendCodeRequested(root.phoneText)
    }

    // Takes as many characters as a password reset may set.
    AuthField {
        id: passwordField
        objectName: "passwordField"
        x: 26
        y: 196
        width: root.width - 52
        visible: root.loginByPassword
        echoMode: TextInput.Password
        maximumLength: 72
        placeholderText: "密码（6-72 位）"
        iconName: "lock"
        ink: root.ink
        ink3: root.ink3
        ink4: root.ink4
        primary: root.primary
        fieldFill: root.fieldFill
    }

    AuthLink {
        objectName: "forgotLink"
        x: root.width - 26 - width
        y: 250
        visible: root.loginByPassword
        text: "忘记密码？"
        font.pixelSize: 11
        primary: root.primary
        onClicked: root.forgotRequested(root.phoneText)
    }

    AuthCheckRow {
        objectName: "consentRow"
        x: 28
        y: 260 + root.modeShift
        spacing: 8
        checked: root.agree
        label: "我已阅读并同意《用户协议》与《隐私政策》"
        labelWidth: 320
        wrapLabel: true
        labelLineHeight: 1.3
        ink3: root.ink3
        primary: root.primary
        onToggled: root.agree = !root.agree
    }

    AuthCheckRow {
        objectName: "autoLoginRow"
        x: 28
        y: 288 + root.modeShift
        spacing: 7
        checked: root.autoLogin
        label: "自动登录"
        ink3: root.ink3
        primary: root.primary
        onToggled: {
            root.autoLogin = !root.autoLogin
            root.autoLoginToggled(root.autoLogin)
        }
    }

    AuthButton {
        objectName: "loginButton"
        x: 26
        y: 324 + root.modeShift
        width: root.width - 52
        label: "登 录"
        primary: root.primary
        accent: root.accent
        onClicked: root.submit(root.loginByPassword, root.phoneText, root.codeText, root.passwordText, root.agree)
    }

    AuthLink {
        objectName: "registerLink"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 388 + root.modeShift
        text: "没有账号？立即注册"
        primary: root.primary
        onClicked: root.registerRequested(root.phoneText)
    }
}
