import QtQuick

// The window's palette of both themes over a plain fill, so that a sign-in
// form or the modal can be shown and photographed as the window shows it.
Rectangle {
    property bool lightMode: false
    property color darkFill: "#070c18"
    property color lightFill: "#e9eff7"

    readonly property color ink: lightMode ? "#182338" : "#e6eefa"
    readonly property color ink2: lightMode ? "#b2182338" : "#b3e6eefa"
    readonly property color ink3: lightMode ? "#75182338" : "#75e6eefa"
    readonly property color ink4: lightMode ? "#42182338" : "#42e6eefa"
    readonly property color primary: lightMode ? "#2f7bf2" : "#50aaff"
    readonly property color accent: lightMode ? "#ff7e4d" : "#ff8c50"

    color: lightMode ? lightFill : darkFill
}
