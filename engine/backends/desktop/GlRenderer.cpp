/*
 * Draws a RenderList with OpenGL or OpenGL ES: instanced meshes, then shadows, particles and
 * billboards, then labels and UI on top. init builds the programs, buffers and white texture the
 * rest relies on, so it must succeed first, and a current GL context is needed from there to the
 * destructor. Meshes and textures are uploaded on first use and again when their revision changes;
 * entries whose owner is gone are swept every 300 frames. Within draw the UI is laid out first,
 * filling the vertices, batches and atlas that drawUi consumes last.
 */
#include <epoxy/gl.h>
// epoxy before any other GL header.
#include "engine/backends/desktop/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/backends/desktop/PngWriter.h"
#include "engine/render/GeneratedTextures.h"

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
    float spec = pow(max(dot(n, h), 0.0), 40.0) * 0.18;
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.12;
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

// The inputs must match the outputs of kMeshVs by name and type, or the link fails. An emissive of
// 1 arrives here as a light factor of 1 and an addend of 0, so the material shows its plain
// colour.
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

// Positions are already in world space, since drawSprites builds the quads on the CPU; only the
// view-projection is applied here.
const char* const kSpriteVs = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aShape;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out float vShape;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The shape value picks the branch: 0 samples the texture, 1 draws a particle and 2 a shadow, both
// from the distance to the quad's centre. A particle is solid up to r = 5/6 and then fades; r =
// 0.9 gives alpha 0.6. The discard matters for billboards, which write depth: without it their
// clear corners would hide whatever is drawn behind them later.
const char* const kSpriteFs = R"(in vec2 vUv;
in vec4 vColor;
in float vShape;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    if (vShape < 0.5) {
        fragColor = texture(uTex, vUv) * vColor;
    } else {
        float r = length(vUv * 2.0 - 1.0);
        float a = vShape < 1.5 ? clamp((1.0 - r) * 6.0, 0.0, 1.0)   // particle: a crisp dot
                               : pow(clamp(1.0 - r, 0.0, 1.0), 1.3);  // shadow: soft falloff
        fragColor = vec4(vColor.rgb, vColor.a * a);
    }
    if (fragColor.a < 0.004) discard;
}
)";

// Positions are pixels with the origin at the bottom left and y going up. On an 800 x 600 screen
// (400, 300) lands on (0, 0) in clip space.
const char* const kUiVs = R"(layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec2 aHalf;
layout(location = 5) in vec2 aParam;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec2 vHalf;
out vec2 vParam;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vHalf = aHalf;
    vParam = aParam;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// vParam holds the corner radius and the mode. Mode 0 samples the texture; mode 1 takes the signed
// distance to a rounded rectangle, in pixels and negative inside, and turns it into coverage. For
// half size (50, 20) and radius 30 the radius is cut to 20; at local (50, 0) q is (20, 0), d is 0
// and the alpha factor 0.5, reaching 0 half a pixel further out.
const char* const kUiFs = R"(in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec2 vHalf;
in vec2 vParam;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    if (vParam.y < 0.5) {
        fragColor = texture(uTex, vUv) * vColor;
    } else {
        float r = min(vParam.x, min(vHalf.x, vHalf.y));
        vec2 q = abs(vLocal) - vHalf + r;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        fragColor = vec4(vColor.rgb, vColor.a * clamp(0.5 - d, 0.0, 1.0));
    }
    if (fragColor.a < 0.004) discard;
}
)";

// One shader source for both APIs: the version line (and, for GLSL ES, the default precision)
// is chosen when the renderer starts, from the context it finds.
const char* versionLine(bool es) {
    // GLSL wants the version directive ahead of everything else, so the shader texts carry none
    // and compile puts this string before them.
    return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
}

