#pragma once
#include <vector>

namespace sp {

class SceneObject;

/// Hears which of the objects it watches had their world transform changed: their own local
/// position, rotation or scale, an ancestor's, or their parent. Each changed object is listed
/// once, however often it changed, until the watcher takes the list; an object that stops being
/// watched leaves the list at once (so the list never names a destroyed object).
///
/// An object is watched by one watch at a time. The kept world transform is part of the bargain:
/// an object's change is heard when its kept transform goes out of date, so a watcher that takes
/// the list must bring the transforms of the listed objects that have a parent up to date
/// (SceneObject::localToWorld) before it next relies on hearing of them; a root object is heard
/// on every change of its own values.
class TransformWatch {
  public:
    TransformWatch() = default;
    TransformWatch(const TransformWatch&) = delete;
    TransformWatch& operator=(const TransformWatch&) = delete;
    /// Stops watching the objects still listed as changed; the watcher unwatches the others first.
    ~TransformWatch();

    /// Starts watching `object` (ignored when another watch has it).
    void watch(SceneObject& object);
    /// Stops watching `object` and takes it off the list of changed ones.
    void unwatch(SceneObject& object);
    bool watches(const SceneObject& object) const;

    /// The watched objects changed since the last clear(), each once, in the order heard.
    const std::vector<SceneObject*>& changed() const { return changed_; }
    /// Empties the list: the objects on it are heard again at their next change.
    void clear();

  private:
    friend class SceneObject;
    /// Called by a watched object that is not on the list yet.
    void heard(SceneObject& object);

    std::vector<SceneObject*> changed_;
};

}  // namespace sp
