#include <epoxy/gl.h>
// epoxy before any other GL header.
#include "engine/platform/gl3/GlResourceCache.h"

#include <algorithm>
#include <vector>


namespace sp {
namespace {

constexpr float kMaxAnisotropy = 1.0f;  // off: even 2x costs llvmpipe ten times the frame

// Uploads the smaller levels of `tex` (level 0 is in place), each a 2 x 2 box average of the
// one above. Done here rather than with glGenerateMipmap: software GL builds its mipmaps with
// draws whose shaders it first has to compile, a large part of the start-up.
void uploadMipmaps(const Texture& tex) {
    // The chain has to reach 1 x 1, or GL treats the texture as incomplete under a mipmap filter:
    // 8 x 2 gives 4 x 1, 2 x 1 and 1 x 1.
    int w = tex.width(), h = tex.height();
    std::vector<std::uint8_t> level = tex.pixels(), next;
    for (int l = 1; w > 1 || h > 1; ++l) {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        next.assign(static_cast<std::size_t>(nw) * nh * 4, 0);
        for (int y = 0; y < nh; ++y) {
            // The clamp matters once a side is down to 1: with h = 1 both y0 and y1 are 0, so the
            // one row counts twice and the sum still holds four samples.
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int x = 0; x < nw; ++x) {
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int xx, int yy) {
                        return static_cast<int>(level[(static_cast<std::size_t>(yy) * w + xx) * 4 + c]);
                    };
                    const int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                    // Adding 2 rounds to the nearest value: 1, 2, 2, 2 sum to 7 and give 9 / 4 =
                    // 2, where plain division would give 1. Four times 255 gives 1022 / 4 = 255,
                    // so the byte cannot overflow.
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

// GpuMesh and GpuTexture hold bare GL names and free nothing themselves, so they are deleted here
// while the context is still current.
GlResourceCache::~GlResourceCache() {
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m->vao);
        glDeleteBuffers(1, &m->vbo);
        glDeleteBuffers(1, &m->ebo);
    }
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t->id);
}

void GlResourceCache::init() {
    // Plain white, as the pictures are made (2 x 2 with its mipmap, filtered): what is drawn
    // without a picture samples nothing of it, and a software driver that builds its shaders
    // for each kind of bound texture then reuses the pictures' build.
    const auto plain = [](WrapMode wrap) {
        auto t = std::make_shared<Texture>("White", 2, 2, glm::u8vec4(255, 255, 255, 255));
        t->setWrapMode(wrap);
        t->setSmooth(true);
        t->markChanged();
        return t;
    };
    // Wrapping is a property of the texture object, so clamped and repeating white need an object
    // each. These members also own them, which keeps sweep from ever finding them expired.
    white_ = plain(WrapMode::Clamp);
    repeatingWhite_ = plain(WrapMode::Repeat);
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy_);
        // Software GL pays dearly for anisotropic filtering (measured: 10 ms frame -> 30-120 ms).
        maxAnisotropy_ = std::min(maxAnisotropy_, kMaxAnisotropy);
    }
}

GlResourceCache::GpuMesh* GlResourceCache::mesh(const std::shared_ptr<const Mesh>& source) {
    // Looking up an unknown id inserts an empty slot, which is filled with fresh GL names just
    // below.
    auto& slot = meshes_[source->id()];
    if (!slot) {
        slot = std::make_unique<GpuMesh>();
        glGenVertexArrays(1, &slot->vao);
        glGenBuffers(1, &slot->vbo);
        glGenBuffers(1, &slot->ebo);
    }
    GpuMesh& g = *slot;
    // A weak pointer, so the cache never keeps a mesh alive and sweep can tell when it is gone.
    g.source = source;
    if (g.revision != source->revision()) {
        g.revision = source->revision();
        const std::size_t n = source->vertexCount();
        std::vector<float> data;
        data.reserve(n * 8);
        for (std::size_t i = 0; i < n; ++i) {
            const glm::vec3 p = source->positions()[i];
            // A mesh with fewer normals or uvs than positions still gets full vertices: the normal
            // defaults to straight up and the uv to 0.
            const glm::vec3 nn = i < source->normals().size() ? source->normals()[i] : glm::vec3(0, 1, 0);
            const glm::vec2 uv = i < source->uvs().size() ? source->uvs()[i] : glm::vec2(0);
            data.insert(data.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y});
        }
        // The vertex array is bound first because it records the element buffer binding and the
        // attribute pointers that follow. Each vertex is 8 floats: position at 0, normal at 3, uv
        // at 6.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(source->indices().size() * sizeof(std::uint32_t)),
                     source->indices().data(), GL_STATIC_DRAW);
        const GLsizei stride = 8 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        // Divisor 1 advances these once per instance. No pointers are set here, so the drawing
        // code has to set them before it draws.
        for (GLuint a = 3; a <= 11; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        // Drop indices that point past the vertices rather than let the driver read garbage.
        const auto bad = std::find_if(source->indices().begin(), source->indices().end(),
                                      [n](std::uint32_t i) { return i >= n; });
        // One bad index empties the whole mesh rather than losing a single triangle. Otherwise the
        // count is cut to whole triangles: 8 indices draw 6.
        g.indexCount = bad == source->indices().end() ? static_cast<GLsizei>(source->indices().size() / 3 * 3) : 0;
        // Unbound so that a later element buffer binding does not change this vertex array.
        glBindVertexArray(0);
    }
    return &g;
}

unsigned GlResourceCache::texture(const std::shared_ptr<Texture>& picture) {
    return texture(picture ? *picture : *white_, picture ? picture : white_);
}

unsigned GlResourceCache::texture(const Texture& tex, const std::shared_ptr<Texture>& owner) {
    auto& slot = textures_[tex.id()];
    if (!slot) {
        slot = std::make_unique<GpuTexture>();
        glGenTextures(1, &slot->id);
    }
    GpuTexture& g = *slot;
    // The copy lives as long as owner, which need not be the object that holds the pixels.
    g.source = owner;
    glBindTexture(GL_TEXTURE_2D, g.id);
    // Wrapping and filters are set only along with an upload, so changing them on a texture has no
    // effect here until its revision changes too.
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
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
    }
    return g.id;
}

// The GL names are deleted before the entry is erased, as they are stored nowhere else. erase
// returns the next entry, so the iterator moves on by hand only when an entry is kept.
void GlResourceCache::sweep() {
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

}  // namespace sp
