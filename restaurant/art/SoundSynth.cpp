#include "restaurant/art/SoundSynth.h"

#include <algorithm>
#include <cmath>

namespace sp {
namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr int kRate = SoundSynth::kSampleRate;

float midiToHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// Adds a plucked/bell-like note: a few harmonics under an attack-decay envelope. The sine and
// the decay advance by recurrences (a rotation per sample, a factor per sample) instead of
// calling sin/exp for every sample: the music alone has millions of samples, made at start.
void addNote(std::vector<float>& buf, float start, float duration, float hz, float gain, float brightness = 0.35f,
             float decay = 6.0f) {
    const int s0 = static_cast<int>(start * kRate);
    const int n = static_cast<int>(duration * kRate);
    const double step = static_cast<double>(kTwoPi) * hz / kRate;
    const double cosStep = std::cos(step), sinStep = std::sin(step);
    const double decayStep = std::exp(-static_cast<double>(decay) / kRate);
    double c = 1.0, sn = 0.0, fall = 1.0;  // cos and sin of the phase, exp(-decay t)
    for (int i = 0; i < n && s0 + i < static_cast<int>(buf.size()); ++i) {
        if (s0 + i >= 0) {
            const float t = static_cast<float>(i) / kRate;
            const float attack = std::min(1.0f, t / 0.004f);
            const float release = std::min(1.0f, (duration - t) / 0.02f);
            const float env = attack * release * static_cast<float>(fall);
            // sin 2a = 2 sin a cos a, sin 3a = 3 sin a - 4 sin^3 a.
            const double x = sn + brightness * (2.0 * sn * c) + brightness * 0.4 * (3.0 * sn - 4.0 * sn * sn * sn);
            buf[s0 + i] += gain * env * static_cast<float>(x);
        }
        const double nc = c * cosStep - sn * sinStep;
        sn = sn * cosStep + c * sinStep;
        c = nc;
        fall *= decayStep;
    }
}

// Adds a sine whose pitch glides from hz0 to hz1.
void addGlide(std::vector<float>& buf, float start, float duration, float hz0, float hz1, float gain) {
    const int s0 = static_cast<int>(start * kRate);
    const int n = static_cast<int>(duration * kRate);
    float phase = 0.0f;
    for (int i = 0; i < n && s0 + i < static_cast<int>(buf.size()); ++i) {
        const float t = static_cast<float>(i) / n;
        const float hz = hz0 * std::pow(hz1 / hz0, t);
        phase += kTwoPi * hz / kRate;
        const float env = std::sin(3.14159265f * t) * (1.0f - 0.3f * t);
        buf[s0 + i] += gain * env * std::sin(phase);
    }
}

// Adds filtered noise with a swelling envelope (a soft whoosh).
void addWhoosh(std::vector<float>& buf, float start, float duration, float gain) {
    const int s0 = static_cast<int>(start * kRate);
    const int n = static_cast<int>(duration * kRate);
    std::uint32_t state = 12345u;
    float low = 0.0f;
    for (int i = 0; i < n && s0 + i < static_cast<int>(buf.size()); ++i) {
        state = state * 1664525u + 1013904223u;  // fixed sequence: the sound is the same every run
        const float white = static_cast<float>(state >> 8) / static_cast<float>(1 << 24) * 2.0f - 1.0f;
        const float t = static_cast<float>(i) / n;
        const float cutoff = 0.02f + 0.2f * t;
        low += cutoff * (white - low);
        buf[s0 + i] += gain * std::sin(3.14159265f * t) * low;
    }
}

ClipRef finish(const std::string& name, std::vector<float> buf, float peak = 0.8f) {
    float m = 0.0f;
    for (float s : buf) m = std::max(m, std::abs(s));
    if (m > 0.0f)
        for (float& s : buf) s *= peak / m;
    return AudioClip::fromSamples(name, std::move(buf), kRate);
}

std::vector<float> seconds(float s) { return std::vector<float>(static_cast<std::size_t>(s * kRate), 0.0f); }

}  // namespace

const std::vector<std::string>& SoundSynth::cueNames() {
    static const std::vector<std::string> names = {"FoodCollect", "FoodServe", "MoneyCollect",
                                                   "BuyPoint",    "Unlock",    "WaiterSpawned"};
    return names;
}

