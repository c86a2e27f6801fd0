#include "restaurant/art/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>

namespace sp {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kRate = SoundSynth::kSampleRate;

using Buffer = std::vector<float>;

double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

int toSample(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

Buffer seconds(double s) { return Buffer(static_cast<std::size_t>(toSample(s)), 0.0f); }

// A fixed pseudo-random sequence: the same sounds every run.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    float white() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / static_cast<float>(1 << 24) * 2.0f - 1.0f;
    }
    int below(int n) {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<int>((state_ >> 8) % static_cast<std::uint32_t>(n));
    }

private:
    std::uint32_t state_;
};

// One partial of a note: frequency ratio, level and how fast it dies away (per second).
struct Partial {
    double ratio;
    double gain;
    double decay;
};

// Adds a tone made of partials under a short attack, each partial decaying on its own, with a
// release at the end so nothing stops with a jump. The sines and decays advance by recurrences
// (a rotation and a factor per sample): the music has millions of samples, made at start.
void addTone(Buffer& buf, double start, double duration, double hz, double gain, const std::vector<Partial>& partials,
             double attack = 0.004, double release = 0.03) {
    const int s0 = toSample(start);
    const int n = toSample(duration);
    const int size = static_cast<int>(buf.size());
    for (const Partial& p : partials) {
        const double f = hz * p.ratio;
        if (f >= kRate * 0.45) continue;  // above what the output can carry
        const double step = kTwoPi * f / kRate;
        const double cs = std::cos(step), sn = std::sin(step);
        const double fallStep = std::exp(-p.decay / kRate);
        double c = 1.0, s = 0.0, fall = p.gain * gain;
        for (int i = 0; i < n; ++i) {
            const int at = s0 + i;
            if (at >= size) break;
            if (at >= 0) {
                const double t = static_cast<double>(i) / kRate;
                const double env = std::min(1.0, t / attack) * std::min(1.0, (duration - t) / release);
                buf[static_cast<std::size_t>(at)] += static_cast<float>(fall * env * s);
            }
            const double nc = c * cs - s * sn;
            s = s * cs + c * sn;
            c = nc;
            fall *= fallStep;
        }
    }
}

// The music repeats its notes and drum hits many times: each distinct one is made once, then
// copied in (the music is made before the first frame, so this keeps start-up short).
class SoundCache {
public:
    // A tone as addTone makes it, at unit gain.
    const Buffer& tone(double duration, double hz, const std::vector<Partial>& partials, double attack, double release) {
        const Key key{static_cast<long>(std::lround(hz * 100.0)), static_cast<long>(std::lround(duration * 1e4)),
                      reinterpret_cast<std::uintptr_t>(&partials), static_cast<long>(std::lround(attack * 1e5)),
                      static_cast<long>(std::lround(release * 1e5))};
        auto it = tones_.find(key);
        if (it == tones_.end()) {
            Buffer b = seconds(duration);
            addTone(b, 0.0, duration, hz, 1.0, partials, attack, release);
            it = tones_.emplace(key, std::move(b)).first;
        }
        return it->second;
    }
    const Buffer& keep(const std::string& name, const std::function<Buffer()>& make) {
        auto it = named_.find(name);
        if (it == named_.end()) it = named_.emplace(name, make()).first;
        return it->second;
    }

private:
    using Key = std::tuple<long, long, std::uintptr_t, long, long>;
    std::map<Key, Buffer> tones_;
    std::map<std::string, Buffer> named_;
};

void addBuffer(Buffer& buf, double start, const Buffer& sound, double gain) {
    const int s0 = toSample(start);
    const auto g = static_cast<float>(gain);
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const std::size_t at = static_cast<std::size_t>(s0) + i;
        if (at >= buf.size()) break;
        buf[at] += g * sound[i];
    }
}

void addNote(Buffer& buf, SoundCache& cache, double start, double duration, double hz, double gain,
             const std::vector<Partial>& partials, double attack = 0.004, double release = 0.03) {
    addBuffer(buf, start, cache.tone(duration, hz, partials, attack, release), gain);
}

