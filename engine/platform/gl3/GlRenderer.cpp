/*
 * Turns one RenderList into a frame by handing it to the mesh, sprite and UI passes in a fixed
 * order, with one resource cache supplying their GPU copies and one stats record passed through
 * them. init has to succeed before draw or warmUp. Screenshots read back what those passes left in
 * the back buffer.
 */
#include <epoxy/gl.h>
// epoxy before any other GL header.
#include "engine/platform/gl3/GlRenderer.h"

#include "engine/platform/gl3/GlStateWarmer.h"
#include "engine/render/PngWriter.h"

namespace sp {

GlRenderer::GlRenderer() = default;
GlRenderer::~GlRenderer() = default;

// Replaces the whole program cache, so its counts start again from zero; init is what asks it for
// programs, hence the call before init.
void GlRenderer::setProgramCacheFolder(std::string folder) { programs_ = GlProgramCache(std::move(folder)); }

bool GlRenderer::init(std::string* error) {
    gles_ = !epoxy_is_desktop_gl();
    // In the order the first frame draws with them.
    if (!meshes_.init(programs_, error) || !quads_.init(programs_, error)) return false;
    sprites_.init(quads_);
    ui_.init(quads_);
    cache_.init();
    return true;
}

void GlRenderer::clearOnly(const glm::vec4& color, glm::ivec2 viewport) {
    glViewport(0, 0, viewport.x, viewport.y);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlRenderer::finish() { glFinish(); }

void GlRenderer::draw(const RenderList& list, glm::ivec2 viewport) {
    stats_ = Stats{};
    ui_.prepare(list, cache_, stats_);
    clearOnly(list.clearColor, viewport);
    meshes_.draw(list, cache_, stats_);
    sprites_.draw(list, cache_, stats_);
    ui_.draw(viewport, stats_);
    ui_.endFrame();
    // Sweeping walks every cached copy, so it runs only on frames 300, 600 and so on, after the
    // frame's drawing is done.
    if (++frame_ % 300 == 0) cache_.sweep();
}

void GlRenderer::warmUp(glm::ivec2 viewport) {
    const GlStateWarmer warmer;
    const RenderList list = warmer.frame(viewport);
    // A local record, so stats() keeps describing the last real frame; frame_ is not advanced
    // either.
    Stats stats;
    ui_.prepare(list, cache_, stats);
    clearOnly(list.clearColor, viewport);
    meshes_.draw(list, cache_, stats);
    sprites_.draw(list, cache_, stats);
    ui_.draw(viewport, stats);
}

std::vector<std::uint8_t> GlRenderer::readPixels(glm::ivec2 size) const {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size.x) * size.y * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // glReadPixels delivers the bottom row first, while callers expect the top row first.
    PngWriter::flipRows(px, size.x, size.y);
    // The window is opaque: drop whatever alpha the blending left behind.
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    return px;
}

bool GlRenderer::saveScreenshot(const std::string& path, glm::ivec2 size, std::string* error) const {
    return PngWriter::write(path, size.x, size.y, readPixels(size), error);
}

}  // namespace sp
