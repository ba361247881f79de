import QtQuick

// Stands in for the state store where a test needs records the service cannot be made to
// send, or a clipboard that refuses. Every member outside testOnlyMembers mirrors
// GlobalData by name and arguments (tst_qmlstandins checks it).
QtObject {
    property var leaderEntry: ({})
    property var leaderTeams: []
    property var leaderTeamDetail: ({})

    function copyToClipboard(text) {
        copied = copied.concat([text])
        return copyAccepted && String(text).length > 0
    }

    // Test side.
    property var copied: []
    property bool copyAccepted: true
    readonly property var testOnlyMembers: ["copied", "copyAccepted", "testOnlyMembers"]
}
