/*
 * Packs the instances of a render list into one buffer, in list order, and then walks the list in
 * runs that can share a draw call. Each run points the instance attributes at its own part of that
 * buffer, so the upload happens once per call however many runs follow. init must have succeeded,
 * and its GL context must be current, before draw is called. Per-frame uniforms and render state
 * are set once ahead of the runs, while texture, vertex array and attribute pointers change with
 * each run.
 */
#include <epoxy/gl.h>
// epoxy before any other GL header.
#include "engine/platform/gl3/GlMeshPass.h"

#include <glm/gtc/type_ptr.hpp>

#include "engine/platform/gl3/GlResourceCache.h"
#include "engine/platform/gl3/GlShaders.h"
#include "engine/render/RenderListArranger.h"

namespace sp {
namespace {

// Per instance: world matrix, normal matrix, colour, emissive.
constexpr int kInstanceFloats = 16 + 9 + 4 + 1;

}  // namespace

// Names still 0 were never created, as after a failed init. The GL context must still be current
// here.
GlMeshPass::~GlMeshPass() {
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
    if (program_) glDeleteProgram(program_);
}

bool GlMeshPass::init(GlProgramCache& programs, std::string* error) {
    program_ = GlShaders::meshProgram(programs, error);
    if (!program_) return false;
    viewProj_ = GlShaders::uniform(program_, "uViewProj");
    lightDir_ = GlShaders::uniform(program_, "uLightDir");
    lightColor_ = GlShaders::uniform(program_, "uLightColor");
    ambient_ = GlShaders::uniform(program_, "uAmbient");
    cameraPos_ = GlShaders::uniform(program_, "uCameraPos");
    tex_ = GlShaders::uniform(program_, "uTex");
    textured_ = GlShaders::uniform(program_, "uTextured");
    glGenBuffers(1, &instanceBuffer_);
    return true;
}

void GlMeshPass::draw(const RenderList& list, GlResourceCache& cache, GlDrawStats& stats) {
    if (list.meshes.empty()) return;
    instanceData_.clear();
    instanceData_.reserve(list.meshes.size() * kInstanceFloats);
    for (const MeshInstance& m : list.meshes) {
        const float* w = glm::value_ptr(m.world);
        instanceData_.insert(instanceData_.end(), w, w + 16);
        // The inverse transpose keeps normals perpendicular to their surface under uneven scale: a
        // scale of (2, 1, 1) multiplies normals by (0.5, 1, 1).
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m.world)));
        const float* n = glm::value_ptr(nm);
        instanceData_.insert(instanceData_.end(), n, n + 9);
        const glm::vec4 c = m.material.color;
        // The order of these appends fixes the offsets used below: matrix at float 0, normal
        // matrix at 16, colour at 25, emissive at 29.
        instanceData_.insert(instanceData_.end(), {c.r, c.g, c.b, c.a, m.material.emissive});
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)), instanceData_.data(),
                 GL_STREAM_DRAW);

    glUseProgram(program_);
    const glm::mat4 vp = list.camera.viewProjection();
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, glm::value_ptr(vp));
    const glm::vec3 dir = glm::normalize(list.light.direction);
    glUniform3fv(lightDir_, 1, glm::value_ptr(dir));
    const glm::vec3 lc = list.light.color * list.light.intensity;
    glUniform3fv(lightColor_, 1, glm::value_ptr(lc));
    glUniform3fv(ambient_, 1, glm::value_ptr(list.light.ambient));
    const glm::vec3 cp = list.camera.position();
    glUniform3fv(cameraPos_, 1, glm::value_ptr(cp));
    glUniform1i(tex_, 0);
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The view matrix mirrors (see Camera::viewMatrix): outward faces arrive clockwise.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);

    const std::size_t n = list.meshes.size();
    std::size_t start = 0;
    while (start < n) {
        const MeshInstance& first = list.meshes[start];
        std::size_t end = start + 1;
        while (end < n && RenderListArranger::sharesDraw(list.meshes[end], first)) ++end;
        // A run without triangles is skipped, but its instances stay in the buffer, so list index
        // and buffer position still agree.
        if (first.mesh && first.mesh->triangleCount() > 0) {
            // Blending stays on for the rest of the call once a transparent run is met, so opaque
            // runs have to come earlier in the list.
            if (first.transparent()) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
            GlResourceCache::GpuMesh* g = cache.mesh(first.mesh);
            const auto& picture = first.material.texture;
            glBindTexture(GL_TEXTURE_2D, picture ? cache.texture(picture) : cache.repeatingWhite());
            glUniform1i(textured_, first.material.texture ? 1 : 0);
            glBindVertexArray(g->vao);
            // glVertexAttribPointer records whichever buffer is bound at that moment, so the
            // instance buffer is bound again after the cache calls.
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
            const GLsizei stride = kInstanceFloats * sizeof(float);
            // Byte offset of the run's first instance. With 30 floats, or 120 bytes, per instance,
            // a run starting at index 2 begins at byte 240 and its first colour lies at 240 + 100
            // = 340.
            const std::size_t base = start * kInstanceFloats * sizeof(float);
            auto ptr = [&](int floats) { return reinterpret_cast<void*>(base + floats * sizeof(float)); };
            for (int k = 0; k < 4; ++k) glVertexAttribPointer(3 + k, 4, GL_FLOAT, GL_FALSE, stride, ptr(k * 4));
            for (int k = 0; k < 3; ++k) glVertexAttribPointer(7 + k, 3, GL_FLOAT, GL_FALSE, stride, ptr(16 + k * 3));
            glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, ptr(25));
            glVertexAttribPointer(11, 1, GL_FLOAT, GL_FALSE, stride, ptr(29));
            if (g->indexCount > 0) {
                glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr,
                                        static_cast<GLsizei>(end - start));
                ++stats.drawCalls;
                stats.meshInstances += static_cast<int>(end - start);
            }
        }
        start = end;
    }
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
}

}  // namespace sp
