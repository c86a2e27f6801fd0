/*
 * Turns each area buy point into scene objects: it reads the positions of the tables under the
 * room to unlock, lays thin strips around them, averages them for the sign's place, and hands the
 * results to a LockedRoomPreview.
 */
#include "scene/LockedRoomParts.h"

#include <string>

#include "engine/ui/WorldText.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/LockedRoomPreview.h"
#include "restaurant/Table.h"
#include "scene/SceneBuilder.h"

namespace sp {

void buildLockedRoomPreviews(SceneBuilder& b, SceneObject& root, const std::vector<BuyPoint*>& buyPoints) {
    const Material line = SceneBuilder::color("GhostLine", {0.97f, 0.97f, 0.92f});
    for (BuyPoint* bp : buyPoints) {
        // The scene's list holds an empty entry for number 9, so null pointers are expected here.
        if (!bp || !bp->areaBuyPoint) continue;
        SceneObject* room = bp->objectToUnlock.get();
        if (!room) continue;
        SceneObject& holder = b.node("LockedRoom " + bp->title, &root);
        SceneObject& ghosts = b.node("Ghosts", &holder);
        glm::vec3 middle(0.f);
        int tables = 0;
        // The room is already inactive when the scene calls this, and tables still to be bought
        // count too.
        for (Table* t : room->getComponentsInChildren<Table>(true)) {
            const glm::vec3 at = t->object().position();
            middle += at;
            ++tables;
            // The table's and its chair's footprint, drawn as a thin frame on the floor.
            const float x0 = at.x - 0.95f, x1 = at.x + 0.95f, z0 = at.z - 0.7f, z1 = at.z + 1.5f;
            // Half the strip's 0.03 height, so its underside rests on the floor at y 0.
            const float w = 0.09f, y = 0.015f;
            b.cube("GhostEdge", &ghosts, line, {0.5f * (x0 + x1), y, z0}, {x1 - x0, 0.03f, w});
            b.cube("GhostEdge", &ghosts, line, {0.5f * (x0 + x1), y, z1}, {x1 - x0, 0.03f, w});
            b.cube("GhostEdge", &ghosts, line, {x0, y, 0.5f * (z0 + z1)}, {w, 0.03f, z1 - z0});
            b.cube("GhostEdge", &ghosts, line, {x1, y, 0.5f * (z0 + z1)}, {w, 0.03f, z1 - z0});
            b.cube("GhostEdge", &ghosts, line, {0.5f * (x0 + x1), y, at.z + 0.6f}, {x1 - x0, 0.03f, w});  // table | chair
        }
        // The Lounge's four tables average to x 24.75, z 0.75; without tables the middle stays at
        // the origin.
        if (tables > 0) middle /= static_cast<float>(tables);
        // Being a child of the ghosts, the sign is switched on and off with the outlines.
        auto& sign = b.node("LockedSign", &ghosts, middle + glm::vec3(0.f, 1.2f, 0.f)).addComponent<WorldText>();
        sign.height = 0.6f;
        sign.color = {1.f, 0.9f, 0.55f, 1.f};
        auto& preview = holder.addComponent<LockedRoomPreview>();
        preview.buyPoint = Ref<BuyPoint>(*bp);
        preview.room = room->ref();
        preview.ghosts = ghosts.ref();
        preview.sign = Ref<WorldText>(sign);
        preview.middle = middle;
    }
}

}  // namespace sp