// A sine whose pitch glides exponentially from hz0 to hz1 under a decaying envelope.
void addSweep(Buffer& buf, double start, double duration, double hz0, double hz1, double gain, double decay,
              double attack = 0.002) {
    const int s0 = toSample(start);
    const int n = toSample(duration);
    double phase = 0.0;
    for (int i = 0; i < n && s0 + i < static_cast<int>(buf.size()); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hz = hz0 * std::pow(hz1 / hz0, t / duration);
        phase += kTwoPi * hz / kRate;
        const double env = std::min(1.0, t / attack) * std::exp(-decay * t) * std::min(1.0, (duration - t) / 0.01);
        if (s0 + i >= 0) buf[static_cast<std::size_t>(s0 + i)] += static_cast<float>(gain * env * std::sin(phase));
    }
}

// Noise through a one-pole high-pass (hp, 0..1: how much low end is removed) and low-pass (lp,
// 0..1: 1 keeps everything), under an attack-decay envelope; swell makes it rise instead.
void addNoise(Buffer& buf, Noise& noise, double start, double duration, double gain, double decay, double hp,
              double lp, bool swell = false) {
    const int s0 = toSample(start);
    const int n = toSample(duration);
    float low = 0.0f, prevIn = 0.0f, high = 0.0f;
    for (int i = 0; i < n && s0 + i < static_cast<int>(buf.size()); ++i) {
        const float w = noise.white();
        high = static_cast<float>(hp) * (high + w - prevIn);
        prevIn = w;
        low += static_cast<float>(lp) * (high - low);
        const double t = static_cast<double>(i) / kRate;
        const double env = swell ? std::pow(t / duration, 2.0) * std::min(1.0, (duration - t) / 0.02)
                                 : std::min(1.0, t / 0.001) * std::exp(-decay * t) * std::min(1.0, (duration - t) / 0.005);
        if (s0 + i >= 0) buf[static_cast<std::size_t>(s0 + i)] += static_cast<float>(gain * env) * low;
    }
}

// Loudness of a buffer, roughly as a listener weighs it: the mean square of the signal without
// its lowest octaves, over the loudest 400 ms (or the whole buffer when it is shorter).
double loudnessDb(const Buffer& b) {
    Buffer f(b.size());
    float prevIn = 0.0f, high = 0.0f;
    for (std::size_t i = 0; i < b.size(); ++i) {
        high = 0.985f * (high + b[i] - prevIn);  // about 100 Hz
        prevIn = b[i];
        f[i] = high;
    }
    const std::size_t win = std::min<std::size_t>(f.size(), static_cast<std::size_t>(0.4 * kRate));
    if (win == 0) return -200.0;
    double sum = 0.0, best = 0.0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        sum += static_cast<double>(f[i]) * f[i];
        if (i >= win) sum -= static_cast<double>(f[i - win]) * f[i - win];
        if (i + 1 >= win) best = std::max(best, sum);
    }
    return 10.0 * std::log10(std::max(1e-20, best / static_cast<double>(win)));
}

