import QtQuick

// The registration form: phone, SMS code, password and its confirmation, the
// consent box. Passive: it checks nothing and reports to the modal by signals.
Item {
    id: root

    property bool lightMode: false
    property bool agree: false
    property color ink: "#e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color fieldFill: lightMode ? "#28ffffff" : "#0de6eefa"
    property alias phoneText: phoneField.text
    property alias codeText: codeField.text
    property alias passwordText: passwordField.text
    property alias confirmText: confirmField.text

    signal submit(string phone, string code, string password, string confirmation, bool agreed)
    signal sendCodeRequested(string phone)
    signal backToLogin()

    function startCodeCooldown() {
        codeField.startCooldown(60)
    }

    implicitWidth: 400
    implicitHeight: 448

    AuthField {
        id: phoneField
        objectName: "phoneField"
        x: 26
        y: 78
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
        y: 138
        width: root.width - 52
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

    AuthField {
        id: passwordField
        objectName: "passwordField"
        x: 26
        y: 198
        width: root.width - 52
        echoMode: TextInput.Password
        maximumLength: 20
        placeholderText: "设置密码（至少 6 位）"
        iconName: "lock"
        ink: root.ink
        ink3: root.ink3
        ink4: root.ink4
        primary: root.primary
        fieldFill: root.fieldFill
    }

    AuthField {
        id: confirmField
        objectName: "confirmField"
        x: 26
        y: 258
        width: root.width - 52
        echoMode: TextInput.Password
        maximumLength: 20
        placeholderText: "确认密码"
        iconName: "check"
        ink: root.ink
        ink3: root.ink3
        ink4: root.ink4
        primary: root.primary
        fieldFill: root.fieldFill
    }

    AuthCheckRow {
        objectName: "consentRow"
        x: 28
        y: 320
        spacing: 8
        checked: root.agree
        label: "我已阅读并同意《用户协议》与《隐私政策》"
        labelWidth: 320
        ink3: root.ink3
        primary: root.primary
        onToggled: root.agree = !root.agree
    }

    AuthButton {
        objectName: "registerButton"
        x: 26
        y: 350
        width: root.width - 52
        label: "注 册"
        primary: root.primary
        accent: root.accent
        onClicked: root.submit(root.phoneText, root.codeText, root.passwordText, root.confirmText, root.agree)
    }

    AuthLink {
        objectName: "backLink"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 414
        text: "已有账号？返回登录"
        primary: root.primary
        onClicked: root.backToLogin()
    }
}
