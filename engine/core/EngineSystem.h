#pragma once

namespace sp {

class World;

/// An engine service that takes part in the frame (physics, tweens, navigation, input, the
/// store's commit). The world calls the hooks in this order each frame:
///   beginFrame -> [started] -> (fixedStep, deliverEvents) (0..n times) -> [every-frame, delayed
///   calls, routines]
///   -> afterUpdate -> [after-frame] -> [end-of-frame destruction] -> endFrame
/// (World.h has the whole frame order).
/// Systems run in the order in which they were added.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void beginFrame(World&) {}
    /// Advances the simulation by one fixed step; runs no game code.
    virtual void fixedStep(World&, float /*dt*/) {}
    /// Hands out what the fixed step just found (the physics' trigger moments), after every
    /// system's fixedStep of that step.
    virtual void deliverEvents(World&) {}
    virtual void afterUpdate(World&) {}
    virtual void endFrame(World&) {}
    /// The active scene is about to be torn down for a reload (after its objects are destroyed).
    virtual void sceneUnloaded(World&) {}
};

}  // namespace sp