// Scales the buffer to a loudness (dB, as loudnessDb measures), with its peak kept at or below
// `ceiling`, and makes it a clip.
ClipRef finish(const std::string& name, Buffer buf, double targetDb, float ceiling = 0.9f, float duck = 1.0f) {
    const double now = loudnessDb(buf);
    float gain = static_cast<float>(std::pow(10.0, (targetDb - now) / 20.0));
    float peak = 0.0f;
    for (float s : buf) peak = std::max(peak, std::abs(s));
    if (peak * gain > ceiling) gain = ceiling / peak;
    for (float& s : buf) s *= gain;
    // Every clip starts and ends at rest: no jump when it starts, ends or loops.
    const std::size_t edge = std::min<std::size_t>(buf.size() / 2, 32);
    for (std::size_t i = 0; i < edge; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(edge);
        buf[i] *= k;
        buf[buf.size() - 1 - i] *= k;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = kRate;
    clip->length = static_cast<float>(buf.size()) / kRate;
    clip->samples = std::move(buf);
    clip->duckOthers = duck;
    return clip;
}

// ---- the instruments of the music ----

const std::vector<Partial> kBass = {{1, 0.8, 5}, {2, 0.7, 8}, {3, 0.5, 11}, {4, 0.35, 14}, {5, 0.22, 18}, {6, 0.12, 22}};
const std::vector<Partial> kKeys = {{1, 0.7, 9}, {2, 0.45, 14}, {3, 0.25, 20}, {4, 0.12, 26}};
const std::vector<Partial> kBell = {{1, 1.0, 3.5}, {2, 0.35, 6}, {3, 0.2, 9}, {4.2, 0.12, 14}, {6, 0.05, 20}};
const std::vector<Partial> kMarimba = {{1, 1.0, 7}, {4, 0.35, 30}, {10, 0.08, 60}};
const std::vector<Partial> kPad = {{1, 0.5, 0.2}, {1.004, 0.5, 0.2}, {2, 0.2, 0.4}, {3, 0.08, 0.6}};

struct Section {
    const char* name;
    int bars;
    std::vector<int> chords;  // one root per bar (MIDI, octave of C4), minor when listed in minor
    std::vector<int> minor;   // 1 where the bar's chord is minor
    bool kick, snare, hats, shaker, halfTime;
    int melody;       // 0 none, 1 the main tune, 2 the answer, 3 both
    bool arpeggio;    // 16th-note broken chords instead of off-beat stabs
    bool fill;        // a snare fill in the last bar
};

const std::vector<Section>& sections() {
    static const std::vector<Section> s = {
        {"intro", 8, {60, 57, 53, 55, 60, 57, 53, 55}, {0, 1, 0, 0, 0, 1, 0, 0}, false, false, true, false, false, 0,
         true, false},
        {"verse", 8, {60, 57, 53, 55, 60, 57, 53, 55}, {0, 1, 0, 0, 0, 1, 0, 0}, true, true, true, false, false, 1,
         false, false},
        {"chorus", 8, {53, 55, 52, 57, 53, 55, 60, 60}, {0, 0, 1, 1, 0, 0, 0, 0}, true, true, true, true, false, 2,
         false, false},
        {"verse 2", 8, {60, 57, 53, 55, 60, 57, 53, 55}, {0, 1, 0, 0, 0, 1, 0, 0}, true, true, true, true, false, 3,
         false, false},
        {"bridge", 8, {57, 53, 60, 55, 57, 53, 55, 55}, {1, 0, 0, 0, 1, 0, 0, 0}, true, true, true, false, true, 2,
         true, false},
        {"chorus 2", 8, {53, 55, 52, 57, 53, 55, 60, 60}, {0, 0, 1, 1, 0, 0, 0, 0}, true, true, true, true, false, 3,
         false, true},
    };
    return s;
}

constexpr double kBpm = 120.0;
constexpr double kBeat = 60.0 / kBpm;
constexpr double kBar = 4 * kBeat;

// C major pentatonic notes from C5 up: the tune's palette.
const int kPenta[] = {72, 74, 76, 79, 81, 84, 86, 88};

// The nearest palette index to a chord tone of the bar.
int paletteIndexNear(int midi) {
    int best = 0;
    for (int i = 0; i < 8; ++i)
        if (std::abs(kPenta[i] - midi) < std::abs(kPenta[best] - midi)) best = i;
    return best;
}

// The drum kit, each hit made once (the hats and the shaker in four takes, so the groove does not
// sound like one sample repeated).
const Buffer& drum(SoundCache& cache, const std::string& name, int take = 0) {
    return cache.keep(name + std::to_string(take), [&] {
        Noise noise(0xd40u + static_cast<std::uint32_t>(take) * 7919u + static_cast<std::uint32_t>(name.size()));
        if (name == "kick") {
            auto b = seconds(0.32);
            addSweep(b, 0.0, 0.25, 150.0, 55.0, 0.45, 12.0);
            addTone(b, 0.0, 0.03, 2400.0, 0.08, {{1, 1, 120}}, 0.0005, 0.01);  // the beater's click
            return b;
        }
        if (name == "snare") {
            auto b = seconds(0.22);
            addNoise(b, noise, 0.0, 0.22, 0.55, 18.0, 0.9, 0.5);
            addTone(b, 0.0, 0.12, 190.0, 0.2, {{1, 1, 30}, {1.6, 0.4, 40}}, 0.001, 0.02);
            return b;
        }
        if (name == "tom") {
            auto b = seconds(0.12);
            addNoise(b, noise, 0.0, 0.12, 1.0, 24.0, 0.9, 0.5);
            addTone(b, 0.0, 0.08, 210.0, 0.5, {{1, 1, 35}}, 0.001, 0.02);
            return b;
        }
        if (name == "hat") {
            auto b = seconds(0.05);
            addNoise(b, noise, 0.0, 0.05, 0.35, 70.0, 0.25, 0.9);
            return b;
        }
        if (name == "openhat") {
            auto b = seconds(0.2);
            addNoise(b, noise, 0.0, 0.2, 0.25, 14.0, 0.25, 0.9);
            return b;
        }
        auto b = seconds(0.06);  // shaker
        addNoise(b, noise, 0.0, 0.06, 0.16, 50.0, 0.3, 0.7);
        return b;
    });
}

void addDrums(Buffer& b, SoundCache& cache, const Section& s, double t0, int bar) {
    const bool lastBar = bar == s.bars - 1;
    for (int step = 0; step < 16; ++step) {
        const double t = t0 + step * kBeat / 4;
        const bool onBeat = step % 4 == 0;
        if (s.kick) {
            const bool hit = s.halfTime ? step == 0 || step == 10 : onBeat || (step == 14 && bar % 2 == 1);
            if (hit) addBuffer(b, t, drum(cache, "kick"), 1.0);
        }
        if (s.snare && !(s.fill && lastBar && step >= 8)) {
            const bool hit = s.halfTime ? step == 8 : step == 4 || step == 12;
            if (hit) addBuffer(b, t, drum(cache, "snare"), 1.0);
        }
        if (s.fill && lastBar && step >= 8) addBuffer(b, t, drum(cache, "tom"), 0.25 + 0.04 * (step - 8));
        if (s.hats && step % 2 == 0) {
            if (step % 8 == 6) {
                addBuffer(b, t, drum(cache, "openhat"), 1.0);
            } else {
                addBuffer(b, t, drum(cache, "hat", (step / 2 + bar) % 4), 1.0);
            }
        }
        if (s.shaker && step % 2 == 1) addBuffer(b, t, drum(cache, "shaker", (step / 2) % 4), 1.0);
    }
}

void addHarmony(Buffer& b, SoundCache& cache, const Section& s, double t0, int bar) {
    const int root = s.chords[static_cast<std::size_t>(bar)];
    const int third = s.minor[static_cast<std::size_t>(bar)] ? 3 : 4;
    const int tones[] = {0, third, 7, 12};
    // Bass: root, root, octave, root, fifth ... on the eighths, ringing into each other.
    const int bassPattern[] = {0, 0, 12, 0, 7, 0, 12, 7};
    for (int k = 0; k < 8; ++k) {
        const double t = t0 + k * kBeat / 2;
        const bool quiet = k % 2 == 1;
        addNote(b, cache, t, kBeat * 0.55, midiToHz(root - 24 + bassPattern[k]), quiet ? 0.1 : 0.15, kBass, 0.004, 0.05);
    }
    // A soft pad holds the chord through the bar (and a little past it).
    for (int k = 0; k < 3; ++k) addNote(b, cache, t0, kBar + 0.25, midiToHz(root + tones[k]), 0.045, kPad, 0.25, 0.3);
    if (s.arpeggio) {
        for (int k = 0; k < 16; ++k) {
            const int n = root + 12 + tones[(k * 3 + bar) % 4] - (k % 8 >= 4 ? 12 : 0);
            addNote(b, cache, t0 + k * kBeat / 4, kBeat * 0.6, midiToHz(n), 0.1, kMarimba, 0.002, 0.04);
        }
    } else {
        // Off-beat chord stabs, bright enough for a small speaker.
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j)
                addNote(b, cache, t0 + k * kBeat + kBeat / 2, kBeat * 0.45, midiToHz(root + 12 + tones[j]), 0.07, kKeys, 0.003,
                        0.05);
    }
}

