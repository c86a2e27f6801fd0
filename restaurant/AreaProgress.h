#pragma once
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiTextElement.h"

namespace sp {

class BuyPoint;

/// Shows on the HUD how much of the room the player stands in is bought ("Garden Room 1/2
/// bought"). Each room is a rectangle of the floor with the buy points that belong to it; a buy
/// point that is gone (its purchase removed it) or completed counts as bought.
class AreaProgress : public Component {
public:
    struct Area {
        std::string name;
        glm::vec2 min{0.f};  ///< floor rectangle, world x and z
        glm::vec2 max{0.f};
        std::vector<Ref<BuyPoint>> buyPoints;
    };
    std::vector<Area> areas;
    Ref<SceneObject> player;
    Ref<UiTextElement> label;
    /// A small bar that shows the same share (optional): its width is `barWidth` times the share
    /// bought, the rest of its track stays empty.
    Ref<UiElement> bar;
    float barWidth = 0.f;

    /// The room whose rectangle holds `at`, or -1.
    int areaAt(const glm::vec3& at) const;
    /// Bought and total buy points of a room.
    std::pair<int, int> progress(int area) const;
    /// The label's text for a room: its name and "N/M bought", or "All bought" once it is.
    std::string textFor(int area) const;

    void visitRefs(RefVisitor& v) override {
        v(player);
        v(label);
        v(bar);
        for (Area& a : areas)
            for (Ref<BuyPoint>& bp : a.buyPoints) v(bp);
    }

protected:
    void onUpdate() override;

private:
    // The label's text as last made and what it was made from: made again only when the room,
    // its counts or its name changed.
    std::string labelText_;
    std::string labelName_;
    int labelArea_ = -2;
    std::pair<int, int> labelProgress_{0, 0};
};

}  // namespace sp
