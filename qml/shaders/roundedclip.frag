#version 440

// Keeps what lies inside a rounded rectangle that fills the item, with one
// pixel of smooth edge, and drops the corners outside the arcs.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    // The source's size and the corner radius, both in its texture's pixels.
    vec2 pixelSize;
    float pixelRadius;
};

layout(binding = 1) uniform sampler2D source;

void main()
{
    vec2 halfSize = pixelSize * 0.5;
    vec2 fromCentre = abs(qt_TexCoord0 * pixelSize - halfSize);
    float radius = min(pixelRadius, min(halfSize.x, halfSize.y));
    vec2 beyond = fromCentre - (halfSize - vec2(radius));
    float distance = length(max(beyond, 0.0)) + min(max(beyond.x, beyond.y), 0.0) - radius;
    float coverage = clamp(0.5 - distance, 0.0, 1.0);
    fragColor = texture(source, qt_TexCoord0) * (coverage * qt_Opacity);
}
