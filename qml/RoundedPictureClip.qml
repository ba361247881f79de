import QtQuick

// Cuts its children to a rounded rectangle of its own size, where clip: true
// would only cut them to the square bounding box. Masking costs an offscreen
// layer, so it runs only while `active` (a picture is on show); the corners
// are cut by a small shader of the program's own, with no mask picture. The
// software scene graph has no shader effects and would draw nothing through
// the mask; there the children keep their square corners instead of vanishing.
Item {
    id: clipper

    property real radius: 0
    property bool active: true
    readonly property bool masking: active && radius > 0 && GraphicsInfo.api !== GraphicsInfo.Software

    // The window scales its whole scene; the layer is rendered at the scaled
    // size so that the pictures stay as sharp as they are without it.
    readonly property real renderScale: {
        let factor = Screen.devicePixelRatio
        for (let item = clipper; item; item = item.parent)
            factor *= item.scale
        return factor
    }

    layer.enabled: masking
    layer.smooth: true
    layer.textureSize.width: Math.ceil(width * renderScale)
    layer.textureSize.height: Math.ceil(height * renderScale)
    // The linter takes the ids of the item for unknown names inside its
    // layer's effect.
    layer.effect: ShaderEffect {
        readonly property size pixelSize: clipper.layer.textureSize // qmllint disable unqualified
        readonly property real pixelRadius: clipper.radius * clipper.renderScale // qmllint disable unqualified
        fragmentShader: "shaders/roundedclip.frag.qsb"
    }
}
