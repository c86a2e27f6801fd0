#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/RenderList.h"
#include "engine/render/RenderListArranger.h"

namespace sp {

class World;

/// Builds the frame's draw data (a RenderList) from the world after its step, in one place: the
/// main camera and the light; every active MeshRenderer, SpriteRenderer and ShadowBlob; world
/// texts and pictures; running particle effects, simulated; every canvas and the notice
/// (UiExtractor). Other modules (the ads' views) add their parts through contributors, called in
/// the order added, after the rest. Last the list is arranged into draw order.
class RenderExtractor {
public:
    using Contributor = std::function<void(World&, RenderList&)>;

    /// Fills `out` (its item lists are cleared first). `viewport` is the screen size in pixels;
    /// the main camera is told it too.
    void extract(World& world, glm::ivec2 viewport, RenderList& out);
    int addContributor(Contributor fn);
    /// Asked once a frame for the text shown at the bottom left (the game's notice while its
    /// save takes no writes); an empty text, or no source (the default), shows nothing.
    using NoticeSource = std::function<std::string()>;
    void setNoticeSource(NoticeSource source) { noticeSource_ = std::move(source); }
    void removeContributor(int id);

private:
    std::vector<std::pair<int, Contributor>> contributors_;
    int nextId_ = 1;
    NoticeSource noticeSource_;
    RenderListArranger arranger_;
};

}  // namespace sp
