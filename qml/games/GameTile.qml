import QtQuick
import Vessin
import "GameListLogic.js" as GameListLogic

// The square tile of a game: its icon over a hue gradient, with the short
// label shown whenever no picture is on show.
Rectangle {
    id: tile

    property string label: "LOL"
    property url imageSource
    property real hue: 222
    property bool large: false
    readonly property bool imageSourceSupported: !GameListLogic.isRefusedPicture(imageSource)
    // Icons are decoded to cover this square, sharp at 2x the largest tile;
    // the built-in ones are drawn at 256.
    readonly property int decodeSize: 128

    readonly property real hueFraction: ((hue % 360) + 360) % 360 / 360

    implicitWidth: large ? 56 : 42
    implicitHeight: implicitWidth
    radius: large ? 16 : 12
    clip: true
    gradient: Gradient {
        GradientStop { position: 0; color: Qt.hsla(tile.hueFraction, 0.72, 0.60, 1) }
        GradientStop { position: 1; color: Qt.hsla(tile.hueFraction, 0.66, 0.34, 1) }
    }

    RoundedPictureClip {
        anchors.fill: parent
        radius: tile.radius
        active: picture.visible

        Image {
            id: picture
            objectName: "picture"
            anchors.fill: parent
            source: tile.imageSourceSupported ? tile.imageSource : ""
            sourceSize.width: tile.decodeSize
            sourceSize.height: tile.decodeSize
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready
        }
    }

    Text {
        id: labelText
        objectName: "labelText"
        anchors.centerIn: parent
        text: tile.label
        textFormat: Text.PlainText
        color: "white"
        font.family: "Segoe UI"
        font.bold: true
        font.pixelSize: tile.large ? 17 : 14
        visible: picture.status !== Image.Ready
    }
}
