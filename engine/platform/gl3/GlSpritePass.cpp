#include <epoxy/gl.h>
// epoxy before any other GL header.
#include "engine/platform/gl3/GlSpritePass.h"

#include <cstddef>

#include "engine/platform/gl3/GlResourceCache.h"

namespace sp {

GlSpritePass::~GlSpritePass() {
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void GlSpritePass::init(const GlQuadProgram& program) {
    program_ = &program;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vao_);
    GlQuadProgram::describeVertices(buffer_);
    glBindVertexArray(0);
}

void GlSpritePass::draw(const RenderList& list, GlResourceCache& cache, GlDrawStats& stats) {
    if (list.shadows.empty() && list.particles.empty() && list.billboards.empty()) return;
    const glm::vec3 right = list.camera.right(), up = list.camera.up();
    // Every sprite of the frame goes into one vertex upload; the batches then draw ranges of it.
    // (Re-filling the buffer between draws would make a software driver finish the queued draws
    // first, once per batch.)
    enum class Stage { Shadow, Particle, Board };
    struct Batch {
        GLint first;
        GLsizei count;
        unsigned texture;
        Stage stage;
    };
    std::vector<Vertex>& verts = verts_;
    verts.clear();
    std::vector<Batch> batches;
    auto quad = [&](glm::vec3 c, glm::vec3 ax, glm::vec3 ay, glm::vec4 color, GlQuadProgram::Shape shape) {
        // Dots and shadows are circles of radius 1 in the quad's -1..1 square.
        const bool round = shape != GlQuadProgram::Picture;
        const glm::vec2 param(round ? 1.0f : 0.0f, static_cast<float>(shape));
        const auto v = [&](glm::vec3 p, glm::vec2 uv) {
            return Vertex{p, uv, color, round ? uv * 2.0f - 1.0f : glm::vec2(0.0f), glm::vec2(1.0f), param};
        };
        const Vertex v0 = v(c - ax - ay, {0, 0}), v1 = v(c + ax - ay, {1, 0}), v2 = v(c + ax + ay, {1, 1}),
                     v3 = v(c - ax + ay, {0, 1});
        verts.insert(verts.end(), {v0, v1, v2, v0, v2, v3});
    };
    auto close = [&](unsigned texture, Stage stage) {
        const GLint first = batches.empty() ? 0 : batches.back().first + batches.back().count;
        const auto count = static_cast<GLsizei>(verts.size()) - first;
        if (count > 0) batches.push_back(Batch{first, count, texture, stage});
    };
    const unsigned white = cache.white();

    for (const BlobShadow& s : list.shadows) {
        quad(s.position + glm::vec3(0, 0.01f, 0), glm::vec3(s.radius, 0, 0), glm::vec3(0, 0, -s.radius),
             glm::vec4(0.22f, 0.14f, 0.2f, s.opacity), GlQuadProgram::Shadow);
    }
    close(white, Stage::Shadow);

    for (const ParticleSprite& p : list.particles) quad(p.position, right * p.halfSize, up * p.halfSize, p.color, GlQuadProgram::Dot);
    close(white, Stage::Particle);

    // Neighbouring billboards with the same picture share a draw.
    unsigned boardTexture = 0;
    for (const Billboard& b : list.billboards) {
        const unsigned tex = cache.texture(b.texture);
        if (tex != boardTexture) {
            close(boardTexture, Stage::Board);
            boardTexture = tex;
        }
        quad(b.position, right * (b.size.x * 0.5f), up * (b.size.y * 0.5f), b.color, GlQuadProgram::Picture);
    }
    close(boardTexture, Stage::Board);
    if (batches.empty()) return;

    program_->begin(list.camera.viewProjection());
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)), verts.data(), GL_STREAM_DRAW);
    // Billboards, far to near, are the last of the scene's quads, so they need not write depth.
    for (const Batch& b : batches) {
        // Shadows lie just above the floor and never hide each other.
        if (b.stage == Stage::Shadow) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(-2.0f, -2.0f);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
        ++stats.drawCalls;
        stats.sprites += static_cast<int>(b.count / 6);
    }
    GlQuadProgram::end();
}

}  // namespace sp
