/*
 * Keeps one process-wide list of component types; an id is a position in it, so entries must not
 * be removed or reordered.
 */
#include "engine/core/ComponentType.h"

namespace sp {
namespace {
std::vector<ComponentType*>& registry() {
    static std::vector<ComponentType*> r;
    return r;
}
}  // namespace

int ComponentType::registerType(ComponentType* t) {
    registry().push_back(t);
    return static_cast<int>(registry().size()) - 1;
}

const std::vector<ComponentType*>& ComponentType::all() { return registry(); }

}  // namespace sp
