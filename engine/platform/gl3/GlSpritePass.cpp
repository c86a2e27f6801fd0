#include <epoxy/gl.h>
// epoxy before any other GL header.
#include "engine/platform/gl3/GlSpritePass.h"

#include <cstddef>

#include <glm/gtc/type_ptr.hpp>

#include "engine/platform/gl3/GlResourceCache.h"
#include "engine/platform/gl3/GlShaders.h"

namespace sp {

GlSpritePass::~GlSpritePass() {
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

bool GlSpritePass::init(GlProgramCache& programs, std::string* error) {
    program_ = GlShaders::spriteProgram(programs, error);
    if (!program_) return false;
    viewProj_ = GlShaders::uniform(program_, "uViewProj");
    tex_ = GlShaders::uniform(program_, "uTex");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    const GLsizei ss = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(offsetof(Vertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(offsetof(Vertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, ss, reinterpret_cast<void*>(offsetof(Vertex, shape)));
    glBindVertexArray(0);
    return true;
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
    auto quad = [&](glm::vec3 c, glm::vec3 ax, glm::vec3 ay, glm::vec4 color, float shape) {
        const Vertex v0{c - ax - ay, {0, 0}, color, shape}, v1{c + ax - ay, {1, 0}, color, shape},
            v2{c + ax + ay, {1, 1}, color, shape}, v3{c - ax + ay, {0, 1}, color, shape};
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
             glm::vec4(0.22f, 0.14f, 0.2f, s.opacity), 2.0f);
    }
    close(white, Stage::Shadow);

    for (const ParticleSprite& p : list.particles) quad(p.position, right * p.halfSize, up * p.halfSize, p.color, 1.0f);
    close(white, Stage::Particle);

    // Neighbouring billboards with the same picture share a draw.
    unsigned boardTexture = 0;
    for (const Billboard& b : list.billboards) {
        const unsigned tex = cache.texture(b.texture);
        if (tex != boardTexture) {
            close(boardTexture, Stage::Board);
            boardTexture = tex;
        }
        quad(b.position, right * (b.size.x * 0.5f), up * (b.size.y * 0.5f), b.color, 0.0f);
    }
    close(boardTexture, Stage::Board);
    if (batches.empty()) return;

    glUseProgram(program_);
    const glm::mat4 vp = list.camera.viewProjection();
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform1i(tex_, 0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)), verts.data(), GL_STREAM_DRAW);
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
        glDepthMask(b.stage == Stage::Board ? GL_TRUE : GL_FALSE);
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
        ++stats.drawCalls;
        stats.sprites += static_cast<int>(b.count / 6);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

}  // namespace sp
