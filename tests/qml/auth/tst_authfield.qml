import QtQuick
import QtTest
import Vessin

// The sign-in input field alone: its code button and countdown, its paddings,
// its length limit, and that it reacts to no key.
// TestCase itself is invisible; what a test shows lives on this item.
Item {
    id: scene
    width: 400
    height: 200

    TestCase {
        id: testCase
        name: "AuthField"
        when: windowShown

        Component {
            id: fieldComponent
            AuthField {
                x: 26
                y: 20
                width: 348
                actionVisible: true
            }
        }

        Component {
            id: bareFieldComponent
            AuthField {}
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        function makeField(properties) {
            var field = createTemporaryObject(fieldComponent, scene, properties || {})
            verify(field)
            return field
        }

        function child(item, name) {
            var found = findChild(item, name)
            verify(found, name)
            return found
        }

        function clickAction(field) {
            var button = child(field, "actionButton")
            mouseClick(button, button.width / 2, button.height / 2)
        }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
        }

        function test_defaults() {
            var field = createTemporaryObject(bareFieldComponent, scene)
            compare(field.width, 348)
            compare(field.height, 48)
            compare(field.actionText, "获取验证码")
            compare(field.cooldownSeconds, 0)
            compare(field.maximumLength, 32767)
            compare(field.echoMode, TextInput.Normal)
            compare(child(field, "cooldownTimer").running, false)
        }

        function test_paddingsFollowTheButton_data() {
            return [
                { tag: "without button", actionVisible: false, rightPadding: 14 },
                { tag: "with button", actionVisible: true, rightPadding: 118 }
            ]
        }

        function test_paddingsFollowTheButton(data) {
            var field = makeField({ actionVisible: data.actionVisible, iconName: "" })
            var input = child(field, "input")
            compare(child(field, "actionButton").visible, data.actionVisible)
            compare(input.rightPadding, data.rightPadding)
            compare(input.leftPadding, 45)
        }

        function test_buttonGeometry() {
            var button = child(makeField(), "actionButton")
            compare(button.x, 240)
            compare(button.y, 7)
            compare(button.width, 95)
            compare(button.height, 34)
        }

        // A missing, zero or otherwise false argument means 60 seconds; a
        // negative one leaves the button ready.
        function test_startCooldownArguments_data() {
            return [
                { tag: "60", start: function(f) { f.startCooldown(60) }, seconds: 60 },
                { tag: "0", start: function(f) { f.startCooldown(0) }, seconds: 60 },
                { tag: "no argument", start: function(f) { f.startCooldown() }, seconds: 60 },
                { tag: "null", start: function(f) { f.startCooldown(null) }, seconds: 60 },
                { tag: "undefined", start: function(f) { f.startCooldown(undefined) }, seconds: 60 },
                { tag: "NaN", start: function(f) { f.startCooldown(NaN) }, seconds: 60 },
                { tag: "empty text", start: function(f) { f.startCooldown("") }, seconds: 60 },
                { tag: "1", start: function(f) { f.startCooldown(1) }, seconds: 1 },
                { tag: "30", start: function(f) { f.startCooldown(30) }, seconds: 30 },
                { tag: "-5", start: function(f) { f.startCooldown(-5) }, seconds: 0 }
            ]
        }

        function test_startCooldownArguments(data) {
            var field = makeField()
            data.start(field)
            compare(field.cooldownSeconds, data.seconds)
            compare(child(field, "cooldownTimer").running, data.seconds > 0)
            var label = child(field, "actionLabel")
            compare(label.text, data.seconds > 0 ? data.seconds + " 秒" : "获取验证码")
            compare(child(field, "actionButton").opacity, data.seconds > 0 ? 0.55 : 1)
        }

        // A timer never fires early, so these lower bounds hold however slow
        // the machine is; a faster tick cannot meet them.
        function test_countdownTicksOncePerSecond() {
            var field = makeField()
            var decreases = []
            field.cooldownSecondsChanged.connect(function() {
                if (field.cooldownSeconds < 60)
                    decreases.push({ seconds: field.cooldownSeconds, at: Date.now() })
            })
            var started = Date.now()
            field.startCooldown(60)
            var label = child(field, "actionLabel")
            compare(label.text, "60 秒")
            tryCompare(field, "cooldownSeconds", 57, 10000)
            compare(label.text, "57 秒")
            compare(decreases.map(function(d) { return d.seconds }), [59, 58, 57])
            for (var i = 0; i < decreases.length; ++i)
                verify(decreases[i].at - started >= (i + 1) * 1000 - 150,
                       decreases[i].seconds + " after " + (decreases[i].at - started) + " ms")
        }

        function test_countdownEndsReady() {
            var field = makeField()
            var clicked = spyOn(field, "actionClicked")
            field.startCooldown(2)
            clickAction(field)
            compare(clicked.count, 0, "a click while counting emits nothing")
            tryCompare(child(field, "actionLabel"), "text", "1 秒", 3000)
            tryCompare(field, "cooldownSeconds", 0, 3000)
            compare(child(field, "cooldownTimer").running, false)
            compare(child(field, "actionLabel").text, "获取验证码")
            compare(child(field, "actionButton").opacity, 1)
            clickAction(field)
            compare(clicked.count, 1)
        }

        function test_clickWhileCountingFocusesTheInput() {
            var field = makeField()
            var clicked = spyOn(field, "actionClicked")
            field.startCooldown(60)
            clickAction(field)
            compare(clicked.count, 0)
            verify(field.inputFocus)
        }

        // Restarted in the middle of a second, the countdown waits a full
        // second before its next step instead of keeping the old beat.
        function test_restartBeginsAgainAtTheFullCount() {
            var field = makeField()
            var changedAt = 0
            field.cooldownSecondsChanged.connect(function() { changedAt = Date.now() })
            field.startCooldown(60)
            tryCompare(field, "cooldownSeconds", 59, 3000)
            // Well inside a second; a machine that oversleeps tries the next one.
            var restartedAt = 0
            for (var attempt = 0; attempt < 20 && !restartedAt; ++attempt) {
                wait(600)
                var sinceStep = Date.now() - changedAt
                if (sinceStep >= 450 && sinceStep <= 900) {
                    restartedAt = Date.now()
                    field.startCooldown(60)
                }
            }
            verify(restartedAt > 0, "no restart in the middle of a second")
            compare(field.cooldownSeconds, 60)
            compare(child(field, "cooldownTimer").running, true)
            tryCompare(field, "cooldownSeconds", 59, 3000)
            verify(changedAt - restartedAt >= 850, "next step " + (changedAt - restartedAt) + " ms after the restart")
        }

        function test_negativeDuringACountdownMakesTheButtonReady() {
            var field = makeField()
            var clicked = spyOn(field, "actionClicked")
            var timer = child(field, "cooldownTimer")
            field.startCooldown(30)
            field.startCooldown(-5)
            compare(field.cooldownSeconds, 0)
            clickAction(field)
            compare(clicked.count, 1)
            tryCompare(timer, "running", false, 3000)
            compare(field.cooldownSeconds, 0)
        }

        function test_maximumLengthCutsTypingAndWrites() {
            var field = makeField({ maximumLength: 11, actionVisible: false })
            mouseClick(field, 100, 24)
            verify(field.inputFocus)
            var keys = "ab 12345678xyz"
            for (var i = 0; i < keys.length; ++i)
                keyClick(keys[i])
            compare(field.text, "ab 12345678")
            field.text = "123456789012345"
            compare(field.text, "12345678901")
        }

        // With countTrimmed the limit counts the text without the blanks
        // around it; an entry into a full field is refused, a longer one cut.
        function test_limitCountsTheTrimmedText_data() {
            function paste(text) {
                return function() {
                    verify(globalData.copyToClipboard(text))
                    keySequence(StandardKey.Paste)
                }
            }
            function type(keys) {
                return function() {
                    for (var i = 0; i < keys.length; ++i)
                        keyClick(keys[i])
                }
            }
            return [
                { tag: "paste with a blank before", act: paste(" 13800138000"), text: " 13800138000", cursor: 12 },
                { tag: "paste with blanks around", act: paste("\t13800138000\u3000"), text: "\t13800138000\u3000" },
                { tag: "paste of 15 digits", act: paste("138001380001234"), text: "13800138000", cursor: 11 },
                { tag: "paste of 15 digits after a blank", act: paste(" 138001380001234"), text: " 13800138000" },
                { tag: "paste over a full field", before: "13800138000",
                  act: function() { keySequence(StandardKey.SelectAll); paste(" 13900139000")() },
                  text: " 13900139000", cursor: 12 },
                { tag: "twelfth digit", act: type("138001380009"), text: "13800138000", cursor: 11 },
                { tag: "digit into a full field's start", before: "13800138000", cursor0: 0, act: type("9"),
                  text: "13800138000", cursor: 0 },
                { tag: "blank inside a full field", before: "13800138000", cursor0: 3, act: type(" "),
                  text: "13800138000", cursor: 3 },
                { tag: "written text", act: function(f) { f.text = "123456789012345" }, text: "12345678901" }
            ]
        }

        function test_limitCountsTheTrimmedText(data) {
            var field = makeField({ maximumLength: 11, countTrimmed: true, actionVisible: false })
            var input = child(field, "input")
            field.text = data.before || ""
            mouseClick(field, 100, 24)
            verify(field.inputFocus)
            if (data.cursor0 !== undefined)
                input.cursorPosition = data.cursor0
            data.act(field)
            compare(field.text, data.text)
            if (data.cursor !== undefined)
                compare(input.cursorPosition, data.cursor)
        }

        function test_passwordEchoMasksTheText() {
            var field = makeField({ echoMode: TextInput.Password, actionVisible: false })
            field.text = "secret7"
            var input = child(field, "input")
            compare(input.echoMode, TextInput.Password)
            verify(input.displayText !== "secret7")
            compare(input.displayText.length, 7)
        }

        function test_enterDoesNothing() {
            var field = makeField()
            var clicked = spyOn(field, "actionClicked")
            mouseClick(field, 60, 24)
            keyClick("1")
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            compare(field.text, "1")
            compare(clicked.count, 0)
            compare(field.cooldownSeconds, 0)
        }
    }
}