// Returns 0 on failure, a name GL never gives to a shader, after deleting the failed object. The
// log is passed on only if the caller gave an error string.
unsigned compile(GLenum kind, const char* src, std::string* error) {
    const GLuint s = glCreateShader(kind);
    const char* parts[] = {versionLine(!epoxy_is_desktop_gl()), src};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader compile failed: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Returns 0 if either stage or the link itself fails, leaving no shader or program behind.
unsigned link(const char* vs, const char* fs, std::string* error) {
    const GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    const GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it; GL frees it together with the program. Doing it
    // here means neither outcome of the link has to clean the shaders up.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("shader link failed: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Gives -1 for a name the linked program does not use. The glUniform calls ignore that location
// without an error, so a uniform optimised away does no harm.
GLint uniform(unsigned program, const char* name) { return glGetUniformLocation(program, name); }

// Floats per instance: world matrix, normal matrix, colour, emissive, 30 in all. The order in
// which drawMeshes appends them and its attribute offsets 0, 16, 25 and 29 must agree with this
// sum.
constexpr int kInstanceFloats = 16 + 9 + 4 + 1;
constexpr float kMaxAnisotropy = 1.0f;  // off: even 2x costs llvmpipe ten times the frame

// Deterministic per-particle numbers in [0, 1) from the burst's seed and the particle index.
float particleHash(std::uint32_t seed, std::uint32_t index, std::uint32_t channel) {
    // The channel separates the numbers drawn for one particle, so that its direction, speed, size
    // and tint do not move together.
    std::uint32_t h = seed * 0x9E3779B9u ^ (index * 0x85EBCA6Bu) ^ (channel * 0xC2B2AE35u);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // Only 24 bits are kept because a float holds them exactly. The largest result is 0xFFFFFF /
    // 0x1000000, still below 1; a full 32-bit value could round up to 1.
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

// Uploads the smaller levels of `tex` (level 0 is in place), each a 2 x 2 box average of the
// one above. Done here rather than with glGenerateMipmap: software GL builds its mipmaps with
// draws whose shaders it first has to compile, a large part of the start-up.
void uploadMipmaps(const Texture& tex) {
    // Works on whichever texture is bound to GL_TEXTURE_2D, so the caller has to bind `tex` first.
    int w = tex.width(), h = tex.height();
    std::vector<std::uint8_t> level = tex.pixels(), next;
    // Runs until both sides are 1, for example 16 x 4, 8 x 2, 4 x 1, 2 x 1, 1 x 1. The chain has
    // to be complete: with a mipmapping filter GL treats a texture with missing levels as
    // incomplete.
    for (int l = 1; w > 1 || h > 1; ++l) {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        next.assign(static_cast<std::size_t>(nw) * nh * 4, 0);
        for (int y = 0; y < nh; ++y) {
            // The clamp serves sides that are already 1 pixel. For a 4 x 1 level y0 and y1 are
            // both 0, so the single row counts twice and the division by 4 still holds.
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int x = 0; x < nw; ++x) {
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int xx, int yy) {
                        return static_cast<int>(level[(static_cast<std::size_t>(yy) * w + xx) * 4 + c]);
                    };
                    const int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                    // Adding 2 rounds to nearest: 255, 255, 0 and 0 sum to 510 and give 128, where
                    // plain division would give 127. Without it each level would drift darker.
                    next[(static_cast<std::size_t>(y) * nw + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
                }
            }
        }
        glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
        level.swap(next);
        w = nw;
        h = nh;
    }
}

}  // namespace

// GL objects for one mesh. The struct has no destructor, so whoever erases an entry must delete
// the three names first, as sweepCaches does. The weak pointer lets the mesh die while it is
// cached and shows afterwards that it has.
struct GlRenderer::GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei indexCount = 0;
    std::uint64_t revision = 0;
    std::weak_ptr<const Mesh> source;
};

// One uploaded texture, under the same rules as GpuMesh: names are deleted by hand, and `source`
// tells the sweep when the owner is gone.
struct GlRenderer::GpuTexture {
    GLuint id = 0;
    std::uint64_t revision = 0;
    std::weak_ptr<Texture> source;
};

// Vertex of a world-space quad. init describes these fields to GL through offsetof, so a change of
// type or number of components has to be repeated there and in kSpriteVs.
struct GlRenderer::SpriteVertex {
    glm::vec3 pos;
    glm::vec2 uv;
    glm::vec4 color;
    float shape;
};

// Vertex of a screen quad, in pixels. `local` is the offset from the quad's centre, `half` the
// half size without the margin and `param` the corner radius and mode; kUiFs needs all three to
// work out rounded corners.
struct GlRenderer::UiVertex {
    glm::vec2 pos;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec2 local;
    glm::vec2 half;
    glm::vec2 param;
};

GlRenderer::GlRenderer() = default;

// The context that owns these objects must still be current. GL skips the name 0 in the buffer and
// vertex array deletions, which is why those have no checks.
GlRenderer::~GlRenderer() {
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m->vao);
        glDeleteBuffers(1, &m->vbo);
        glDeleteBuffers(1, &m->ebo);
    }
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t->id);
    if (atlasTexture_) glDeleteTextures(1, &atlasTexture_);
    const GLuint buffers[] = {instanceBuffer_, spriteBuffer_, uiBuffer_};
    glDeleteBuffers(3, buffers);
    const GLuint vaos[] = {spriteVao_, uiVao_};
    glDeleteVertexArrays(2, vaos);
    if (meshProgram_) glDeleteProgram(meshProgram_);
    if (spriteProgram_) glDeleteProgram(spriteProgram_);
    if (uiProgram_) glDeleteProgram(uiProgram_);
}

