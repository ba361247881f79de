.pragma library

// Field rules of the sign-in flows. Each takes one value and returns a bool; a
// missing value counts as the empty text. Trimming and white space are the
// script engine's (ECMAScript); lengths count UTF-16 code units, as the input
// fields do.

function text(value) {
    return value === undefined || value === null ? "" : String(value)
}

function validPhone(value) {
    return /^1[3-9]\d{9}$/.test(text(value).trim())
}

function validCode(value) {
    return text(value).trim().length > 0
}

function validResetCode(value) {
    return validCode(value)
}

function validPassword(value) {
    return /^[^\s]{6,20}$/.test(text(value))
}

function validResetPassword(value) {
    return /^[^\s]{6,72}$/.test(text(value))
}

// Sign-in by password asks only for a minimum length: whatever a reset or a
// registration accepted has to be accepted here as well.
function validLoginPassword(value) {
    return text(value).length >= 6
}
