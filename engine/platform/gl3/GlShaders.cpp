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
    float spec = s20 * s20 * 0.18;  // the 40th power
    float r1 = 1.0 - max(dot(n, v), 0.0);
    float rim = r1 * r1 * r1 * 0.12;
    add = (uLightColor * spec + vec3(rim)) * (1.0 - iEmissive);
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

// Sprites and the screen layer in one program (see GlQuadProgram): the shape and the panel's
// measures are the same at every corner of a quad, so they are not interpolated.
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
flat out vec2 vHalf;
flat out vec2 vParam;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vHalf = aHalf;
    vParam = aParam;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* const kQuadFs = R"(in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
flat in vec2 vHalf;
flat in vec2 vParam;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    float shape = vParam.y;
    if (shape < 0.5) {
        fragColor = texture(uTex, vUv) * vColor;
    } else {
        float a;
        if (shape < 2.5) {
            float r = length(vUv * 2.0 - 1.0);
            a = shape < 1.5 ? clamp((1.0 - r) * 6.0, 0.0, 1.0)   // particle: a crisp dot
                            : pow(clamp(1.0 - r, 0.0, 1.0), 1.3);  // shadow: soft falloff
        } else {
            // Rounded panel: the signed distance to its edge, one pixel of anti-aliasing.
            float radius = min(vParam.x, min(vHalf.x, vHalf.y));
            vec2 q = abs(vLocal) - vHalf + radius;
            float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
            a = clamp(0.5 - d, 0.0, 1.0);
        }
        fragColor = vec4(vColor.rgb, vColor.a * a);
    }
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
