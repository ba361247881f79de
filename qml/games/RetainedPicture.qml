import QtQuick

// A picture that keeps the previous one on show while a changed source loads.
// Nothing is drawn while the first picture loads or after a picture failed.
Item {
    id: picture

    property url source
    // Decoded to cover this size, keeping the aspect ratio (0: the picture's own).
    property int decodeWidth: 0
    property int decodeHeight: 0
    readonly property int status: current.status

    // The last source that was ready.
    property url shownSource
    // Whether a picture is on show (or the previous one is coming back from the cache).
    readonly property bool showing: String(shownSource) !== ""

    // Drops the picture on show: until the next one is ready nothing is drawn,
    // for a source that stands for something else rather than a newer copy.
    function forget() {
        shownSource = ""
    }

    Image {
        id: previous
        objectName: "previousPicture"
        anchors.fill: parent
        source: picture.shownSource
        sourceSize.width: picture.decodeWidth
        sourceSize.height: picture.decodeHeight
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: !current.visible && status === Image.Ready
    }

    Image {
        id: current
        objectName: "currentPicture"
        anchors.fill: parent
        source: picture.source
        sourceSize.width: picture.decodeWidth
        sourceSize.height: picture.decodeHeight
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: status === Image.Ready
        onStatusChanged: {
            if (status === Image.Ready)
                picture.shownSource = source
            else if (status === Image.Error || status === Image.Null)
                picture.shownSource = ""
        }
    }
}
