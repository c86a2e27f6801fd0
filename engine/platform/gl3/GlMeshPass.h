#pragma once
#include <string>
#include <vector>

#include "engine/platform/gl3/GlDrawStats.h"
#include "engine/render/RenderList.h"

namespace sp {

class GlProgramCache;

class GlResourceCache;

/// Draws a RenderList's meshes, lit by its light: one instanced draw for each run of neighbours
/// that share mesh and texture (the list comes in draw order), transparent ones blended.
class GlMeshPass {
public:
    GlMeshPass() = default;
    ~GlMeshPass();
    GlMeshPass(const GlMeshPass&) = delete;
    GlMeshPass& operator=(const GlMeshPass&) = delete;

    /// Compiles the program; false (and `error`) when the driver refuses it.
    bool init(GlProgramCache& programs, std::string* error);
    void draw(const RenderList& list, GlResourceCache& cache, GlDrawStats& stats);

private:
    unsigned program_ = 0;
    int viewProj_ = -1, lightDir_ = -1, lightColor_ = -1, ambient_ = -1, cameraPos_ = -1, tex_ = -1, textured_ = -1;
    unsigned instanceBuffer_ = 0;
    std::vector<float> instanceData_;
};

}  // namespace sp
