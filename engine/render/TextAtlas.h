#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "engine/render/Texture.h"

namespace sp {

/// Packs many small pictures (rendered text lines) into one big texture, in shelves, so that a
/// frame's texts share one texture and one draw. Pictures are keyed by their texture's id and
/// revision; a changed picture takes a new place. When the atlas is full the owner clears it
/// and places again what it needs. The atlas only holds pixels: the renderer uploads the rows
/// that changed (`dirtyRows`).
class TextAtlas {
public:
    /// A placed picture in atlas pixels (origin bottom-left, like Texture rows).
    struct Slot {
        int x = 0, y = 0, w = 0, h = 0;
    };

    TextAtlas(int width, int height);

    /// The picture's place, copying it in when it is new; false when it does not fit.
    bool place(const Texture& picture, Slot* slot);
    /// Forgets every placed picture (their pixels stay until overwritten).
    void clear();

    /// RGBA8 pixels, rows from the bottom up.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t size() const { return slots_.size(); }

    /// Rows [first, last) written since the last call, then forgets them; empty when none.
    bool takeDirtyRows(int* first, int* last);

private:
    /// Transparent border around each picture so that neighbours never bleed into each other.
    static constexpr int kPadding = 1;

    struct Entry {
        std::uint64_t revision = 0;
        Slot slot;
    };

    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    std::map<std::uint64_t, Entry> slots_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    int dirtyFirst_ = 0, dirtyLast_ = 0;
};

}  // namespace sp
