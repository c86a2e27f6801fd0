/*
 * Keeps the process-wide regular and bold faces in one static record, filled by load and read by
 * face. Pointers handed out by face belong to that record: they end at unload, or when load puts
 * another file in the same slot.
 */
#include "engine/text/UiFonts.h"

#include <memory>
#include <set>

#include "engine/core/Log.h"
#include "engine/text/FontFace.h"

namespace sp {
namespace {

struct Faces {
    std::unique_ptr<FontFace> regular;
    std::unique_ptr<FontFace> bold;
    std::set<std::string> failed;  ///< paths already reported
    int filesRead = 0;
};

Faces& faces() {
    static Faces f;
    return f;
}

// An empty path, the file already in the slot or a path that failed before is skipped. A failed
// load leaves the slot's earlier face in place.
void loadInto(std::unique_ptr<FontFace>& slot, const std::string& path) {
    Faces& f = faces();
    if (path.empty() || (slot && slot->path() == path) || f.failed.count(path)) return;
    std::string error;
    auto face = FontFace::load(path, &error);
    if (!face) {
        f.failed.insert(path);
        Log::error(error + "; its texts are measured by estimate and not drawn");
        return;
    }
    ++f.filesRead;
    slot = std::move(face);
}

}  // namespace

bool UiFonts::load(const std::string& regularPath, const std::string& boldPath) {
    loadInto(faces().regular, regularPath);
    loadInto(faces().bold, boldPath);
    // The regular lookup falls back to bold, so null here means that both slots are empty.
    return face(false) != nullptr;
}

const FontFace* UiFonts::face(bool bold) {
    const Faces& f = faces();
    const FontFace* first = bold ? f.bold.get() : f.regular.get();
    return first ? first : (bold ? f.regular.get() : f.bold.get());
}

int UiFonts::filesRead() { return faces().filesRead; }

// The list of failed paths is cleared too, so a later load tries those files again.
void UiFonts::unload() { faces() = Faces{}; }

}  // namespace sp
