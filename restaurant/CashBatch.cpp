/*
 * Throws up to four bills outward and, as each jump completes, turns the bill's collider on and
 * may hand it to the stack of the pile's spot. The spin is a separate endless tween, so it goes on
 * after the landing until stopSpin ends it. Without a TweenSystem the bills are placed and landed
 * at once, with no spin.
 */
#include "restaurant/CashBatch.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/tween/TweenSystem.h"
#include "restaurant/CashStack.h"

namespace sp {

namespace {
void makeCollectable(SceneObject& bill) {
    if (auto* box = bill.getComponent<BoxCollider>()) box->setEnabled(true);
}
}  // namespace

void CashBatch::landed(SceneObject& bill, const glm::vec3& spin) {
    makeCollectable(bill);
    // A bill moved to another parent during its jump no longer belongs to this pile and is not
    // stacked.
    if (stackAfter >= 0.f && bill.parent() == &object())
        CashStack::of(world(), object().position(), *this).add(bill, spin);
}

void CashBatch::onStart() {
    // Outward directions (x, z) and spin targets of the four bills.
    static const glm::vec2 outward[4] = {{-1.f, 1.f}, {1.f, 1.f}, {-1.f, -1.f}, {1.f, -1.f}};
    static const glm::vec3 spin[4] = {
        {360.f, 360.f, 0.f}, {0.f, 360.f, 360.f}, {360.f, 0.f, 360.f}, {360.f, 360.f, 360.f}};
    for (int32_t i = 0; i < 4 && i < static_cast<int32_t>(money.size()); ++i) {
        const SceneObject* bill = money[static_cast<size_t>(i)].get();
        if (!bill) continue;
        const glm::vec3 p = bill->localPosition();
        // With val 2, bill 0 at local x 0.5, z 0.5 lands at x -1.5, z 2.5.
        JumpAndRotate(i, {p.x + outward[i].x * val, kLandingHeight, p.z + outward[i].y * val}, spin[i]);
    }
}

void CashBatch::JumpAndRotate(int32_t index, glm::vec3 vec, glm::vec3 rotVec) {
    if (index < 0 || index >= static_cast<int32_t>(money.size()) || !money[static_cast<size_t>(index)]) {
        Log::error("CashBatch: no bill at index " + std::to_string(index));
        return;
    }
    SceneObject& bill = *money[static_cast<size_t>(index)];
    auto* tweens = world().system<TweenSystem>();
    if (!tweens) {  // no tweening in this world: the bill lands at once
        bill.setLocalPosition(vec);
        landed(bill, rotVec);
        return;
    }
    Ref<SceneObject> billRef(bill);
    // The jump can outlive the pile or the bill, so both are held as Refs and looked up when it
    // ends; a bill whose pile is gone still becomes collectable.
    Ref<CashBatch> self(this);
    tweens->jump(bill, vec, jumpPower, 1, duration, TweenSpace::Local).onComplete([billRef, self, rotVec] {
        SceneObject* b = billRef.get();
        if (!b) return;
        if (CashBatch* pile = self.get())
            pile->landed(*b, rotVec);
        else
            makeCollectable(*b);
    });
    startSpin(world(), bill, rotVec, durationRot * 0.5f);
}

SceneObject& CashBatch::spinTargetOf(SceneObject& bill) {
    SceneObject* note = bill.child(0);
    return note ? *note : bill;
}

void CashBatch::startSpin(World& world, SceneObject& bill, const glm::vec3& spin, float seconds) {
    SceneObject& target = spinTargetOf(bill);
    // A bill without a child is spun even when nothing is drawn, because its collider turns with
    // it.
    if (&target != &bill && !world.visualsWanted()) return;  // only the eye would see it
    if (auto* tweens = world.system<TweenSystem>())
        tweens->rotate(target, spin, seconds, TweenSpace::World).ease(Ease::Linear).loops(-1);
}

void CashBatch::stopSpin(World& world, SceneObject& bill) {
    SceneObject& target = spinTargetOf(bill);
    // The tween is killed before the reset, or it would go on turning the target away from
    // upright.
    if (auto* tweens = world.system<TweenSystem>()) tweens->killTarget(target);
    target.setLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
}

void CashBatch::onUpdate() {
    if (object().childCount() == 0) world().destroy(object());
}

}  // namespace sp
