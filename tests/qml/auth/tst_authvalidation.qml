import QtQuick
import QtTest
import "qrc:/qt/qml/Vessin/auth/AuthValidation.js" as Validation

// The field rules of the sign-in flows, as the module carries them.
TestCase {
    name: "AuthValidation"

    function repeated(text, count) {
        return new Array(count + 1).join(text)
    }

    function test_phone_data() {
        return [
            { tag: "eleven digits", value: "13800138000", valid: true },
            { tag: "second digit 9", value: "19912345678", valid: true },
            { tag: "second digit 3", value: "13012345678", valid: true },
            { tag: "blanks around", value: "  13800138000 ", valid: true },
            { tag: "tab and line feed around", value: "\t13800138000\n", valid: true },
            { tag: "ideographic space around", value: "\u300013800138000\u3000", valid: true },
            { tag: "no-break space around", value: "\u00a013800138000", valid: true },
            { tag: "second digit 0", value: "10800138000", valid: false },
            { tag: "second digit 1", value: "11800138000", valid: false },
            { tag: "second digit 2", value: "12800138000", valid: false },
            { tag: "first digit 2", value: "23800138000", valid: false },
            { tag: "ten digits", value: "1380013800", valid: false },
            { tag: "twelve digits", value: "138001380001", valid: false },
            { tag: "blank inside", value: "138 00138000", valid: false },
            { tag: "dashes inside", value: "138-0013-8000", valid: false },
            { tag: "country prefix", value: "+8613800138000", valid: false },
            { tag: "letter at the end", value: "1380013800a", valid: false },
            { tag: "full-width digits", value: "\uff11\uff13\uff18\uff10\uff10\uff11\uff13\uff18\uff10\uff10\uff10", valid: false },
            { tag: "second line", value: "13800138000\n13800138000", valid: false },
            { tag: "empty", value: "", valid: false },
            { tag: "blanks only", value: "   ", valid: false },
            { tag: "undefined", value: undefined, valid: false },
            { tag: "null", value: null, valid: false },
            { tag: "a number", value: 13800138000, valid: true }
        ]
    }

    function test_phone(data) {
        compare(Validation.validPhone(data.value), data.valid)
    }

    function test_codes_data() {
        return [
            { tag: "empty", value: "", valid: false },
            { tag: "blanks", value: "   ", valid: false },
            { tag: "tab", value: "\t", valid: false },
            { tag: "line feed", value: "\n", valid: false },
            { tag: "ideographic space", value: "\u3000", valid: false },
            { tag: "undefined", value: undefined, valid: false },
            { tag: "null", value: null, valid: false },
            { tag: "six digits", value: "123456", valid: true },
            { tag: "one character among blanks", value: "  7 ", valid: true },
            { tag: "letters", value: "abc", valid: true },
            { tag: "very long", value: repeated("9", 500), valid: true }
        ]
    }

    function test_codes(data) {
        compare(Validation.validCode(data.value), data.valid)
        compare(Validation.validResetCode(data.value), data.valid)
    }

    // Lengths count UTF-16 code units: "\ud83d\ude00" is one character outside
    // the basic plane and counts as two.
    function test_passwords_data() {
        var astral = "\ud83d\ude00"
        return [
            { tag: "5 characters", value: repeated("a", 5), registration: false, reset: false, login: false },
            { tag: "6 characters", value: repeated("a", 6), registration: true, reset: true, login: true },
            { tag: "20 characters", value: repeated("b", 20), registration: true, reset: true, login: true },
            { tag: "21 characters", value: repeated("c", 21), registration: false, reset: true, login: true },
            { tag: "72 characters", value: repeated("d", 72), registration: false, reset: true, login: true },
            { tag: "73 characters", value: repeated("e", 73), registration: false, reset: false, login: true },
            { tag: "space inside", value: "abc def", registration: false, reset: false, login: true },
            { tag: "space at the end", value: "abcdef ", registration: false, reset: false, login: true },
            { tag: "tab at the start", value: "\tabcdef", registration: false, reset: false, login: true },
            { tag: "ideographic space", value: "abc\u3000def", registration: false, reset: false, login: true },
            { tag: "no-break space", value: "abc\u00a0def", registration: false, reset: false, login: true },
            { tag: "line feed", value: "abcdef\n", registration: false, reset: false, login: true },
            { tag: "six blanks", value: "      ", registration: false, reset: false, login: true },
            { tag: "3 beyond the basic plane (6 units)", value: repeated(astral, 3), registration: true, reset: true, login: true },
            { tag: "10 beyond the basic plane (20 units)", value: repeated(astral, 10), registration: true, reset: true, login: true },
            { tag: "11 beyond the basic plane (22 units)", value: repeated(astral, 11), registration: false, reset: true, login: true },
            { tag: "36 beyond the basic plane (72 units)", value: repeated(astral, 36), registration: false, reset: true, login: true },
            { tag: "37 beyond the basic plane (74 units)", value: repeated(astral, 37), registration: false, reset: false, login: true },
            { tag: "72 Chinese characters", value: repeated("密", 72), registration: false, reset: true, login: true },
            { tag: "empty", value: "", registration: false, reset: false, login: false },
            { tag: "undefined", value: undefined, registration: false, reset: false, login: false },
            { tag: "null", value: null, registration: false, reset: false, login: false }
        ]
    }

    function test_passwords(data) {
        compare(Validation.validPassword(data.value), data.registration, "registration rule")
        compare(Validation.validResetPassword(data.value), data.reset, "reset rule")
        compare(Validation.validLoginPassword(data.value), data.login, "sign-in rule")
    }

    // Whatever a reset may set, a sign-in by password must take.
    function test_signInAcceptsEveryResetPassword() {
        var samples = test_passwords_data()
        for (var i = 0; i < samples.length; ++i) {
            if (Validation.validResetPassword(samples[i].value))
                verify(Validation.validLoginPassword(samples[i].value), samples[i].tag)
        }
    }
}
