import QtQuick

// The password reset form: phone, reset code, new password and its
// confirmation. Passive: it checks nothing and reports to the modal by signals.
Item {
    id: root

    property bool lightMode: false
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

    signal submit(string phone, string code, string password, string confirmation)
    signal sendCodeRequested(string phone)
    signal backToLogin()

    function startCodeCooldown() {
        codeField.startCooldown(60)
    }

    implicitWidth: 400
    implicitHeight: 430

    AuthField {
        id: phoneField
        objectName: "phoneField"
        x: 26
        y: 78
        width: root.width - 52
        maximumLength: 11
        countTrimmed: true
        placeholderText: "请输入注册手机号"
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
        maximumLength: 72
        placeholderText: "新密码（至少 6 位，最长 72 字节）"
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
        maximumLength: 72
        placeholderText: "确认新密码"
        iconName: "check"
        ink: root.ink
        ink3: root.ink3
        ink4: root.ink4
        primary: root.primary
        fieldFill: root.fieldFill
    }

    AuthButton {
        objectName: "submitButton"
        x: 26
        y: 326
        width: root.width - 52
        label: "修改密码"
        primary: root.primary
        accent: root.accent
        onClicked: root.submit(root.phoneText, root.codeText, root.passwordText, root.confirmText)
    }

    AuthLink {
        objectName: "backLink"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 394
        text: "想起密码了？返回登录"
        primary: root.primary
        onClicked: root.backToLogin()
    }
}
