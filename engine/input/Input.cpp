/*
 * Queues raw pointer and key events as they are pushed and turns them into one frame's state in
 * beginFrame. Down, up, cancel and key flags last a single frame, while the held state, position
 * and press ownership carry over.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cctype>

namespace sp {

bool Input::keyDown(Key key) const {
    return std::find(keysThisFrame_.begin(), keysThisFrame_.end(), key) != keysThisFrame_.end();
}

void Input::pushPointerDown(glm::vec2 p) { queue_.push_back({Event::Down, p, Key::Other}); }
void Input::pushPointerMove(glm::vec2 p) { queue_.push_back({Event::Move, p, Key::Other}); }
void Input::pushPointerUp(glm::vec2 p) { queue_.push_back({Event::Up, p, Key::Other}); }
void Input::pushPointerCancel(glm::vec2 p) { queue_.push_back({Event::Cancel, p, Key::Other}); }
void Input::pushKey(Key key) { queue_.push_back({Event::KeyPress, {}, key}); }

Key Input::keyFromChar(char c) {
    // The cast keeps a negative char from being undefined behaviour in toupper; 'p' and 'P' both
    // give Key::P.
    switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'P': return Key::P;
        case 'R': return Key::R;
        case 'M': return Key::M;
        case 'S': return Key::S;
        case ' ': return Key::Space;
        default: return Key::Other;
    }
}

void Input::beginFrame(World&) {
    down_ = false;
    up_ = false;
    cancelled_ = false;
    keysThisFrame_.clear();
    // A down and an up never land in the same frame: the later one waits for the next frame, so
    // a quick tap is seen as down, then up.
    size_t used = 0;
    for (; used < queue_.size(); ++used) {
        const Event& e = queue_[used];
        const bool upLike = e.type == Event::Up || e.type == Event::Cancel;
        // With Down, Up, Down queued, three frames take one event each. Stopping, rather than
        // skipping, keeps the order, so key presses behind the blocked event wait too.
        if ((upLike && down_) || (e.type == Event::Down && up_)) break;
        // The taker is asked only when a press starts, not while the game already holds one.
        if (e.type == Event::Down && !held_ && pressTaker_ && pressTaker_(e.position)) pressTaken_ = true;
        // Taken pointer events leave the game's state unchanged up to and including the release;
        // key presses still get through.
        if (pressTaken_ && e.type != Event::KeyPress) {
            if (upLike) pressTaken_ = false;
            continue;
        }
        switch (e.type) {
            case Event::Down:
                down_ = true;
                held_ = true;
                position_ = e.position;
                break;
            case Event::Move:
                position_ = e.position;
                break;
            case Event::Up:
            case Event::Cancel:
                // A cancel without a touch down (the app paused with nothing held) changes nothing.
                if (e.type == Event::Cancel && !held_) break;
                up_ = true;
                cancelled_ = e.type == Event::Cancel;
                held_ = false;
                position_ = e.position;
                break;
            case Event::KeyPress:
                keysThisFrame_.push_back(e.key);
                break;
        }
    }
    // Runs before the erase because the pointer refers to the queue itself; the count includes
    // events the press taker took.
    if (latchTap_) latchTap_(queue_.data(), used);
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(used));
}

}  // namespace sp
