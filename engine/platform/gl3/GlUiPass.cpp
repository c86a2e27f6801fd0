#include <epoxy/gl.h>
// epoxy before any other GL header.
#include "engine/platform/gl3/GlUiPass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <utility>

#include "engine/platform/gl3/GlResourceCache.h"

namespace sp {

GlUiPass::~GlUiPass() {
    if (atlasTexture_) glDeleteTextures(1, &atlasTexture_);
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void GlUiPass::init(const GlQuadProgram& program) {
    program_ = &program;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vao_);
    GlQuadProgram::describeVertices(buffer_);
    glBindVertexArray(0);
}

void GlUiPass::quad(const ScreenRect& r, glm::vec4 color, float radius, GlQuadProgram::Shape shape, GlDrawStats& stats,
                    glm::vec4 uv) {
    const glm::vec2 half(r.w * 0.5f, r.h * 0.5f);
    // Rounded panels get a pixel of margin so their anti-aliased edge is not cut.
    const float m = shape == GlQuadProgram::Panel ? 1.0f : 0.0f;
    const glm::vec2 c(r.x + half.x, r.y + half.y);
    const glm::vec2 param(radius, static_cast<float>(shape));
    auto v = [&](float sx, float sy, float u, float vv) {
        const glm::vec2 local(sx * (half.x + m), sy * (half.y + m));
        return Vertex{glm::vec3(c + local, 0.0f), {u, vv}, color, local, half, param};
    };
    const Vertex v0 = v(-1, -1, uv.x, uv.y), v1 = v(1, -1, uv.z, uv.y), v2 = v(1, 1, uv.z, uv.w),
                 v3 = v(-1, 1, uv.x, uv.w);
    verts_.insert(verts_.end(), {v0, v1, v2, v0, v2, v3});
    ++stats.uiQuads;
}

void GlUiPass::useTexture(unsigned texture) {
    if (texture == texture_) return;
    const GLint first = batches_.empty() ? 0 : batches_.back().first + batches_.back().count;
    const auto count = static_cast<GLsizei>(verts_.size()) - first;
    if (count > 0) batches_.push_back(Batch{first, count, texture_});
    texture_ = texture;
}

bool GlUiPass::text(const std::string& s, const ScreenRect& box, float pixelSize, bool bold, glm::vec4 color,
                    glm::vec4 outlineColor, GlResourceCache& cache, GlDrawStats& stats, ScreenRect* drawn) {
    const bool outline = outlineColor.a > 0.0f;
    const TextLineCache::Line* line = text_.line(s, static_cast<int>(std::lround(pixelSize)), bold, outline);
    if (!line) return true;
    // The engine measured and placed the line (RenderListArranger): drawn where the box says.
    const float x = box.x, y = box.y;
    const float w = static_cast<float>(line->fill->width()), h = static_cast<float>(line->fill->height());
    // Texts are drawn pixel for pixel (see prepare for the atlas's sampling). A line that
    // finds no room (when even a fresh atlas is full) is drawn from its own texture.
    auto draw = [&](const std::shared_ptr<Texture>& tex, float left, float bottom, glm::vec4 tint) {
        const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
        TextAtlas::Slot slot;
        if (!atlas_.place(*tex, &slot)) {
            if (!atlasFresh_) return false;
            useTexture(cache.texture(tex));
            quad({left, bottom, tw, th}, tint, 0.0f, GlQuadProgram::Picture, stats);
            return true;
        }
        const float aw = static_cast<float>(atlas_.width()), ah = static_cast<float>(atlas_.height());
        const glm::vec4 uv(slot.x / aw, slot.y / ah, (slot.x + slot.w) / aw, (slot.y + slot.h) / ah);
        useTexture(atlasTexture_);
        quad({left, bottom, tw, th}, tint, 0.0f, GlQuadProgram::Picture, stats, uv);
        return true;
    };
    if (drawn) *drawn = {x, y, w, h};
    if (outline && line->outline) {
        const float o = static_cast<float>(line->outlinePixels);
        if (drawn)
            *drawn = {x - o, y - o, static_cast<float>(line->outline->width()),
                      static_cast<float>(line->outline->height())};
        if (!draw(line->outline, x - o, y - o, outlineColor)) return false;
    }
    return draw(line->fill, x, y, color);
}

void GlUiPass::prepare(const RenderList& list, GlResourceCache& cache, GlDrawStats& stats) {
    verts_.clear();
    batches_.clear();
    textBoxes_.clear();
    if (list.labels.empty() && list.ui.empty()) return;
    if (!atlasTexture_) {
        // Sampled as the pictures are (filtered, with a chain of smaller levels, clamped), so a
        // software driver reuses the pictures' shader build for the texts. Texts are drawn pixel
        // for pixel at whole pixels, so every pixel samples the middle of its texel of the top
        // level: the filter changes nothing, and the smaller levels (left empty) are never seen.
        glGenTextures(1, &atlasTexture_);
        glBindTexture(GL_TEXTURE_2D, atlasTexture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas_.width(), atlas_.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     atlas_.pixels().data());
        const std::vector<std::uint8_t> empty(atlas_.pixels().size() / 4, 0);
        for (int level = 1, w = atlas_.width() / 2, h = atlas_.height() / 2; w > 0 || h > 0;
             ++level, w /= 2, h /= 2)
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, std::max(w, 1), std::max(h, 1), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         empty.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    atlasFresh_ = false;
    if (!gather(list, cache, stats)) {
        // Full: start the atlas afresh with only this frame's texts.
        atlas_.clear();
        atlasFresh_ = true;
        verts_.clear();
        batches_.clear();
        gather(list, cache, stats);
    }
    uploadAtlas();
}

bool GlUiPass::gather(const RenderList& list, GlResourceCache& cache, GlDrawStats& stats) {
    bool fits = true;
    const unsigned white = cache.white();
    texture_ = white;
    textBoxes_.clear();
    for (const WorldLabel& l : list.labels) {
        if (l.screen.z <= 0.0f) continue;
        fits = text(l.text, l.box, l.pixelSize, true, l.color, l.outlineColor, cache, stats) && fits;
    }
    for (const UiItem& item : list.ui) {
        if (const auto* p = std::get_if<UiPanel>(&item)) {
            // A panel samples nothing: it joins the draw of whatever texture is bound.
            quad(p->rect, p->color, p->cornerRadius, GlQuadProgram::Panel, stats);
        } else if (const auto* im = std::get_if<UiImage>(&item)) {
            useTexture(cache.texture(im->texture));
            quad(im->rect, im->tint, 0.0f, GlQuadProgram::Picture, stats);
        } else if (const auto* tx = std::get_if<UiText>(&item)) {
            ScreenRect box{};
            fits = text(tx->text, tx->box, tx->pixelSize, tx->bold, tx->color, tx->outlineColor, cache, stats, &box) &&
                   fits;
            if (!tx->text.empty()) textBoxes_.push_back({tx->text, box});
        }
    }
    useTexture(0);  // closes the last run
    return fits;
}

void GlUiPass::uploadAtlas() {
    int first = 0, last = 0;
    if (!atlas_.takeDirtyRows(&first, &last)) return;
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const std::size_t offset = static_cast<std::size_t>(first) * atlas_.width() * 4;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, atlas_.width(), last - first, GL_RGBA, GL_UNSIGNED_BYTE,
                    atlas_.pixels().data() + offset);
}

void GlUiPass::draw(glm::ivec2 viewport, GlDrawStats& stats) {
    if (batches_.empty()) return;
    program_->begin(GlQuadProgram::screen(viewport));
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts_.size() * sizeof(Vertex)), verts_.data(),
                 GL_STREAM_DRAW);
    glDisable(GL_POLYGON_OFFSET_FILL);
    for (const Batch& b : batches_) {
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
        ++stats.drawCalls;
    }
    GlQuadProgram::end();
}

}  // namespace sp
