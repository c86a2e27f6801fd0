#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace sp {

/// Keeps linked GL programs between runs as the driver's own program binaries
/// (glProgramBinary: OpenGL 4.1 / ARB_get_program_binary, OpenGL ES 3.0), one file per program in
/// a folder of the user's cache, so a later start skips compiling and linking them.
///
/// A file holds the driver's identity (vendor, renderer, version and shading language version),
/// a checksum of the program's source, the binary's format and length and a checksum of it all.
/// A file that does not match (another driver or version, other sources), that is damaged or
/// short, or whose binary the driver refuses is removed and the program is built from source
/// and stored again. A folder that cannot be made or written only means nothing is kept; the
/// programs are built as without a cache.
class GlProgramCache {
public:
    /// Counts of what the programs of this run came from.
    struct Counts {
        int loaded = 0;     ///< taken from a kept binary
        int compiled = 0;   ///< built from source
        int stored = 0;     ///< written to the folder after being built
        int discarded = 0;  ///< kept files thrown away (stale, damaged or refused)
    };

    /// The default folder: $XDG_CACHE_HOME/<gameFolder>/gl-programs, else
    /// ~/.cache/<gameFolder>/gl-programs (empty when neither is known).
    static std::string defaultFolder(std::string_view gameFolder);

    /// folder empty: nothing is kept, every program is built from source.
    explicit GlProgramCache(std::string folder = {});

    /// A linked program of the vertex and fragment sources (each given whole, version line
    /// included), from the kept binary named `name` when it is good, else built (and kept).
    /// 0 and `error` when the sources do not compile or link. Needs a current GL context.
    unsigned program(const std::string& name, const std::string& vertex, const std::string& fragment,
                     std::string* error);

    /// Whether the current context can hand out and take program binaries.
    static bool binariesOffered();

    const std::string& folder() const { return folder_; }
    const Counts& counts() const { return counts_; }

private:
    std::string pathOf(const std::string& name) const;
    /// The driver's identity and the sources' checksum, as kept in a file.
    static std::string keyFor(const std::string& vertex, const std::string& fragment);
    unsigned load(const std::string& path, const std::string& key);
    void store(const std::string& path, const std::string& key, unsigned program);
    void discard(const std::string& path);

    std::string folder_;
    Counts counts_;
    int offered_ = -1;  ///< binariesOffered(), asked once: -1 not yet
};

}  // namespace sp
