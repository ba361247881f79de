pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// Keeps the decoded pictures of the library cards seen last, at most
// `capacity` of them, so that the next visit finds them in the picture cache:
// no new download and no new decode. A picture that failed is let go, so a
// later visit tries it again.
Item {
    id: shelf

    readonly property int capacity: 48

    // Keeps the picture at source, decoded as a card shows it: to cover
    // decodeWidth x decodeHeight, or at its own size for 0 x 0. A picture
    // kept already counts as seen last.
    function keep(source, decodeWidth, decodeHeight) {
        const text = String(source)
        if (text === "")
            return
        const width = decodeWidth > 0 ? decodeWidth : 0
        const height = decodeHeight > 0 ? decodeHeight : 0
        for (let i = 0; i < kept.count; ++i) {
            const entry = kept.get(i)
            if (entry.picture === text && entry.decodeWidth === width && entry.decodeHeight === height) {
                kept.move(i, kept.count - 1, 1)
                return
            }
        }
        kept.append({ picture: text, decodeWidth: width, decodeHeight: height })
        if (kept.count > capacity)
            kept.remove(0, kept.count - capacity)
    }

    // Lets go of the pictures that failed to load.
    function dropFailed() {
        for (let i = kept.count - 1; i >= 0; --i) {
            const picture = keepers.itemAt(i) as Image
            if (picture && picture.status === Image.Error)
                kept.remove(i)
        }
    }

    visible: false

    ListModel {
        id: kept
    }

    // Failed pictures go after their own signal has run.
    Timer {
        id: failureSweep
        interval: 0
        onTriggered: shelf.dropFailed()
    }

    // Each picture loaded as the cards load it (the same decode size and fill
    // mode make the same cache entry), never drawn.
    Repeater {
        id: keepers
        model: kept

        Image {
            required property string picture
            required property int decodeWidth
            required property int decodeHeight

            source: picture
            sourceSize: decodeWidth > 0 ? Qt.size(decodeWidth, decodeHeight) : undefined
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            onStatusChanged: {
                if (status === Image.Error)
                    failureSweep.start()
            }
        }
    }
}
