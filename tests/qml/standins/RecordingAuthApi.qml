import QtQuick

// Stands in for the passport client where a test needs the exact calls the
// sign-in modal makes, a failure during the call, or replies of operations the
// modal did not send. Every member outside testOnlyMembers mirrors AuthApi by
// name and arguments, and by type where it declares one (tst_qmlstandins).
QtObject {
    property bool autoLoginEnabled: true

    signal codeSent(string scene)
    signal passwordResetSucceeded(string phone)
    signal authenticated(string operation, string phone, int userId, string deviceSecret, string token,
                         int points, int vipNum)
    signal requestFailed(string operation, string message)

    function sendCode(phone: string, scene: string) {
        record("sendCode", [phone, scene])
    }

    function sendResetCode(phone: string) {
        record("sendResetCode", [phone])
    }

    function verifySms(phone: string, code: string, rememberMe: bool) {
        record("verifySms", [phone, code, rememberMe])
    }

    function loginPassword(phone: string, password: string, rememberMe: bool) {
        record("loginPassword", [phone, password, rememberMe])
    }

    function registerAccount(phone: string, code: string, password: string, passwordConfirm: string,
                             verifyCode: string) {
        record("registerAccount", [phone, code, password, passwordConfirm, verifyCode])
    }

    function resetPassword(phone: string, code: string, password: string, passwordConfirm: string) {
        record("resetPassword", [phone, code, password, passwordConfirm])
    }

    // Test side: each call as {name, args}, in order; `answer`, when set, is
    // called as answer(name, args) during each call (a reply that arrives
    // before the call returns).
    property var calls: []
    property var answer: null
    readonly property var testOnlyMembers: ["calls", "answer", "testOnlyMembers", "record"]

    function record(name, args) {
        calls = calls.concat([{ name: name, args: args }])
        if (answer)
            answer(name, args)
    }
}
