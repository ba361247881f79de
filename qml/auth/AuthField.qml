import QtQuick
import QtQuick.Controls.Basic
import Vessin

// The text input of the sign-in forms: a rounded box with a line icon and,
// where a form asks for it, the SMS code button with its countdown. It checks
// nothing and reacts to no key; the forms read and write its text. Hidden, it
// gives up the keyboard focus, so that typing never edits a field out of sight.
Item {
    id: root

    property alias text: input.text
    property alias inputFocus: input.focus
    property int echoMode: TextInput.Normal
    property int maximumLength: 32767
    // The length limit counts the text without the blanks around it, as the
    // forms send it: a phone number pasted with a space in front still fits.
    property bool countTrimmed: false
    property string placeholderText: ""
    property string iconName: ""
    property bool actionVisible: false
    property string actionText: "获取验证码"
    property int cooldownSeconds: 0

    property color ink: "#e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color fieldFill: "#0de6eefa"

    signal actionClicked()

    // A missing, zero or otherwise false argument means the usual 60 seconds;
    // a negative one leaves the button ready.
    function startCooldown(seconds) {
        const requested = Number(seconds)
        const wanted = seconds && isFinite(requested) ? Math.ceil(requested) : 60
        cooldownSeconds = Math.max(0, wanted)
        if (cooldownSeconds > 0)
            cooldownTimer.restart()
    }

    // The input's own limit, counted without the blanks around the text: an
    // entry into a full field is refused, a longer one is cut at its end.
    function keepWithinLimit() {
        const entered = input.text
        if (entered.trim().length <= maximumLength) {
            input.acceptedText = entered
            return
        }
        const cursor = input.cursorPosition
        const accepted = input.acceptedText
        if (accepted.trim().length >= maximumLength) {
            input.text = accepted
            input.cursorPosition = Math.max(0, cursor - (entered.length - accepted.length))
        } else {
            input.text = entered.slice(0, entered.search(/\S|$/) + maximumLength)
            input.cursorPosition = Math.min(cursor, input.text.length)
        }
    }

    onVisibleChanged: {
        if (!visible)
            input.focus = false
    }

    implicitWidth: 348
    implicitHeight: 48

    Timer {
        id: cooldownTimer
        objectName: "cooldownTimer"
        interval: 1000
        repeat: true
        onTriggered: {
            if (root.cooldownSeconds <= 1) {
                root.cooldownSeconds = 0
                stop()
            } else {
                root.cooldownSeconds -= 1
            }
        }
    }

    TextField {
        id: input
        objectName: "input"
        anchors.fill: parent
        // The text last kept by keepWithinLimit.
        property string acceptedText: ""

        echoMode: root.echoMode
        maximumLength: root.countTrimmed ? 32767 : root.maximumLength
        placeholderText: root.placeholderText
        color: root.ink
        placeholderTextColor: root.ink4
        font.pixelSize: 14
        leftPadding: 45
        rightPadding: root.actionVisible ? 118 : 14
        onTextChanged: {
            if (root.countTrimmed)
                root.keepWithinLimit()
        }

        background: Rectangle {
            radius: 12
            color: root.fieldFill
            border.width: 1
            border.color: root.ink4

            Icon {
                objectName: "fieldIcon"
                x: 15
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: root.iconName
                color: root.ink3
                strokeWidth: 1.8
            }
        }
    }

    Rectangle {
        id: actionButton
        objectName: "actionButton"
        visible: root.actionVisible
        x: root.width - 108
        y: 7
        z: 2
        width: 95
        height: 34
        radius: 17
        color: "transparent"
        border.width: 1
        border.color: root.primary
        opacity: root.cooldownSeconds > 0 ? 0.55 : 1

        Text {
            objectName: "actionLabel"
            anchors.centerIn: parent
            text: root.cooldownSeconds > 0 ? root.cooldownSeconds + " 秒" : root.actionText
            color: root.primary
            font.pixelSize: 12
        }

        MouseArea {
            objectName: "actionMouse"
            anchors.fill: parent
            enabled: root.cooldownSeconds === 0
            cursorShape: Qt.PointingHandCursor
            onClicked: root.actionClicked()
        }
    }
}
