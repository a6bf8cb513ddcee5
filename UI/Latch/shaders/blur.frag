#version 440
// One pass of a Gaussian blur over a 7 by 7 grid whose reach is the radius:
// enough for the small contents it softens, for the moment they arrive.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texel;
    float radius;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec4 sum = vec4(0.0);
    float total = 0.0;
    vec2 step = texel * radius / 3.0;
    for (int i = -3; i <= 3; ++i) {
        for (int j = -3; j <= 3; ++j) {
            float weight = exp(-float(i * i + j * j) / 4.5);
            sum += texture(source, qt_TexCoord0 + vec2(float(i), float(j)) * step) * weight;
            total += weight;
        }
    }
    fragColor = sum / total * qt_Opacity;
}
