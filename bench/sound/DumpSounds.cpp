// dump_sounds DIR: writes Music.raw and one .raw per cue (float32 mono, 44.1 kHz) into DIR.
#include <cstdio>
#include <fstream>
#include <string>

#include "restaurant/art/SoundSynth.h"

// Exits with 2 on a wrong argument count and 1 at the first clip whose stream fails, leaving the
// files from earlier clips in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dump_sounds DIR\n");
        return 2;
    }
    auto clips = sp::SoundSynth::allCues();
    clips.push_back(sp::SoundSynth::music());
    for (const auto& c : clips) {
        const std::string path = std::string(argv[1]) + "/" + c->name + ".raw";
        // An ofstream creates no directories, so DIR must exist; a failed open leaves the stream
        // failed, which the check after the write catches.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(c->samples.data()),
                  static_cast<std::streamsize>(c->samples.size() * sizeof(float)));
        if (!out) {
            std::fprintf(stderr, "dump_sounds: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s %.3f s\n", path.c_str(), static_cast<double>(c->length));
    }
    return 0;
}
