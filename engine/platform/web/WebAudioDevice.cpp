/*
 * Joins two paths at one mixer. The game's calls set up channels in mixer_, each under a key made
 * from the channel's address, while the browser's audio callback enters through sp_web_audio_mix
 * and reaches the same mixer by way of gDevice. The context must be opened before the mixer is
 * built, since it decides the sample rate. On the JavaScript side Module['spAudio'] holds the
 * context and its pause flag for the later calls.
 */
#include "engine/platform/web/WebAudioDevice.h"

#include <emscripten/emscripten.h>

#include <algorithm>

#include "engine/audio/AudioChannel.h"
#include "engine/core/Log.h"

namespace sp {
namespace {

// The script node's callback passes no device, so mixInto() finds it here; null means silence.
WebAudioDevice* gDevice = nullptr;

// The context's sample rate, or 0 without Web Audio. The script node asks for 2048 frames at a
// time (about 46 ms at 44.1 kHz) through sp_web_audio_mix.
EM_JS(int, sp_audio_open, (), {
    var Ctx = (typeof AudioContext !== 'undefined') ? AudioContext
            : (typeof webkitAudioContext !== 'undefined') ? webkitAudioContext : null;
    if (!Ctx) return 0;
    try {
        var ctx = new Ctx();
        var frames = 2048;
        var node = ctx.createScriptProcessor(frames, 0, 2);
        // Room for 2048 frames of two 4-byte floats, 16384 bytes on the C++ heap.
        var buffer = _malloc(frames * 2 * 4);
        // The HEAPF32 view is looked up on each call because growing the memory replaces it.
        // buffer >> 2 turns the byte address into a float index, and the loop splits the
        // interleaved pairs into the two channels.
        node.onaudioprocess = function (ev) {
            var left = ev.outputBuffer.getChannelData(0), right = ev.outputBuffer.getChannelData(1);
            var n = left.length;
            _sp_web_audio_mix(buffer, n);
            var mixed = HEAPF32.subarray(buffer >> 2, (buffer >> 2) + n * 2);
            for (var i = 0; i < n; ++i) { left[i] = mixed[2 * i]; right[i] = mixed[2 * i + 1]; }
        };
        node.connect(ctx.destination);
        Module['spAudio'] = { ctx: ctx, node: node, paused: false };
        return ctx.sampleRate | 0;
    } catch (e) {
        return 0;
    }
});
// A context paused by setPaused() stays suspended here, so a stray gesture does not start the
// sound again.
EM_JS(void, sp_audio_unlock, (), {
    var a = Module['spAudio'];
    if (a && !a.paused && a.ctx.state !== 'running') a.ctx.resume();
});
EM_JS(void, sp_audio_pause, (int paused), {
    var a = Module['spAudio'];
    if (!a) return;
    a.paused = !!paused;
    if (paused) a.ctx.suspend(); else a.ctx.resume();
});
EM_JS(void, sp_audio_close, (), {
    var a = Module['spAudio'];
    if (!a) return;
    a.node.disconnect();
    a.ctx.close();
    Module['spAudio'] = null;
});

// The 44100 fallback gives the mixer a usable rate even when nothing will pull from it.
int openRate() {
    const int rate = sp_audio_open();
    if (rate <= 0) Log::info("No Web Audio in this browser, running silently");
    return rate > 0 ? rate : 44100;
}

}  // namespace

// Called from JavaScript alone, so KEEPALIVE stops the linker from dropping it and extern "C"
// keeps the name the script uses.
extern "C" EMSCRIPTEN_KEEPALIVE void sp_web_audio_mix(float* out, int frames) { WebAudioDevice::mixInto(out, frames); }

WebAudioDevice::WebAudioDevice() : mixer_(openRate()) { gDevice = this; }

WebAudioDevice::~WebAudioDevice() {
    sp_audio_close();
    // A device created later may have taken the pointer over, and then it stays.
    if (gDevice == this) gDevice = nullptr;
}

void WebAudioDevice::mixInto(float* out, int frames) {
    if (gDevice && !gDevice->paused_) {
        gDevice->mixer_.mix(out, frames);
    } else {
        // The buffer is reused between calls, so without this fill the last mixed block would
        // sound again.
        std::fill(out, out + frames * 2, 0.0f);
    }
}

void WebAudioDevice::unlock() { sp_audio_unlock(); }

void WebAudioDevice::play(const AudioChannel& channel, const ClipRef& clip, bool oneShot) {
    // Brings the channel's volume, pitch, mute and loop up to date before the clip starts.
    update(channel);
    if (oneShot) {
        mixer_.playOneShot(key(channel), clip);
    } else {
        mixer_.play(key(channel), clip);
    }
}

void WebAudioDevice::stop(const AudioChannel& channel) { mixer_.stop(key(channel)); }

void WebAudioDevice::update(const AudioChannel& channel) {
    mixer_.setMuted(key(channel), channel.muted());
    mixer_.setPitch(key(channel), channel.pitch());
    mixer_.setVolume(key(channel), channel.volume());
    mixer_.setLoop(key(channel), channel.loop);
}

// A channel created later at the same address has the same key.
void WebAudioDevice::release(const AudioChannel& channel) { mixer_.release(key(channel)); }

void WebAudioDevice::setPaused(bool paused) {
    // The flag silences mixInto() by itself, as suspending the context takes effect
    // asynchronously.
    paused_ = paused;
    sp_audio_pause(paused ? 1 : 0);
}

}  // namespace sp
