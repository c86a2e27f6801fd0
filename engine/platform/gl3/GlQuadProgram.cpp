/*
 * Sets up the shader program, vertex layout and draw state for blended quads. init has to succeed
 * before begin, which binds the program and its state; the caller then draws from a vertex array
 * prepared with describeVertices and finishes with end. World and screen quads differ only in the
 * matrix given to begin.
 */
#include <epoxy/gl.h>
// epoxy before any other GL header.
#include "engine/platform/gl3/GlQuadProgram.h"

#include <cstddef>
#include <utility>

#include <glm/gtc/type_ptr.hpp>

#include "engine/platform/gl3/GlShaders.h"

namespace sp {

GlQuadProgram::~GlQuadProgram() {
    if (program_) glDeleteProgram(program_);
}

bool GlQuadProgram::init(GlProgramCache& programs, std::string* error) {
    program_ = GlShaders::quadProgram(programs, error);
    if (!program_) return false;
    viewProj_ = GlShaders::uniform(program_, "uViewProj");
    tex_ = GlShaders::uniform(program_, "uTex");
    return true;
}

void GlQuadProgram::describeVertices(unsigned buffer) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLsizei stride = sizeof(Vertex);
    const std::pair<int, std::size_t> attrs[] = {{3, offsetof(Vertex, pos)},   {2, offsetof(Vertex, uv)},
                                                 {4, offsetof(Vertex, color)}, {2, offsetof(Vertex, local)},
                                                 {2, offsetof(Vertex, half)},  {2, offsetof(Vertex, param)}};
    // i is also the attribute's location in the quad vertex shader (0 aPos to 5 aParam), so attrs
    // must keep that order.
    for (GLuint i = 0; i < 6; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, attrs[i].first, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(attrs[i].second));
    }
}

void GlQuadProgram::begin(const glm::mat4& viewProj) const {
    glUseProgram(program_);
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1i(tex_, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
}

void GlQuadProgram::end() {
    glDisable(GL_POLYGON_OFFSET_FILL);
    // glClear obeys the depth mask: with writes left off, the next frame's depth clear would do
    // nothing.
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

// At 800 x 600, pixel (400, 600) lands on (400 * 2 / 800 - 1, 600 * 2 / 600 - 1) = (0, 1), so y
// grows upwards from the bottom edge.
glm::mat4 GlQuadProgram::screen(glm::ivec2 viewport) {
    // x and y from pixels to -1..1; every z to -1, the near plane (depth 0).
    glm::mat4 m(0.0f);
    m[0][0] = 2.0f / static_cast<float>(viewport.x);
    m[1][1] = 2.0f / static_cast<float>(viewport.y);
    m[3] = glm::vec4(-1.0f, -1.0f, -1.0f, 1.0f);
    return m;
}

}  // namespace sp
