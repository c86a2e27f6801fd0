#pragma once
#include <functional>
#include <vector>

#include "engine/render/RenderList.h"

namespace sp {

class World;

/// Builds the frame's RenderList from the world after its step: the main camera, the light,
/// every active MeshRenderer, SpriteRenderer and ShadowBlob. Other modules (the UI, particle
/// effects) add their parts through contributors, called in the order added.
class RenderExtractor {
public:
    using Contributor = std::function<void(World&, RenderList&)>;

    /// Fills `out` (its item lists are cleared first). `viewport` is the screen size in pixels;
    /// the main camera is told it too.
    void extract(World& world, glm::ivec2 viewport, RenderList& out) const;
    int addContributor(Contributor fn);
    void removeContributor(int id);

private:
    std::vector<std::pair<int, Contributor>> contributors_;
    int nextId_ = 1;
};

}  // namespace sp