ClipRef SoundSynth::cue(const std::string& name) {
    if (name == "FoodCollect") {
        // A quick rising "bloop".
        auto b = seconds(0.16f);
        addGlide(b, 0.0f, 0.14f, 380.0f, 920.0f, 0.8f);
        addNote(b, 0.05f, 0.1f, 1240.0f, 0.15f, 0.1f, 20.0f);
        return finish(name, std::move(b), 0.6f);
    }
    if (name == "FoodServe") {
        // Two bright chime notes, a fifth apart.
        auto b = seconds(0.5f);
        addNote(b, 0.0f, 0.3f, midiToHz(76), 0.6f, 0.3f, 8.0f);
        addNote(b, 0.09f, 0.4f, midiToHz(83), 0.6f, 0.3f, 6.0f);
        return finish(name, std::move(b), 0.65f);
    }
    if (name == "MoneyCollect") {
        // A coin: two high metallic blips.
        auto b = seconds(0.32f);
        addNote(b, 0.0f, 0.08f, midiToHz(83), 0.5f, 0.8f, 25.0f);
        addNote(b, 0.06f, 0.26f, midiToHz(88), 0.6f, 0.8f, 10.0f);
        return finish(name, std::move(b), 0.55f);
    }
    if (name == "BuyPoint") {
        // A short soft tick for each unit paid.
        auto b = seconds(0.07f);
        addNote(b, 0.0f, 0.07f, midiToHz(91), 0.6f, 0.2f, 45.0f);
        return finish(name, std::move(b), 0.4f);
    }
    if (name == "Unlock") {
        // A rising major arpeggio with a sparkle on top.
        auto b = seconds(0.9f);
        const float notes[] = {72, 76, 79, 84};
        for (int i = 0; i < 4; ++i) addNote(b, i * 0.08f, 0.6f - i * 0.05f, midiToHz(notes[i]), 0.5f, 0.35f, 4.0f);
        addNote(b, 0.32f, 0.5f, midiToHz(96), 0.25f, 0.1f, 6.0f);
        return finish(name, std::move(b), 0.7f);
    }
    if (name == "WaiterSpawned") {
        // A whoosh, then a friendly two-note "ding-dong".
        auto b = seconds(0.8f);
        addWhoosh(b, 0.0f, 0.3f, 1.2f);
        addNote(b, 0.22f, 0.4f, midiToHz(79), 0.5f, 0.3f, 5.0f);
        addNote(b, 0.4f, 0.4f, midiToHz(72), 0.5f, 0.3f, 5.0f);
        return finish(name, std::move(b), 0.65f);
    }
    return nullptr;
}

std::vector<ClipRef> SoundSynth::allCues() {
    std::vector<ClipRef> out;
    for (const auto& n : cueNames()) out.push_back(cue(n));
    return out;
}

ClipRef SoundSynth::music() {
    // 8 bars of 4 beats at 112 bpm: I - vi - IV - V twice, soft bass, chord plucks and a
    // pentatonic melody. Notes ring past the loop end by wrapping round to the start.
    const float beat = 60.0f / 112.0f;
    const int bars = 8;
    const float length = bars * 4 * beat;
    auto b = seconds(length + 1.0f);
    const int roots[] = {60, 57, 53, 55};  // C, Am, F, G
    const int thirds[] = {4, 3, 4, 4};
    const int melody[] = {76, 79, 81, 79, 76, 74, 72, 74, 72, 76, 74, 72, 69, 72, 74, 76,
                          77, 76, 74, 72, 74, 76, 79, 76, 74, 72, 74, 76, 74, 72, 67, 72};
    for (int bar = 0; bar < bars; ++bar) {
        const int root = roots[bar % 4];
        const float t0 = bar * 4 * beat;
        addNote(b, t0, beat * 1.8f, midiToHz(root - 24), 0.5f, 0.2f, 1.5f);
        addNote(b, t0 + 2 * beat, beat * 1.8f, midiToHz(root - 17), 0.4f, 0.2f, 1.5f);
        for (int k = 0; k < 4; ++k) {
            const float t = t0 + k * beat + beat * 0.5f;
            for (int interval : {0, thirds[bar % 4], 7}) addNote(b, t, beat * 0.45f, midiToHz(root + interval), 0.09f, 0.15f, 7.0f);
        }
        for (int k = 0; k < 4; ++k) {
            const int note = melody[(bar * 4 + k) % 32];
            addNote(b, t0 + k * beat, beat * 0.9f, midiToHz(note), 0.22f, 0.25f, 3.0f);
        }
    }
    // Fold the tail back to the start so the loop is seamless.
    const auto loopLen = static_cast<std::size_t>(length * kRate);
    for (std::size_t i = loopLen; i < b.size(); ++i) b[i - loopLen] += b[i];
    b.resize(loopLen);
    return finish("Music", std::move(b), 0.45f);
}

}  // namespace sp