// Expects a current context, which the version query and all GL calls depend on. All three
// programs are tried before giving up, and since each failure overwrites `error`, the last one is
// reported. Programs that did link are left for the destructor.
bool GlRenderer::init(std::string* error) {
    gles_ = !epoxy_is_desktop_gl();
    meshProgram_ = link(kMeshVs, kMeshFs, error);
    spriteProgram_ = link(kSpriteVs, kSpriteFs, error);
    uiProgram_ = link(kUiVs, kUiFs, error);
    if (!meshProgram_ || !spriteProgram_ || !uiProgram_) return false;
    meshViewProj_ = uniform(meshProgram_, "uViewProj");
    meshLightDir_ = uniform(meshProgram_, "uLightDir");
    meshLightColor_ = uniform(meshProgram_, "uLightColor");
    meshAmbient_ = uniform(meshProgram_, "uAmbient");
    meshCameraPos_ = uniform(meshProgram_, "uCameraPos");
    meshTex_ = uniform(meshProgram_, "uTex");
    meshTextured_ = uniform(meshProgram_, "uTextured");
    spriteViewProj_ = uniform(spriteProgram_, "uViewProj");
    spriteTex_ = uniform(spriteProgram_, "uTex");
    uiScreen_ = uniform(uiProgram_, "uScreen");
    uiTex_ = uniform(uiProgram_, "uTex");
    glGenBuffers(1, &instanceBuffer_);

    glGenVertexArrays(1, &spriteVao_);
    glGenBuffers(1, &spriteBuffer_);
    // The vertex array records the layout together with the buffer bound at each
    // glVertexAttribPointer call. The buffer must therefore be bound before the pointers are set,
    // and drawing later needs only the vertex array.
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
    const GLsizei ss = sizeof(SpriteVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(offsetof(SpriteVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(offsetof(SpriteVertex, shape)));

    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiBuffer_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
    const GLsizei us = sizeof(UiVertex);
    // Component count and offset of each attribute; the position in the table is the attribute
    // location, so the order has to follow kUiVs.
    const std::pair<int, std::size_t> uiAttrs[] = {{2, offsetof(UiVertex, pos)},   {2, offsetof(UiVertex, uv)},
                                                   {4, offsetof(UiVertex, color)}, {2, offsetof(UiVertex, local)},
                                                   {2, offsetof(UiVertex, half)},  {2, offsetof(UiVertex, param)}};
    for (GLuint i = 0; i < 6; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, uiAttrs[i].first, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(uiAttrs[i].second));
    }
    glBindVertexArray(0);

    // Stands in for a missing texture, so textureFor can be used only after this line has run.
    white_ = GeneratedTextures::white();
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy_);
        // Software GL pays dearly for anisotropic filtering (measured: 10 ms frame -> 30-120 ms).
        maxAnisotropy_ = std::min(maxAnisotropy_, kMaxAnisotropy);
    }
    return true;
}

// Finds or creates the GL copy of a mesh and refreshes it when the revision differs from the one
// uploaded. A new entry starts at revision 0. The mesh must not be null. The returned pointer
// stays good until sweepCaches drops the entry, because the cache holds it by unique_ptr.
GlRenderer::GpuMesh* GlRenderer::meshFor(const std::shared_ptr<const Mesh>& mesh) {
    auto& slot = meshes_[mesh->id()];
    if (!slot) {
        slot = std::make_unique<GpuMesh>();
        glGenVertexArrays(1, &slot->vao);
        glGenBuffers(1, &slot->vbo);
        glGenBuffers(1, &slot->ebo);
    }
    GpuMesh& g = *slot;
    g.source = mesh;
    if (g.revision != mesh->revision()) {
        g.revision = mesh->revision();
        const std::size_t n = mesh->vertexCount();
        std::vector<float> data;
        data.reserve(n * 8);
        for (std::size_t i = 0; i < n; ++i) {
            const glm::vec3 p = mesh->positions()[i];
            // Shorter normal or uv arrays are filled up, with an upward normal and uv (0, 0), so
            // each vertex keeps its 8 floats and the stride stays right.
            const glm::vec3 nn = i < mesh->normals().size() ? mesh->normals()[i] : glm::vec3(0, 1, 0);
            const glm::vec2 uv = i < mesh->uvs().size() ? mesh->uvs()[i] : glm::vec2(0);
            data.insert(data.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y});
        }
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        // The index buffer binding is part of the vertex array's state. It has to be made while
        // g.vao is bound, or glDrawElementsInstanced would find no indices.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices().size() * sizeof(std::uint32_t)),
                     mesh->indices().data(), GL_STATIC_DRAW);
        // 32 bytes per vertex: position at byte 0, normal at 12, uv at 24.
        const GLsizei stride = 8 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        // Attributes 3 to 11 advance once per instance instead of once per vertex. Their pointers
        // are not set here, since they depend on where a group starts in the instance buffer;
        // drawMeshes sets them before each draw.
        for (GLuint a = 3; a <= 11; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        // Drop indices that point past the vertices rather than let the driver read garbage.
        const auto bad = std::find_if(mesh->indices().begin(), mesh->indices().end(),
                                      [n](std::uint32_t i) { return i >= n; });
        // A single index out of range sets the count to 0, and drawMeshes then skips the whole
        // mesh. Otherwise an incomplete last triangle is cut off: 7 indices draw 6.
        g.indexCount = bad == mesh->indices().end() ? static_cast<GLsizei>(mesh->indices().size() / 3 * 3) : 0;
        glBindVertexArray(0);
    }
    return &g;
}

// Null is a valid argument and gives the white texture, which leaves the tint colour unchanged
// when multiplied.
unsigned GlRenderer::textureFor(const std::shared_ptr<Texture>& texture) {
    return textureFor(texture ? *texture : *white_, texture ? texture : white_);
}

// Returns the GL name and also leaves the texture bound to the active unit, whether or not
// anything was uploaded. Wrap mode and filtering are read only along with a new revision. `owner`
// is what the sweep watches and should keep `tex` alive.
unsigned GlRenderer::textureFor(const Texture& tex, const std::shared_ptr<Texture>& owner) {
    auto& slot = textures_[tex.id()];
    if (!slot) {
        slot = std::make_unique<GpuTexture>();
        glGenTextures(1, &slot->id);
    }
    GpuTexture& g = *slot;
    g.source = owner;
    glBindTexture(GL_TEXTURE_2D, g.id);
    if (g.revision != tex.revision()) {
        g.revision = tex.revision();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex.width(), tex.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     tex.pixels().data());
        const GLint wrap = tex.wrapMode() == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        if (tex.smooth()) {
            uploadMipmaps(tex);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            if (maxAnisotropy_ > 1.0f) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, maxAnisotropy_);
        } else {
            // No smaller levels are uploaded on this path, so the minifying filter must be one
            // without mipmaps; GL's default uses them and would leave the texture incomplete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
    }
    return g.id;
}

