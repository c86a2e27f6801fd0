#pragma once
#include <memory>
#include <string>
#include <vector>

namespace sp {

/// A named sound: mono float samples at a sample rate. A clip may have no samples (headless runs
/// that only need its name and length).
struct AudioClip {
    std::string name;
    float length = 0.f;  ///< seconds
    int sampleRate = 44100;
    std::vector<float> samples;
    /// Gain of every other channel while this clip sounds (1: none). A big moment's sound lowers
    /// the music under it, which comes back gently when the clip ends.
    float duckOthers = 1.0f;

    static std::shared_ptr<const AudioClip> make(std::string name, float lengthSeconds);
    static std::shared_ptr<const AudioClip> fromSamples(std::string name, std::vector<float> samples, int rate);
};

using ClipRef = std::shared_ptr<const AudioClip>;

}  // namespace sp