// The tune: phrases built on the chord tones, rhythms from a small set, varied by a fixed
// sequence so each section has its own melody.
void addMelody(Buffer& b, SoundCache& cache, Noise& pick, const Section& s, double t0, int bar, int sectionIndex) {
    static const int rhythms[][8] = {
        // positions in eighths (0-7) where a note starts; -1 ends the list
        {0, 2, 3, 4, 6, -1},
        {0, 1, 2, 4, -1},
        {0, 3, 4, 5, 6, -1},
        {0, 2, 4, 6, 7, -1},
        {0, 4, -1},
    };
    const int root = s.chords[static_cast<std::size_t>(bar)];
    const int third = s.minor[static_cast<std::size_t>(bar)] ? 3 : 4;
    if (s.melody & 1) {
        const int* r = rhythms[(bar + sectionIndex) % 4];
        if (bar % 4 == 3) r = rhythms[4];  // phrase ends breathe
        int idx = paletteIndexNear(root + 12 + third);
        for (int k = 0; k < 8 && r[k] >= 0; ++k) {
            const int move = pick.below(5) - 2;  // a step or two either way
            idx = std::clamp(idx + move, 0, 6);
            const int next = r[k + 1] >= 0 ? r[k + 1] : 8;
            const double len = (next - r[k]) * kBeat / 2;
            addNote(b, cache, t0 + r[k] * kBeat / 2, len + 0.25, midiToHz(kPenta[idx]), 0.24, kBell, 0.004, 0.2);
        }
    }
    if (s.melody & 2) {
        // The answer: longer, higher notes on the chord, with a marimba echo an eighth later.
        const int notes[] = {root + 24, root + 24 + third, root + 24 + 7};
        for (int k = 0; k < 2; ++k) {
            const int n = notes[(bar + k + pick.below(2)) % 3];
            const double t = t0 + k * 2 * kBeat + (k == 1 ? kBeat / 2 : 0.0);
            addNote(b, cache, t, kBeat * 1.8, midiToHz(n), 0.13, kBell, 0.01, 0.3);
            addNote(b, cache, t + kBeat / 2, kBeat, midiToHz(n), 0.05, kMarimba, 0.002, 0.05);
        }
    }
}

}  // namespace

