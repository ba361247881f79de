import QtQuick

// Stands in for the window behind a view under test: its backdrop and its
// palette tokens in either theme (lightMode), so that the view can be bound
// to the tokens and photographed as the window shows it.
Rectangle {
    property bool lightMode: false

    readonly property color ink: lightMode ? "#182338" : "#e6eefa"
    readonly property color ink2: lightMode ? "#b2182338" : "#b3e6eefa"
    readonly property color ink3: lightMode ? "#75182338" : "#75e6eefa"
    readonly property color ink4: lightMode ? "#42182338" : "#42e6eefa"
    readonly property color primary: lightMode ? "#2f7bf2" : "#50aaff"
    readonly property color accent: lightMode ? "#ff7e4d" : "#ff8c50"
    readonly property color neon: lightMode ? "#00c97c" : "#3dffa8"
    readonly property color cardFill: lightMode ? "#52ffffff" : "#16ffffff"
    readonly property color edge: lightMode ? "#82ffffff" : "#48ffffff"

    gradient: Gradient {
        GradientStop { position: 0; color: lightMode ? "#e9eff7" : "#070c18" }
        GradientStop { position: 0.62; color: lightMode ? "#e6edf7" : "#091326" }
        GradientStop { position: 1; color: lightMode ? "#cfdcee" : "#02040a" }
    }
}