void GlRenderer::clearOnly(const glm::vec4& color, glm::ivec2 viewport) {
    glViewport(0, 0, viewport.x, viewport.y);
    glClearColor(color.r, color.g, color.b, color.a);
    // glClear obeys the depth mask. drawSprites and drawUi turn the mask back on when they end,
    // because otherwise the next frame would keep this frame's depth.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlRenderer::finish() { glFinish(); }

// The order is fixed by what the steps share. The counters are reset before prepareUi because
// uiQuad already counts there, and prepareUi must have filled the batches and the atlas before
// drawUi runs. Meshes come before sprites so that sprites are tested against their depth.
void GlRenderer::draw(const RenderList& list, glm::ivec2 viewport) {
    stats_ = Stats{};
    prepareUi(list);
    clearOnly(list.clearColor, viewport);
    drawMeshes(list);
    drawSprites(list);
    drawUi(viewport);
    text_.endFrame();
    if (++frame_ % 300 == 0) sweepCaches();
}

void GlRenderer::drawMeshes(const RenderList& list) {
    if (list.meshes.empty()) return;
    // Group by (transparent, mesh, texture): one instanced draw per group, opaque groups first.
    // Opaque groups go roughly front to back, and within a group the instances too, so that the
    // depth test spares the shading of hidden pixels. The sort distance is an instance's far
    // extent along the view axis: big pieces such as the floor and the walls come last.
    const std::size_t n = list.meshes.size();
    const glm::vec3 camPos = list.camera.position(), camFwd = list.camera.forward();
    std::vector<float>& far = sortDepth_;
    far.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const glm::mat4& w = list.meshes[i].world;
        // Uses the longest of the three scaled axes. A unit-scale object 10 ahead gets 11, while a
        // floor scaled by 20 and centred 5 ahead gets 25 and is drawn after it.
        const float extent = std::max({glm::length(glm::vec3(w[0])), glm::length(glm::vec3(w[1])),
                                       glm::length(glm::vec3(w[2]))});
        far[i] = glm::dot(glm::vec3(w[3]) - camPos, camFwd) + extent;
    }
    // Tuples compare from the left and false sorts before true, so opaque instances lead. An alpha
    // of 0.999 or more counts as opaque. A missing mesh or texture takes the id 0.
    auto key = [&](std::uint32_t i) {
        const MeshInstance& m = list.meshes[i];
        const bool transparent = m.material.color.a < 0.999f;
        return std::make_tuple(transparent, m.mesh ? m.mesh->id() : 0,
                               m.material.texture ? m.material.texture->id() : 0);
    };
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const auto ka = key(a), kb = key(b);
        if (ka != kb) return ka < kb;
        // Transparent instances with equal keys compare as equal, so the stable sort keeps them in
        // list order.
        return !std::get<0>(ka) && far[a] < far[b];
    });
    // Each opaque group is ranked by its nearest instance (the first after the sort above).
    std::vector<std::pair<std::size_t, std::size_t>> groups;  // [start, end) in `order`
    // After the sort equal keys are neighbours, so each run found here is one complete group.
    for (std::size_t start = 0; start < n;) {
        std::size_t end = start + 1;
        while (end < n && key(order[end]) == key(order[start])) ++end;
        groups.emplace_back(start, end);
        start = end;
    }
    std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
        const bool ta = std::get<0>(key(order[a.first])), tb = std::get<0>(key(order[b.first]));
        // With one transparent and one opaque group, a goes first exactly when b is the
        // transparent one. Two transparent groups compare equal and keep their order from the key
        // sort.
        if (ta != tb) return tb;
        return !ta && far[order[a.first]] < far[order[b.first]];
    });
    {
        // Groups are copied whole, so their instances stay side by side. The draw loop below
        // relies on that when it finds the same runs again by comparing keys.
        std::vector<std::uint32_t> sorted;
        sorted.reserve(n);
        for (const auto& [start, end] : groups) sorted.insert(sorted.end(), order.begin() + start, order.begin() + end);
        order.swap(sorted);
    }

    // Instance data is laid down in draw order, so position k in `order` is also record k in the
    // buffer, and one upload serves all groups.
    instanceData_.clear();
    instanceData_.reserve(order.size() * kInstanceFloats);
    for (std::uint32_t i : order) {
        const MeshInstance& m = list.meshes[i];
        const float* w = glm::value_ptr(m.world);
        instanceData_.insert(instanceData_.end(), w, w + 16);
        // The inverse transpose keeps normals perpendicular to the surface under uneven scaling,
        // where the world matrix itself would tilt them. The shader normalises the result.
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m.world)));
        const float* n = glm::value_ptr(nm);
        instanceData_.insert(instanceData_.end(), n, n + 9);
        const glm::vec4 c = m.material.color;
        instanceData_.insert(instanceData_.end(), {c.r, c.g, c.b, c.a, m.material.emissive});
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)), instanceData_.data(),
                 GL_STREAM_DRAW);

    glUseProgram(meshProgram_);
    const glm::mat4 vp = list.camera.viewProjection();
    glUniformMatrix4fv(meshViewProj_, 1, GL_FALSE, glm::value_ptr(vp));
    const glm::vec3 dir = glm::normalize(list.light.direction);
    glUniform3fv(meshLightDir_, 1, glm::value_ptr(dir));
    const glm::vec3 lc = list.light.color * list.light.intensity;
    glUniform3fv(meshLightColor_, 1, glm::value_ptr(lc));
    glUniform3fv(meshAmbient_, 1, glm::value_ptr(list.light.ambient));
    const glm::vec3 cp = list.camera.position();
    glUniform3fv(meshCameraPos_, 1, glm::value_ptr(cp));
    // The sampler reads unit 0, so that unit must be active before textureFor binds anything
    // below.
    glUniform1i(meshTex_, 0);
    glActiveTexture(GL_TEXTURE0);

    // All state is set explicitly, since the UI pass of the previous frame leaves the depth test
    // off and blending on.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The view matrix mirrors (see Camera::viewMatrix): outward faces arrive clockwise.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);

    std::size_t start = 0;
    while (start < order.size()) {
        std::size_t end = start + 1;
        while (end < order.size() && key(order[end]) == key(order[start])) ++end;
        const MeshInstance& first = list.meshes[order[start]];
        const bool transparent = std::get<0>(key(order[start]));
        if (first.mesh && first.mesh->triangleCount() > 0) {
            // Blending is never switched off again in this loop; that is right only because the
            // transparent groups all come last.
            if (transparent) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
            GpuMesh* g = meshFor(first.mesh);
            glBindTexture(GL_TEXTURE_2D, textureFor(first.material.texture));
            glUniform1i(meshTextured_, first.material.texture ? 1 : 0);
            glBindVertexArray(g->vao);
            // meshFor may just have bound a vertex buffer, and glVertexAttribPointer takes its
            // source from the current binding. Without this line the instance attributes could
            // read mesh vertices.
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
            const GLsizei stride = kInstanceFloats * sizeof(float);
            // The group's start is expressed through the pointers, as the draw call has no base
            // instance. With start 10 the offset is 10 * 30 * 4 = 1200 bytes, and the normal
            // matrix begins at 1200 + 64.
            const std::size_t base = start * kInstanceFloats * sizeof(float);
            auto ptr = [&](int floats) { return reinterpret_cast<void*>(base + floats * sizeof(float)); };
            for (int k = 0; k < 4; ++k) glVertexAttribPointer(3 + k, 4, GL_FLOAT, GL_FALSE, stride, ptr(k * 4));
            for (int k = 0; k < 3; ++k) glVertexAttribPointer(7 + k, 3, GL_FLOAT, GL_FALSE, stride, ptr(16 + k * 3));
            glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, ptr(25));
            glVertexAttribPointer(11, 1, GL_FLOAT, GL_FALSE, stride, ptr(29));
            if (g->indexCount > 0) {
                glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr,
                                        static_cast<GLsizei>(end - start));
                ++stats_.drawCalls;
                stats_.meshInstances += static_cast<int>(end - start);
            }
        }
        start = end;
    }
    glBindVertexArray(0);
    // Sprites and UI quads are drawn after this without regard to their winding, so culling must
    // not stay on.
    glDisable(GL_CULL_FACE);
}

