#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace sp {

/// Pictures by name, for components that name their picture (UI images, billboards). The game
/// registers its pictures at start, each either painted already (add) or painted on first use
/// (addPainter). Main thread only.
class PictureLibrary {
public:
    using Painter = std::function<std::shared_ptr<Texture>()>;

    /// The picture with that name, painted on first use; null for an unknown name.
    static std::shared_ptr<Texture> get(const std::string& name);
    /// Adds or replaces a picture.
    static void add(const std::string& name, std::shared_ptr<Texture> picture);
    /// Adds or replaces a picture that painter paints when it is first asked for.
    static void addPainter(const std::string& name, Painter painter);
    /// Names of every picture added or with a painter, in name order.
    static std::vector<std::string> names();

private:
    struct Entry {
        std::shared_ptr<Texture> picture;  ///< null until painted
        Painter painter;
    };
    static std::map<std::string, Entry>& entries();
};

}  // namespace sp
