#include <epoxy/gl.h>
// epoxy before any other GL header.
#include "engine/platform/gl3/GlShaders.h"

namespace sp {
namespace {

// Lighting is worked out per vertex: software GL pays per pixel for every interpolated value
// and every operation, and the shapes are either flat-faced (where per-vertex lighting is exact
// for the diffuse part) or small on screen. The pixel shader only applies it to the texture.
const char* const kMeshVs = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec3 iN0;
layout(location = 8) in vec3 iN1;
layout(location = 9) in vec3 iN2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in float iEmissive;
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
out vec2 vUv;
out vec4 vTint;  // colour times light (rgb), alpha
out vec3 vAdd;   // highlight and rim added on top
vec3 lightFactor(vec3 n, vec3 v, out vec3 add) {
    vec3 l = -uLightDir;
    // Slightly wrapped diffuse keeps the shaded sides soft and friendly.
    float diffuse = clamp((dot(n, l) + 0.15) / 1.15, 0.0, 1.0);
    float hemi = 0.82 + 0.18 * n.y;
    vec3 h = normalize(v + l);
    // Integer powers as products: a software driver expands pow into long polynomials.
    float s1 = max(dot(n, h), 0.0);
    float s2 = s1 * s1;
    float s5 = s2 * s2 * s1;
    float s10 = s5 * s5;
    float s20 = s10 * s10;
    float highlight = s20 * s20 * 0.18;  // the 40th power
    float r1 = 1.0 - max(dot(n, v), 0.0);
    float rim = r1 * r1 * r1 * 0.12;
    add = (uLightColor * highlight + vec3(rim)) * (1.0 - iEmissive);
    // Emissive parts show their own colour: mix(lit, base, e) folded into factor and addend.
    return mix(uAmbient * hemi + uLightColor * diffuse, vec3(1.0), iEmissive);
}
void main() {
    vec4 world = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
    vec3 n = normalize(mat3(iN0, iN1, iN2) * aNormal);
    vec3 v = normalize(uCameraPos - world.xyz);
    vec3 add;
    vTint = vec4(iColor.rgb * lightFactor(n, v, add), iColor.a);
    vAdd = add;
    vUv = aUv;
    gl_Position = uViewProj * world;
}
)";

const char* const kMeshFs = R"(in vec2 vUv;
in vec4 vTint;
in vec3 vAdd;
uniform sampler2D uTex;
uniform bool uTextured;
out vec4 fragColor;
void main() {
    // Plain materials skip the texture fetch. (Back faces are culled.)
    vec4 base = uTextured ? texture(uTex, vUv) : vec4(1.0);
    fragColor = vec4(base.rgb * vTint.rgb + vAdd, base.a * vTint.a);
}
)";

// Sprites and the screen layer in one program (see GlQuadProgram). A software driver runs every
// branch for every pixel, so the shapes share one computation: each is a rounded rectangle
// (a dot or a shadow is a circle of radius 1 in its own -1..1 square) whose alpha is the
// distance to its edge, scaled and offset per shape; pictures take all of the texture and none
// of the edge. The shape's numbers are the same at every corner of a quad: not interpolated.
const char* const kQuadVs = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec2 aHalf;
layout(location = 5) in vec2 aParam;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
flat out vec3 vRect;  // half size, corner radius
flat out vec4 vEdge;  // alpha = clamp(x - distance * y); z: share of the texture; w: of the shadow's falloff
void main() {
    float shape = aParam.y;
    vRect = vec3(aHalf, aParam.x);
    vEdge = shape < 0.5 ? vec4(2.0, 0.0, 1.0, 0.0)   // picture
          : shape < 1.5 ? vec4(0.0, 6.0, 0.0, 0.0)   // particle: a crisp dot
          : shape < 2.5 ? vec4(0.0, 1.0, 0.0, 1.0)   // shadow: soft falloff
                        : vec4(0.5, 1.0, 0.0, 0.0);  // panel: one pixel of anti-aliasing
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* const kQuadFs = R"(in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
flat in vec3 vRect;
flat in vec4 vEdge;
uniform sampler2D uTex;
out vec4 fragColor;
// The shadow's falloff x^1.3 as x (0.71803 x^0.25 + 0.32581 x^0.5 - 0.04395 x), within 0.00016
// of it on 0..1: two square roots instead of pow's logarithm and exponential.
float falloff(float x) {
    float s = sqrt(x);
    return x * (0.71803 * sqrt(s) + 0.32581 * s - 0.04395 * x);
}
void main() {
    // The signed distance to the rounded rectangle's edge.
    float radius = min(vRect.z, min(vRect.x, vRect.y));
    vec2 q = abs(vLocal) - vRect.xy + radius;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    float a = clamp(vEdge.x - d * vEdge.y, 0.0, 1.0);
    a = mix(a, falloff(a), vEdge.w);
    vec4 base = mix(vec4(1.0), texture(uTex, vUv), vEdge.z);
    fragColor = vec4(base.rgb * vColor.rgb, base.a * vColor.a * a);
    if (fragColor.a < 0.004) discard;
}
)";

// One shader source for both APIs: the version line (and, for GLSL ES, the default precision)
// is chosen when the renderer starts, from the context it finds.
const char* versionLine(bool es) {
    return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
}

std::string withVersion(const char* src) { return std::string(versionLine(!epoxy_is_desktop_gl())) + src; }

// The kept binary's name: one for each API, so switching between them keeps both.
std::string keptName(const char* program) { return std::string(epoxy_is_desktop_gl() ? "" : "es-") + program; }

}  // namespace

unsigned GlShaders::meshProgram(GlProgramCache& cache, std::string* error) {
    return cache.program(keptName("mesh"), withVersion(kMeshVs), withVersion(kMeshFs), error);
}
unsigned GlShaders::quadProgram(GlProgramCache& cache, std::string* error) {
    return cache.program(keptName("quad"), withVersion(kQuadVs), withVersion(kQuadFs), error);
}
int GlShaders::uniform(unsigned program, const char* name) { return glGetUniformLocation(program, name); }

}  // namespace sp
