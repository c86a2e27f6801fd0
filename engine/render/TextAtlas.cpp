/*
 * Packs pictures from left to right on shelves stacked by row. place() reuses a slot while the
 * picture's revision is unchanged; otherwise it copies the pixels into new space and widens the
 * dirty row range, which takeDirtyRows() hands out once. Space is won back only by clear(), after
 * which slots given out earlier no longer hold.
 */
#include "engine/render/TextAtlas.h"

#include <algorithm>
#include <cstring>

namespace sp {

TextAtlas::TextAtlas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height * 4, 0) {}

bool TextAtlas::place(const Texture& picture, Slot* slot) {
    auto it = slots_.find(picture.id());
    if (it != slots_.end() && it->second.revision == picture.revision()) {
        *slot = it->second.slot;
        return true;
    }
    const int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0) return false;
    // The border counts towards the space: a 30x10 picture takes 32x12, and its slot starts one
    // pixel in.
    const int pw = w + 2 * kPadding, ph = h + 2 * kPadding;
    if (pw > width() || ph > height()) return false;
    // In an atlas 64 wide, pictures taking 32 and 42 need 74, so the second opens a new shelf
    // above the tallest picture of the last.
    if (shelfX_ + pw > width()) {  // next shelf
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + ph > height()) return false;
    Slot s{shelfX_ + kPadding, shelfY_ + kPadding, w, h};
    shelfX_ += pw;
    shelfHeight_ = std::max(shelfHeight_, ph);

    // Copy the rows in, with a cleared border (the space may hold an older picture).
    const std::size_t stride = static_cast<std::size_t>(width()) * 4;
    for (int y = s.y - kPadding; y < s.y + h + kPadding; ++y) {
        std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(s.x - kPadding) * 4;
        for (int x = 0; x < pw; ++x) {
            row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 255;  // white, see-through
            row[x * 4 + 3] = 0;
        }
        if (y >= s.y && y < s.y + h) {
            const std::uint8_t* src = picture.pixels().data() + static_cast<std::size_t>(y - s.y) * w * 4;
            std::memcpy(row + kPadding * 4, src, static_cast<std::size_t>(w) * 4);
        }
    }
    const int first = s.y - kPadding, last = s.y + h + kPadding;
    // Equal ends mean no dirty rows. That empty range is replaced, not merged, or min() with 0
    // would stretch it down to row 0.
    if (dirtyFirst_ == dirtyLast_) {
        dirtyFirst_ = first;
        dirtyLast_ = last;
    } else {
        dirtyFirst_ = std::min(dirtyFirst_, first);
        dirtyLast_ = std::max(dirtyLast_, last);
    }
    // A changed picture's entry now points to the new place; its old space stays taken until
    // clear().
    slots_[picture.id()] = Entry{picture.revision(), s};
    *slot = s;
    return true;
}

void TextAtlas::clear() {
    slots_.clear();
    // The dirty range is kept, so rows written before the clear are still reported.
    shelfX_ = shelfY_ = shelfHeight_ = 0;
}

bool TextAtlas::takeDirtyRows(int* first, int* last) {
    if (dirtyFirst_ == dirtyLast_) return false;
    *first = dirtyFirst_;
    *last = dirtyLast_;
    dirtyFirst_ = dirtyLast_ = 0;
    return true;
}

}  // namespace sp
