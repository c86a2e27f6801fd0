/*
 * Keeps named pictures in one map and runs a stored painter when get first meets an entry without
 * a picture.
 */
#include "engine/render/PictureLibrary.h"

namespace sp {

std::map<std::string, PictureLibrary::Entry>& PictureLibrary::entries() {
    // Built on the first call, so registration works even during static initialisation.
    static std::map<std::string, Entry> all;
    return all;
}

std::shared_ptr<Texture> PictureLibrary::get(const std::string& name) {
    auto& all = entries();
    auto it = all.find(name);
    if (it == all.end()) return nullptr;
    Entry& e = it->second;
    // The result is kept for later calls; a painter that returns null runs again next time.
    if (!e.picture && e.painter) e.picture = e.painter();
    return e.picture;
}

void PictureLibrary::add(const std::string& name, std::shared_ptr<Texture> picture) {
    entries()[name] = Entry{std::move(picture), nullptr};
}

void PictureLibrary::addPainter(const std::string& name, Painter painter) {
    entries()[name] = Entry{nullptr, std::move(painter)};
}

std::vector<std::string> PictureLibrary::names() {
    std::vector<std::string> out;
    for (const auto& [name, entry] : entries()) out.push_back(name);
    return out;
}

}  // namespace sp
