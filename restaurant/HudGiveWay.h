#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderList.h"
#include "engine/ui/UiElement.h"

namespace sp {

class World;

/// Keeps HUD lines off what the player has to see. Every frame it gathers the screen boxes of
/// the customers with their order bubbles, of the active tables, the food counters and the pads'
/// prices, and
/// puts each of its lines at the first of its places that none of those boxes (nor a line placed
/// before it) meets. With no place free the line is hidden and its stand-in (a small bar, when
/// given) shown in its stead. The next goal's marker at the screen's edge slides along that
/// edge to the nearest spot that covers none of those boxes nor a line (hidden for the frame when
/// the whole edge is taken).
class HudGiveWay : public Component {
  public:
    struct Place {
        glm::vec2 anchor{0.5f};
        glm::vec2 offset{0.f};
    };
    struct Line {
        Ref<UiElement> element;
        std::vector<Place> places;   ///< in order of preference
        Ref<SceneObject> standIn;    ///< shown while no place is free (may be empty)
        bool alwaysShown = false;    ///< a button: with no place free it takes its first place
        bool reserves = true;        ///< the lines after it keep off the place it took
        /// Elements laid out from the same anchor as the line (shown or not) that keep their
        /// offsets from it wherever it goes; code may go on moving them meanwhile.
        std::vector<Ref<UiElement>> followers;
        /// The element's laid-out children and their offsets from it, found on the first frame:
        /// they move with it.
        std::vector<std::pair<Ref<UiElement>, glm::vec2>> children;
        bool childrenFound = false;
    };
    std::vector<Line> lines;
    /// HUD elements that stay where they are: a pad's price under one of them (or under a line,
    /// or under the joystick's ring while it is shown) is lowered until it is clear.
    std::vector<Ref<UiElement>> fixed;

    /// Screen boxes (pixels, origin bottom-left) of what must stay in view in the world as the
    /// camera shows it now: customers and their bubbles, active tables, the food counters' tops,
    /// the pads' prices.
    static std::vector<ScreenRect> keepClear(const World& world, const Camera& camera);
    /// Where on the screen the marker at `at` (its centre, pixels) of size `size` (pixels) may
    /// go: `at` itself when it meets none of `blocked`, else the nearest free spot along the
    /// screen edge nearest to it, within `screen`. False when the edge has none.
    static bool clearSpotOnEdge(glm::vec2 at, glm::vec2 size, glm::vec2 screen, const std::vector<ScreenRect>& blocked,
                                glm::vec2& spot);
    /// The index of the place each line took in the last frame (-1: hidden).
    const std::vector<int>& chosen() const { return chosen_; }

    void visitRefs(RefVisitor& v) override {
        for (Line& l : lines) {
            v(l.element);
            v(l.standIn);
            v(l.followers);
            for (auto& c : l.children) v(c.first);
        }
        for (Ref<UiElement>& f : fixed) v(f);
        for (Lowered& l : lowered_) v(l.label);
    }

  protected:
    void onLateUpdate() override;

  private:
    struct Lowered {
        Ref<SceneObject> label;
        glm::vec3 home{0.f};  ///< its own local position
    };
    /// Lowers the pads' prices that lie under the HUD or the joystick (and puts the others back).
    void lowerCoveredPrices(const Camera& camera, float scale, const std::vector<ScreenRect>& lines);
    /// Moves the goal's edge marker off what must stay in view and off the HUD's lines.
    void keepGoalMarkerClear(const Camera& camera, float scale, const std::vector<ScreenRect>& lines);
    std::vector<Lowered> lowered_;  ///< every price label seen, with its own place
    std::vector<int> chosen_;
    std::vector<ScreenRect> boxes_;  // kept from frame to frame
};

}  // namespace sp