const std::vector<std::string>& SoundSynth::cueNames() {
    static const std::vector<std::string> names = {"FoodCollect", "FoodServe", "MoneyCollect",
                                                   "BuyPoint",    "Unlock",    "WaiterSpawned"};
    return names;
}

ClipRef SoundSynth::cue(const std::string& name) {
    Noise noise(0x5eed0001u);
    if (name == "FoodCollect") {
        // A quick rising "bloop" with a soft top note: a dish lifted onto the stack.
        auto b = seconds(0.18);
        addSweep(b, 0.0, 0.14, 420.0, 980.0, 0.8, 8.0, 0.004);
        addTone(b, 0.05, 0.12, 1320.0, 0.18, {{1, 1, 25}, {2, 0.3, 40}});
        return finish(name, std::move(b), -17.8);
    }
    if (name == "FoodServe") {
        // Two bright chime notes a fifth apart: the dish is on the table.
        auto b = seconds(0.55);
        addTone(b, 0.0, 0.3, midiToHz(76), 0.6, kBell);
        addTone(b, 0.09, 0.45, midiToHz(83), 0.6, kBell);
        return finish(name, std::move(b), -18.0);
    }
    if (name == "MoneyCollect") {
        // A coin: a metal "clink" and two quick bright notes (B5 then E6) with the inharmonic
        // partials of a small struck disc.
        auto b = seconds(0.3);
        const std::vector<Partial> coin = {{1, 1.0, 14}, {2.76, 0.5, 22}, {5.4, 0.25, 35}, {8.9, 0.12, 50}};
        addNoise(b, noise, 0.0, 0.012, 0.35, 300.0, 0.15, 1.0);
        addTone(b, 0.0, 0.07, midiToHz(83), 0.5, coin, 0.001, 0.01);
        addTone(b, 0.055, 0.24, midiToHz(88), 0.6, coin, 0.001, 0.05);
        return finish(name, std::move(b), -19.5);
    }
    if (name == "BuyPoint") {
        // A soft, short wooden tick for each unit paid: a round low-mid knock, no high partials,
        // gone in 30 ms, so twenty a second sound like a purr, not a drill.
        auto b = seconds(0.04);
        addTone(b, 0.0, 0.04, 880.0, 0.7, {{1, 1, 110}, {1.5, 0.25, 160}}, 0.0015, 0.008);
        addTone(b, 0.0, 0.04, 440.0, 0.4, {{1, 1, 90}}, 0.0015, 0.008);
        return finish(name, std::move(b), -21.0);
    }
    if (name == "Unlock") {
        // The payoff: a riser, a low boom, a brassy rising arpeggio that lands on a held major
        // chord with sparkles on top. Loud, two seconds long, and the music ducks under it.
        auto b = seconds(2.2);
        addNoise(b, noise, 0.0, 0.25, 0.25, 0.0, 0.6, 0.6, true);
        addSweep(b, 0.24, 0.9, 120.0, 40.0, 0.9, 4.0);
        const std::vector<Partial> brass = {{1, 1.0, 2}, {2, 0.6, 3}, {3, 0.45, 4}, {4, 0.3, 5}, {5, 0.2, 6}, {6, 0.12, 7}};
        const int notes[] = {72, 76, 79, 84};
        for (int i = 0; i < 4; ++i) addTone(b, 0.24 + i * 0.085, 0.35, midiToHz(notes[i]), 0.3, brass, 0.01, 0.05);
        for (const int n : {72, 76, 79, 84, 88})
            addTone(b, 0.6, 1.55, midiToHz(n), 0.2, kBell, 0.01, 0.4);
        addTone(b, 0.6, 1.55, midiToHz(48), 0.35, kBass, 0.01, 0.4);
        const int sparkle[] = {96, 100, 103, 108, 103, 100, 105, 108};
        for (int i = 0; i < 8; ++i) addTone(b, 0.62 + i * 0.11, 0.35, midiToHz(sparkle[i]), 0.08, kBell, 0.002, 0.1);
        return finish(name, std::move(b), -10.0, 0.95f, 0.35f);
    }
    if (name == "WaiterSpawned") {
        // A whoosh, then a friendly two-note "ding-dong".
        auto b = seconds(0.85);
        addNoise(b, noise, 0.0, 0.3, 0.6, 0.0, 0.5, 0.2, true);
        addTone(b, 0.22, 0.45, midiToHz(79), 0.5, kBell);
        addTone(b, 0.4, 0.45, midiToHz(72), 0.5, kBell);
        return finish(name, std::move(b), -17.0);
    }
    return nullptr;
}

