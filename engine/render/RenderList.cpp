#include "engine/render/RenderList.h"

namespace sp {

void RenderList::clearItems() {
    meshes.clear();
    shadows.clear();
    particles.clear();
    billboards.clear();
    labels.clear();
    ui.clear();
}

}  // namespace sp
