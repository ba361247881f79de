import QtQuick

// Stands in for the engine manager where a test needs the exact order of the
// calls the window makes. Every member outside testOnlyMembers mirrors
// SingBoxManager by name and arguments (tst_qmlstandins checks it).
QtObject {
    id: root

    property bool running: false
    property bool starting: false
    property string lastError: ""

    signal started()
    signal stopped(var exitCode, var exitStatus)
    signal startFailed(string message)
    signal processError(string message)
    signal outputReceived(string text, bool standardError)
    signal engineFailed(string message)

    function setRouteIpList(ipList) {
        record("setRouteIpList", [ipList])
    }

    function prepareRuntimeConfig(json) {
        record("prepareRuntimeConfig", [json])
        if (!prepareResult)
            lastError = failureMessage
        return prepareResult
    }

    function start() {
        record("start", [])
        if (!startResult) {
            lastError = failureMessage
            return false
        }
        starting = true
        return true
    }

    function stop() {
        record("stop", [])
        starting = false
    }

    // Test side: each call as {name, args}, in order, and the answers to give.
    property var calls: []
    property bool prepareResult: true
    property bool startResult: true
    property string failureMessage: ""
    readonly property var testOnlyMembers: ["calls", "prepareResult", "startResult", "failureMessage",
        "testOnlyMembers", "record", "callNames", "clearCalls"]

    function record(name, args) {
        calls = calls.concat([{ name: name, args: args }])
    }

    function callNames() {
        return calls.map(function(call) { return call.name })
    }

    function clearCalls() {
        calls = []
    }
}
