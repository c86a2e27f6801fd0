#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/platform/gl3/GlDrawStats.h"
#include "engine/platform/gl3/GlQuadProgram.h"
#include "engine/render/RenderList.h"

namespace sp {

class GlResourceCache;

/// Draws a RenderList's camera-facing quads after its meshes: blob shadows on the floor, the
/// simulated particles as round dots, then the billboards in the list's (far to near) order,
/// all blended over the scene without writing depth (GlQuadProgram's draw state).
class GlSpritePass {
public:
    GlSpritePass() = default;
    ~GlSpritePass();
    GlSpritePass(const GlSpritePass&) = delete;
    GlSpritePass& operator=(const GlSpritePass&) = delete;

    /// Draws with `program` (GlRenderer's, which outlives the pass).
    void init(const GlQuadProgram& program);
    void draw(const RenderList& list, GlResourceCache& cache, GlDrawStats& stats);

private:
    using Vertex = GlQuadProgram::Vertex;

    const GlQuadProgram* program_ = nullptr;
    unsigned vao_ = 0, buffer_ = 0;
    std::vector<Vertex> verts_;
};

}  // namespace sp
