import QtQuick

// Stands in for the window behind a view in screenshots: its backdrop and its
// palette tokens, switched by dawn as the window switches them.
Rectangle {
    property bool dawn: false
    readonly property color ink: dawn ? "#182338" : "#e6eefa"
    readonly property color ink2: dawn ? "#b2182338" : "#b3e6eefa"
    readonly property color ink3: dawn ? "#75182338" : "#75e6eefa"
    readonly property color ink4: dawn ? "#42182338" : "#42e6eefa"
    readonly property color primary: dawn ? "#2f7bf2" : "#50aaff"
    readonly property color accent: dawn ? "#ff7e4d" : "#ff8c50"

    gradient: Gradient {
        GradientStop { position: 0; color: dawn ? "#e9eff7" : "#070c18" }
        GradientStop { position: 0.62; color: dawn ? "#e6edf7" : "#091326" }
        GradientStop { position: 1; color: dawn ? "#cfdcee" : "#02040a" }
    }
}