std::vector<ClipRef> SoundSynth::allCues() {
    std::vector<ClipRef> out;
    for (const auto& n : cueNames()) out.push_back(cue(n));
    return out;
}

const std::vector<std::string>& SoundSynth::musicSections() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const Section& s : sections()) v.emplace_back(s.name);
        return v;
    }();
    return names;
}

double SoundSynth::musicBarSeconds() { return kBar; }

ClipRef SoundSynth::music() {
    // Six sections of eight bars at 120 bpm (96 s): intro, verse, chorus, verse 2, bridge,
    // chorus 2 with a fill back into the intro. Notes ring past the loop's end by folding round
    // to its start, so the loop is seamless.
    int totalBars = 0;
    for (const Section& s : sections()) totalBars += s.bars;
    const double length = totalBars * kBar;
    auto b = seconds(length + 2.0);
    Noise tune(0x7a5eu);
    SoundCache cache;
    int barIndex = 0;
    int sectionIndex = 0;
    for (const Section& s : sections()) {
        for (int bar = 0; bar < s.bars; ++bar, ++barIndex) {
            const double t0 = barIndex * kBar;
            addDrums(b, cache, s, t0, bar);
            addHarmony(b, cache, s, t0, bar);
            addMelody(b, cache, tune, s, t0, bar, sectionIndex);
        }
        ++sectionIndex;
    }
    const auto loopLen = static_cast<std::size_t>(toSample(length));
    for (std::size_t i = loopLen; i < b.size(); ++i) b[i - loopLen] += b[i];
    b.resize(loopLen);
    // Level: set here, once (the channel and the master pass it on at full gain).
    double sum = 0.0;
    {
        float prevIn = 0.0f, high = 0.0f;
        for (float x : b) {
            high = 0.985f * (high + x - prevIn);
            prevIn = x;
            sum += static_cast<double>(high) * high;
        }
    }
    const double now = 10.0 * std::log10(std::max(1e-20, sum / static_cast<double>(b.size())));
    const float gain = static_cast<float>(std::pow(10.0, (-21.0 - now) / 20.0));
    float peak = 0.0f;
    for (float& s : b) {
        s *= gain;
        peak = std::max(peak, std::abs(s));
    }
    if (peak > 0.7f)
        for (float& s : b) s *= 0.7f / peak;
    auto clip = std::make_shared<AudioClip>();
    clip->name = "Music";
    clip->sampleRate = kRate;
    clip->length = static_cast<float>(b.size()) / kRate;
    clip->samples = std::move(b);
    return clip;
}

}  // namespace sp
