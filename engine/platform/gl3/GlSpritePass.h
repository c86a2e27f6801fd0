#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/platform/gl3/GlDrawStats.h"
#include "engine/render/RenderList.h"

namespace sp {

class GlProgramCache;

class GlResourceCache;

/// Draws a RenderList's camera-facing quads after its meshes: blob shadows on the floor, the
/// simulated particles as round dots, then the billboards in the list's (far to near) order.
class GlSpritePass {
public:
    GlSpritePass() = default;
    ~GlSpritePass();
    GlSpritePass(const GlSpritePass&) = delete;
    GlSpritePass& operator=(const GlSpritePass&) = delete;

    /// Compiles the program; false (and `error`) when the driver refuses it.
    bool init(GlProgramCache& programs, std::string* error);
    void draw(const RenderList& list, GlResourceCache& cache, GlDrawStats& stats);

private:
    struct Vertex {
        glm::vec3 pos;
        glm::vec2 uv;
        glm::vec4 color;
        float shape;  ///< 0 picture, 1 particle dot, 2 soft shadow
    };

    unsigned program_ = 0;
    int viewProj_ = -1, tex_ = -1;
    unsigned vao_ = 0, buffer_ = 0;
    std::vector<Vertex> verts_;
};

}  // namespace sp
