import QtQuick

// Stands in for the purchase client where a test needs the exact calls a view makes, or a
// reply the fake service cannot be made to send. Every member outside testOnlyMembers
// mirrors RechargeApi by name and arguments (tst_qmlstandins checks it).
QtObject {
    property bool busy: false

    signal leaderTeamCreated(var team, var serverTime)
    signal leaderTeamDetailLoaded(var team, var serverTime)
    signal orderCreated(var kind, var order, var serverTime)
    signal pcPaymentReady(var payment, var codeUrl, var serverTime)
    signal payStatusUpdated(var status, var serverTime)
    signal requestFailed(var operation, var message)

    function createLeaderTeam(guid, selection) {
        record("createLeaderTeam", [guid, selection])
    }

    function loadLeaderTeamDetail(guid, teamCode, teamId) {
        record("loadLeaderTeamDetail", [guid, teamCode, teamId])
    }

    function createLeaderJoinOrder(guid, selection) {
        record("createLeaderJoinOrder", [guid, selection])
    }

    function createPcPayment(guid, orderId) {
        record("createPcPayment", [guid, orderId])
    }

    function queryPayStatus(guid, orderId) {
        record("queryPayStatus", [guid, orderId])
    }

    // Test side: each call as {name, args}, in order.
    property var calls: []
    readonly property var testOnlyMembers: ["calls", "testOnlyMembers", "record", "clearCalls"]

    function record(name, args) {
        calls = calls.concat([{ name: name, args: args }])
    }

    function clearCalls() {
        calls = []
    }
}
