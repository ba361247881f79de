import QtQuick
import Vessin
import "../standins"

// The main window with a recording engine manager in place of the real one:
// the window's own lookups of "singBoxManager" find the id below first.
Item {
    readonly property alias engine: singBoxManager
    readonly property alias window: recordedWindow

    RecordingSingBoxManager {
        id: singBoxManager
    }

    Main {
        id: recordedWindow
    }
}