// Builds all quads on the CPU first, in the order shadows, particles, billboards, and then draws
// them batch by batch. textureFor may upload and bind while the batches are being built, so each
// batch binds its texture again.
void GlRenderer::drawSprites(const RenderList& list) {
    if (list.shadows.empty() && list.particles.empty() && list.billboards.empty()) return;
    const glm::vec3 right = list.camera.right(), up = list.camera.up();
    // Every sprite of the frame goes into one vertex upload; the batches then draw ranges of it.
    // (Re-filling the buffer between draws would make a software driver finish the queued draws
    // first, once per batch.)
    enum class Stage { Shadow, Particle, Board };
    // A range of vertices that shares one texture and one depth setting.
    struct Batch {
        GLint first;
        GLsizei count;
        unsigned texture;
        Stage stage;
    };
    std::vector<SpriteVertex>& verts = spriteVerts_;
    verts.clear();
    std::vector<Batch> batches;
    // Takes the centre and two half-extent vectors and emits two triangles, six vertices, with no
    // index buffer. The count of sprites below divides by that six.
    auto quad = [&](glm::vec3 c, glm::vec3 ax, glm::vec3 ay, glm::vec4 color, float shape) {
        const SpriteVertex v0{c - ax - ay, {0, 0}, color, shape}, v1{c + ax - ay, {1, 0}, color, shape},
            v2{c + ax + ay, {1, 1}, color, shape}, v3{c - ax + ay, {0, 1}, color, shape};
        verts.insert(verts.end(), {v0, v1, v2, v0, v2, v3});
    };
    // Makes a batch of everything added since the last one and does nothing if that is empty. Two
    // shadows give first 0, count 12; three particles after them give first 12, count 18.
    auto close = [&](unsigned texture, Stage stage) {
        const GLint first = batches.empty() ? 0 : batches.back().first + batches.back().count;
        const auto count = static_cast<GLsizei>(verts.size()) - first;
        if (count > 0) batches.push_back(Batch{first, count, texture, stage});
    };
    const unsigned white = textureFor(white_);

    for (const BlobShadow& s : list.shadows) {
        // The quad lies flat in the xz plane whatever the camera does, unlike the other sprites,
        // which are spanned by the camera's right and up vectors.
        quad(s.position + glm::vec3(0, 0.01f, 0), glm::vec3(s.radius, 0, 0), glm::vec3(0, 0, -s.radius),
             glm::vec4(0.22f, 0.14f, 0.2f, s.opacity), 2.0f);
    }
    close(white, Stage::Shadow);

    for (const ParticleBurst& b : list.particles) {
        // Skips bursts that have not begun or are over. The duration check also keeps the division
        // below from dividing by zero.
        if (b.duration <= 0.0f || b.age < 0.0f || b.age > b.duration) continue;
        const float t = b.age;
        const float life = b.age / b.duration;
        // Each particle is computed afresh from seed, index and age, so nothing is stored between
        // frames and a burst looks the same whenever it is drawn at the same age.
        for (int i = 0; i < b.count; ++i) {
            const auto idx = static_cast<std::uint32_t>(i);
            const float yaw = particleHash(b.seed, idx, 0) * 6.2831853f;
            const float lift = 0.35f + 0.65f * particleHash(b.seed, idx, 1);
            const float speed = b.speed * (0.55f + 0.45f * particleHash(b.seed, idx, 2));
            // `lift` lies between 0.35 and 1, which makes the sideways part between 0.5 and 0.825.
            // The vector can never be zero, so normalising it is well defined.
            const glm::vec3 dir = glm::normalize(glm::vec3(std::cos(yaw) * (1.0f - lift * 0.5f), lift,
                                                           std::sin(yaw) * (1.0f - lift * 0.5f)));
            // Plain ballistic motion from the start point: with gravity 10 and t = 0.5 the fall is
            // 0.5 * 10 * 0.25 = 1.25 below the straight path.
            const glm::vec3 p = b.position + dir * speed * t + glm::vec3(0, -0.5f * b.gravity * t * t, 0);
            const float size = b.size * (0.6f + 0.6f * particleHash(b.seed, idx, 3)) * (1.0f - 0.5f * life);
            const float tint = 0.85f + 0.3f * particleHash(b.seed, idx, 4);
            // Squaring `life` holds the particle visible for longer and fades it late: alpha is
            // still 75 % at half its life and 0 at the end. The colour is capped at 1 because the
            // tint can exceed it.
            glm::vec4 c(glm::min(glm::vec3(b.color) * tint, glm::vec3(1)), b.color.a * (1.0f - life * life));
            quad(p, right * size, up * size, c, 1.0f);
        }
    }
    close(white, Stage::Particle);

    // Billboards are sorted far to near so their soft edges blend over each other; neighbours
    // with the same picture share a draw.
    std::vector<const Billboard*> boards;
    for (const Billboard& b : list.billboards) boards.push_back(&b);
    const glm::vec3 camPos = list.camera.position();
    std::stable_sort(boards.begin(), boards.end(), [&](const Billboard* a, const Billboard* b) {
        return glm::distance(a->position, camPos) > glm::distance(b->position, camPos);
    });
    // GL never hands out 0 as a texture name, so the first billboard always counts as a change.
    // The close it triggers finds no new vertices and adds no batch.
    unsigned boardTexture = 0;
    for (const Billboard* b : boards) {
        const unsigned tex = textureFor(b->texture);
        if (tex != boardTexture) {
            close(boardTexture, Stage::Board);
            boardTexture = tex;
        }
        quad(b->position, right * (b->size.x * 0.5f), up * (b->size.y * 0.5f), b->color, 0.0f);
    }
    close(boardTexture, Stage::Board);
    // Lists can be non-empty and still yield nothing, for example when all bursts are over.
    if (batches.empty()) return;

    glUseProgram(spriteProgram_);
    const glm::mat4 vp = list.camera.viewProjection();
    glUniformMatrix4fv(spriteViewProj_, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform1i(spriteTex_, 0);
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(SpriteVertex)), verts.data(),
                 GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    for (const Batch& b : batches) {
        // Shadows lie just above the floor and never hide each other.
        if (b.stage == Stage::Shadow) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(-2.0f, -2.0f);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        // Shadows and particles are tested against depth but do not write it, so overlapping ones
        // blend instead of cutting each other out. Billboards do write it.
        glDepthMask(b.stage == Stage::Board ? GL_TRUE : GL_FALSE);
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
        ++stats_.drawCalls;
        stats_.sprites += static_cast<int>(b.count / 6);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Needed by the next clear as well as by later drawing, since the last batch may have left the
    // mask off.
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

// Appends one rectangle to the open run, so the caller must have chosen its texture with
// useUiTexture beforehand. `uv` holds left, bottom, right and top. Mode 1 draws a rounded panel
// and ignores the texture; mode 0 draws the texture.
void GlRenderer::uiQuad(std::vector<UiVertex>& out, const ScreenRect& r, glm::vec4 color, float radius, float mode,
                        glm::vec4 uv) {
    const glm::vec2 half(r.w * 0.5f, r.h * 0.5f);
    // Rounded panels get a pixel of margin so their anti-aliased edge is not cut.
    const float m = mode > 0.5f ? 1.0f : 0.0f;
    const glm::vec2 c(r.x + half.x, r.y + half.y);
    auto v = [&](float sx, float sy, float u, float vv) {
        // The margin widens `local` but not `half`. For a 100 x 40 panel the corners lie at (51,
        // 21) while the half size stays (50, 20), so the shader still puts the edge in the right
        // place.
        const glm::vec2 local(sx * (half.x + m), sy * (half.y + m));
        return UiVertex{c + local, {u, vv}, color, local, half, {radius, mode}};
    };
    const UiVertex v0 = v(-1, -1, uv.x, uv.y), v1 = v(1, -1, uv.z, uv.y), v2 = v(1, 1, uv.z, uv.w),
                   v3 = v(-1, 1, uv.x, uv.w);
    out.insert(out.end(), {v0, v1, v2, v0, v2, v3});
    ++stats_.uiQuads;
}

// Ends the open run when the texture changes and starts another. Quads with the same texture in a
// row share one draw, and the batches keep the order of the calls, which decides what covers what.
void GlRenderer::useUiTexture(unsigned texture) {
    if (texture == uiTexture_) return;
    const GLint first = uiBatches_.empty() ? 0 : uiBatches_.back().first + uiBatches_.back().count;
    const auto count = static_cast<GLsizei>(uiVerts_.size()) - first;
    if (count > 0) uiBatches_.push_back(UiBatch{first, count, uiTexture_});
    uiTexture_ = texture;
}

// Measures the image that would be drawn, so an outlined text includes its outline. Without a
// rasterised line the width is 0.
float GlRenderer::textWidth(const std::string& text, int pixelSize, bool bold, bool outline) {
    const TextRasterizer::Line* line = text_.line(text, pixelSize, bold, outline);
    if (!line) return 0.0f;
    const auto& tex = outline && line->outline ? line->outline : line->fill;
    return static_cast<float>(tex->width());
}

// Lays out one line of text as one or two quads. False means that the atlas is full and prepareUi
// must start over; a text with no line to draw returns true, because lack of room is not the
// reason.
bool GlRenderer::uiText(const UiText& t, ScreenRect* drawn) {
    const bool outline = t.outlineColor.a > 0.0f;
    const TextRasterizer::Line* line = text_.line(t.text, static_cast<int>(std::lround(t.pixelSize)), t.bold, outline);
    if (!line) return true;
    const float w = static_cast<float>(line->fill->width()), h = static_cast<float>(line->fill->height());
    float x = t.position.x;
    if (t.align == TextAlign::Center) x -= w * 0.5f;
    if (t.align == TextAlign::Right) x -= w;
    // Whole pixels are required as the atlas is sampled without filtering: a centre at 100 and a
    // height of 15 give 92.5, rounded to 93.
    const float y = std::round(t.position.y - h * 0.5f);
    x = std::round(x);
    // Texts are drawn pixel for pixel, so the atlas is sampled without filtering. A line that
    // finds no room (when even a fresh atlas is full) is drawn from its own texture.
    auto draw = [&](const std::shared_ptr<Texture>& tex, float left, float bottom, glm::vec4 color) {
        const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
        TextAtlas::Slot slot;
        if (!atlas_.place(*tex, &slot)) {
            // On the first pass this asks for a fresh atlas. On the second pass, where the atlas
            // is already fresh, the text falls through to its own texture instead.
            if (!atlasFresh_) return false;
            useUiTexture(textureFor(tex));
            uiQuad(uiVerts_, {left, bottom, tw, th}, color, 0.0f, 0.0f);
            return true;
        }
        const float aw = static_cast<float>(atlas_.width()), ah = static_cast<float>(atlas_.height());
        // Turns pixels into the 0 to 1 range: in an atlas 1000 wide, a slot at 100 with width 50
        // covers 0.1 to 0.15.
        const glm::vec4 uv(slot.x / aw, slot.y / ah, (slot.x + slot.w) / aw, (slot.y + slot.h) / ah);
        useUiTexture(atlasTexture_);
        uiQuad(uiVerts_, {left, bottom, tw, th}, color, 0.0f, 0.0f, uv);
        return true;
    };
    if (drawn) *drawn = {x, y, w, h};
    if (outline && line->outline) {
        const float o = static_cast<float>(line->outlinePixels);
        if (drawn)
            *drawn = {x - o, y - o, static_cast<float>(line->outline->width()),
                      static_cast<float>(line->outline->height())};
        // The outline goes in first so that the fill covers its middle. It is shifted left and
        // down by its own thickness to stay centred on the text.
        if (!draw(line->outline, x - o, y - o, t.outlineColor)) return false;
    }
    return draw(line->fill, x, y, t.color);
}

// Fills the UI vertices and batches for this frame. With nothing to show they are left empty, and
// drawUi then returns at once.
void GlRenderer::prepareUi(const RenderList& list) {
    uiVerts_.clear();
    uiBatches_.clear();
    textBoxes_.clear();
    if (list.labels.empty() && list.ui.empty()) return;
    // The atlas texture is made when the first label or UI item appears. It is uploaded whole
    // once; later changes go through uploadAtlas row by row.
    if (!atlasTexture_) {
        glGenTextures(1, &atlasTexture_);
        glBindTexture(GL_TEXTURE_2D, atlasTexture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas_.width(), atlas_.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     atlas_.pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    atlasFresh_ = false;
    if (!gatherUi(list)) {
        // Full: start the atlas afresh with only this frame's texts.
        atlas_.clear();
        atlasFresh_ = true;
        // Quads from the failed pass hold coordinates into the old atlas layout, so all of them
        // must go, panels included.
        uiVerts_.clear();
        uiBatches_.clear();
        // The result can be ignored: with atlasFresh_ set, a text that finds no room is drawn from
        // its own texture, and uiText no longer returns false.
        gatherUi(list);
    }
    // Must follow the last gatherUi, which may have added lines to the atlas, and come before
    // drawUi samples it.
    uploadAtlas();
}

// Walks labels first and UI items second, so the UI covers the labels. Returns false if some text
// found no room in the atlas.
bool GlRenderer::gatherUi(const RenderList& list) {
    bool fits = true;
    const unsigned white = textureFor(white_);
    // Set directly instead of through useUiTexture, as there is no open run to close: the vertex
    // list is empty at this point.
    uiTexture_ = white;
    textBoxes_.clear();
    for (const WorldLabel& l : list.labels) {
        const glm::vec3 s = list.camera.worldToScreen(l.position);
        // Labels whose projected z is not positive have no place on the screen and are skipped.
        if (s.z <= 0.0f) continue;
        UiText t;
        t.text = l.text;
        t.position = {s.x, s.y};
        t.pixelSize = l.pixelSize;
        t.color = l.color;
        t.outlineColor = l.outlineColor;
        // uiText stands on the left of && so that it is still called after an earlier text has
        // failed.
        fits = uiText(t) && fits;
    }
    for (const UiItem& item : list.ui) {
        if (const auto* p = std::get_if<UiPanel>(&item)) {
            useUiTexture(white);
            uiQuad(uiVerts_, p->rect, p->color, p->cornerRadius, 1.0f);
        } else if (const auto* im = std::get_if<UiImage>(&item)) {
            useUiTexture(textureFor(im->texture));
            uiQuad(uiVerts_, im->rect, im->tint, 0.0f, 0.0f);
        } else if (const auto* tx = std::get_if<UiText>(&item)) {
            ScreenRect box{};
            fits = uiText(*tx, &box) && fits;
            // Boxes are recorded for UI texts only, not for world labels, and leave out empty
            // strings.
            if (!tx->text.empty()) textBoxes_.push_back({tx->text, box});
        }
    }
    // 0 differs from any real texture name, so this always ends the open run; otherwise its quads
    // would never reach a batch.
    useUiTexture(0);  // closes the last run
    return fits;
}

void GlRenderer::uploadAtlas() {
    int first = 0, last = 0;
    if (!atlas_.takeDirtyRows(&first, &last)) return;
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // `last` is exclusive: first 10 and last 14 upload 4 rows, starting 10 full rows of 4-byte
    // pixels into the atlas. Sending whole rows means no separate row length has to be set.
    const std::size_t offset = static_cast<std::size_t>(first) * atlas_.width() * 4;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, atlas_.width(), last - first, GL_RGBA, GL_UNSIGNED_BYTE,
                    atlas_.pixels().data() + offset);
}

// Draws the batches made by prepareUi in their original order. With the depth test off, order
// alone decides what lies on top.
void GlRenderer::drawUi(glm::ivec2 viewport) {
    if (uiBatches_.empty()) return;
    glUseProgram(uiProgram_);
    glUniform2f(uiScreen_, static_cast<float>(viewport.x), static_cast<float>(viewport.y));
    glUniform1i(uiTex_, 0);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVerts_.size() * sizeof(UiVertex)), uiVerts_.data(),
                 GL_STREAM_DRAW);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha gets its own factors so that it adds up as coverage: a source alpha of 0.5 over an
    // opaque pixel gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const UiBatch& b : uiBatches_) {
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
        ++stats_.drawCalls;
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

// Frees GL objects whose mesh or texture no longer exists. The names are deleted before the entry
// is erased, since they are stored nowhere else, and erase supplies the next iterator because the
// old one is invalid afterwards.
void GlRenderer::sweepCaches() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second->source.expired()) {
            glDeleteVertexArrays(1, &it->second->vao);
            glDeleteBuffers(1, &it->second->vbo);
            glDeleteBuffers(1, &it->second->ebo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second->source.expired()) {
            glDeleteTextures(1, &it->second->id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns RGBA rows from the top down, whereas GL delivers the bottom row first. It reads the back
// buffer, so it has to be called after draw and before the buffers are swapped, which leaves the
// back buffer undefined.
std::vector<std::uint8_t> GlRenderer::readPixels(glm::ivec2 size) const {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size.x) * size.y * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    PngWriter::flipRows(px, size.x, size.y);
    // The window is opaque: drop whatever alpha the blending left behind.
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    return px;
}

// Has the same timing needs as readPixels. The result and any error text come from the PNG writer.
bool GlRenderer::saveScreenshot(const std::string& path, glm::ivec2 size, std::string* error) const {
    return PngWriter::write(path, size.x, size.y, readPixels(size), error);
}

}  // namespace sp
