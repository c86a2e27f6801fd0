/*
 * Records a live session by hooking into the input, the REST client and the ads network and
 * passing what each reports to the writer. What is written belongs to the current frame until
 * frameDone() ends it, so frameDone() has to follow each step. The three hooked objects must
 * outlive the recorder, whose destructor removes the hooks.
 */
#include "engine/replay/ReplayRecorder.h"

#include "engine/ads_sdk/AdNetwork.h"
#include "engine/input/Input.h"
#include "engine/net/RestClient.h"

namespace sp {

ReplayRecorder::ReplayRecorder(std::unique_ptr<ReplayWriter> writer, Input& input, RestClient& rest, AdNetwork& ads,
                               uint32_t checkPeriod, Checksum checksum)
    : writer_(std::move(writer)), input_(input), rest_(rest), ads_(ads), checkPeriod_(checkPeriod),
      checksum_(std::move(checksum)) {
    input_.setLatchTap([this](const Input::Event* events, size_t count) {
        // The screen this frame's layout and joystick saw (set between frames by the window).
        ReplayScreen s;
        s.width = input_.screenSize().x;
        s.height = input_.screenSize().y;
        s.dpi = input_.screenDpi();
        const SafeInsets& in = input_.safeInsets();
        s.left = in.left;
        s.right = in.right;
        s.bottom = in.bottom;
        s.top = in.top;
        // haveScreen_ forces the first screen out even if it equals a default ReplayScreen; later
        // ones are written just when a value changed.
        if (!haveScreen_ || !(s == lastScreen_)) {
            writer_->screen(s);
            lastScreen_ = s;
            haveScreen_ = true;
        }
        for (size_t i = 0; i < count; ++i) {
            const Input::Event& e = events[i];
            ReplayInput r;
            r.x = e.position.x;
            r.y = e.position.y;
            switch (e.type) {
                case Input::Event::Down: r.kind = ReplayInput::Kind::Down; break;
                case Input::Event::Move: r.kind = ReplayInput::Kind::Move; break;
                case Input::Event::Up: r.kind = ReplayInput::Kind::Up; break;
                case Input::Event::Cancel: r.kind = ReplayInput::Kind::Cancel; break;
                case Input::Event::KeyPress:
                    r.kind = ReplayInput::Kind::Key;
                    r.key = static_cast<uint8_t>(e.key);
                    r.x = r.y = 0.f;
                    break;
            }
            writer_->input(r);
        }
    });
    rest_.setAnswerTap([this](const RestClient::Answer& a) {
        // Body, message and trace are all strings, so putting them in another order would still
        // compile.
        writer_->answer(ReplayAnswer{a.request, a.ok, a.error.status, a.body, a.error.message, a.error.stackTrace});
    });
    AdNetwork::OutcomeHooks hooks;
    hooks.drawn = [this](AdFormat format, bool show, int outcome) {
        // An outcome is kept in one byte, so only 0 to 255 come back unchanged.
        writer_->adOutcome(ReplayAdOutcome{static_cast<uint8_t>(format), show, static_cast<uint8_t>(outcome)});
    };
    ads_.setOutcomeHooks(std::move(hooks));
}

ReplayRecorder::~ReplayRecorder() {
    // The hooks hold this, so they must be gone before the recorder is.
    input_.setLatchTap(nullptr);
    rest_.setAnswerTap(nullptr);
    ads_.setOutcomeHooks({});
    writer_->flush();
}

void ReplayRecorder::notePause(bool paused) { writer_->pause(paused); }

void ReplayRecorder::frameDone(float dt) {
    // Frames of the record, this one included.
    const int64_t frames = writer_->frames() + 1;
    // The check goes before endFrame(), because the reader gives it to the frame that the next
    // frame record closes. With a period of 60 the first is taken after frame number 59, when
    // frames is 60.
    if (checkPeriod_ > 0 && checksum_ && frames % checkPeriod_ == 0) writer_->check(checksum_());
    writer_->endFrame(dt);
}

}  // namespace sp
