/*
 * Hands out linked GL programs, taking them from binaries kept on disk when possible and compiling
 * the sources otherwise. A kept file holds magic, key length, key, binary format, binary length,
 * checksum and binary, in that order; load and store must agree on this layout. The key ties a
 * file to the driver's strings and to both shader sources, so a change in either leads to a
 * rebuild. Trouble with the cache itself costs a compile and is not reported as a build error. The
 * calls that reach GL need a current context.
 */
#include <epoxy/gl.h>
// epoxy before any other GL header.
#include "engine/platform/gl3/GlProgramCache.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"

namespace sp {
namespace {

// Compared before anything else in a kept file is read, so changing these bytes makes load discard
// the files written before.
constexpr char kMagic[8] = {'S', 'P', 'G', 'L', 'P', 'R', 'G', '1'};
/// A kept file larger than this is not a program of ours.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

// Passing an earlier result as h continues that hash, as if the byte strings had been joined. The
// checksum and the key both rely on this.
uint64_t fnv1a(std::string_view bytes, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// glGetString returns null on an error, and a std::string must not be built from null.
std::string glText(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}

// Numbers are written in the machine's own byte order, which Reader copies back unchanged.
void putU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void putU64(std::string& out, uint64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

/// Reads fixed-size values from the front of a byte string; false once it runs short.
struct Reader {
    // Views into the caller's bytes, which must outlive both the reader and the views it hands
    // out.
    std::string_view rest;
    template <class T> bool take(T& v) {
        if (rest.size() < sizeof v) return false;
        std::memcpy(&v, rest.data(), sizeof v);
        rest.remove_prefix(sizeof v);
        return true;
    }
    bool take(std::string_view& v, size_t n) {
        if (rest.size() < n) return false;
        v = rest.substr(0, n);
        rest.remove_prefix(n);
        return true;
    }
};

// Returns 0 on failure, with nothing left to delete. The driver's log is cut to fit the buffer.
GLuint compileShader(GLenum kind, const std::string& src, std::string* error) {
    const GLuint s = glCreateShader(kind);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader compile failed: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint buildProgram(const std::string& vs, const std::string& fs, bool retrievable, std::string* error) {
    const GLuint v = compileShader(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    const GLuint f = compileShader(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    const GLuint p = glCreateProgram();
    // The hint takes effect at the next link, so it has to be set before glLinkProgram.
    if (retrievable) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader deleted while attached lives on until it is detached, so detaching first lets both
    // go now, whether or not the link succeeded.
    glDetachShader(p, v);
    glDetachShader(p, f);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("shader link failed: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace

// An empty result turns the cache off, see program(). With no usable XDG_CACHE_HOME, HOME=/home/u
// and game folder "demo" give /home/u/.cache/demo/gl-programs.
std::string GlProgramCache::defaultFolder(std::string_view gameFolder) {
    if (gameFolder.empty()) return {};
    const std::string inFolder = std::string(gameFolder) + "/gl-programs";
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // The XDG rules ignore a relative XDG_CACHE_HOME.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/" + inFolder;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.cache/" + inFolder;
    return {};
}

GlProgramCache::GlProgramCache(std::string folder) : folder_(std::move(folder)) {}

// The version and extension test comes first because older desktop GL does not know the query
// below. A driver may also support the calls yet offer no formats, which counts as no.
bool GlProgramCache::binariesOffered() {
    if (epoxy_is_desktop_gl() && epoxy_gl_version() < 41 && !epoxy_has_gl_extension("GL_ARB_get_program_binary"))
        return false;
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    return formats > 0;
}

std::string GlProgramCache::pathOf(const std::string& name) const { return folder_ + "/" + name + ".bin"; }

std::string GlProgramCache::keyFor(const std::string& vertex, const std::string& fragment) {
    std::string key = glText(GL_VENDOR) + "\n" + glText(GL_RENDERER) + "\n" + glText(GL_VERSION) + "\n" +
                      glText(GL_SHADING_LANGUAGE_VERSION) + "\n";
    uint64_t h = fnv1a(vertex);
    // The zero byte separates the sources, so "ab" + "c" and "a" + "bc" hash differently. Its
    // length is given because a plain "\0" would make an empty view.
    h = fnv1a(std::string_view("\0", 1), h);
    h = fnv1a(fragment, h);
    putU64(key, h);
    return key;
}

// The caller gets a program name to own, or 0 with error set when the build fails. Each name needs
// its own pair of sources: two pairs sharing one name would keep discarding each other's file.
unsigned GlProgramCache::program(const std::string& name, const std::string& vertex, const std::string& fragment,
                                 std::string* error) {
    // A negative value means the driver has not been asked yet; the answer is then kept for later
    // calls.
    if (offered_ < 0) offered_ = !folder_.empty() && binariesOffered() ? 1 : 0;
    if (offered_ == 0) {
        ++counts_.compiled;
        return buildProgram(vertex, fragment, false, error);
    }
    const std::string key = keyFor(vertex, fragment);
    const std::string path = pathOf(name);
    if (const unsigned kept = load(path, key)) {
        ++counts_.loaded;
        return kept;
    }
    ++counts_.compiled;
    const unsigned built = buildProgram(vertex, fragment, true, error);
    if (built) store(path, key, built);
    return built;
}

unsigned GlProgramCache::load(const std::string& path, const std::string& key) {
    std::error_code ec;
    // symlink_status does not follow links, so a symbolic link fails the regular file test below
    // and is left in place.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::exists(status)) return 0;
    // Only a plain file of a sensible size is read; anything else in its place is left alone
    // (it is not ours to remove) and the program is built without the cache.
    if (!std::filesystem::is_regular_file(status)) return 0;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileBytes) {
        discard(path);
        return 0;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Reader r{bytes};
    std::string_view magic, storedKey, binary;
    uint32_t keyLength = 0, format = 0, length = 0;
    uint64_t checksum = 0;
    // The reads depend on their order, since each length must be known before the bytes it
    // measures. A damaged length larger than what remains fails in take, and leftover bytes at the
    // end reject the file too.
    const bool whole = r.take(magic, sizeof kMagic) && magic == std::string_view(kMagic, sizeof kMagic) &&
                       r.take(keyLength) && r.take(storedKey, keyLength) && r.take(format) && r.take(length) &&
                       r.take(checksum) && r.take(binary, length) && r.rest.empty();
    // The checksum chains key, format and binary exactly as store does, and is compared before the
    // driver sees the binary.
    if (!whole || storedKey != key ||
        checksum != fnv1a(binary, fnv1a(std::string_view(reinterpret_cast<const char*>(&format), sizeof format),
                                        fnv1a(storedKey)))) {
        discard(path);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glProgramBinary(p, format, binary.data(), static_cast<GLsizei>(binary.size()));
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        // The driver may refuse a binary it once made (after an update that kept its version).
        glDeleteProgram(p);
        discard(path);
        return 0;
    }
    return p;
}

// Every early return here leaves the program usable; it is simply compiled again next time.
void GlProgramCache::store(const std::string& path, const std::string& key, unsigned program) {
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0 || static_cast<std::uintmax_t>(length) > kMaxFileBytes) return;
    std::string binary(static_cast<size_t>(length), '\0');
    GLenum format = 0;
    GLsizei written = 0;
    glGetProgramBinary(program, length, &written, &format, binary.data());
    if (written <= 0) return;
    // The driver may write fewer bytes than it announced, and the length and checksum below must
    // cover just those written.
    binary.resize(static_cast<size_t>(written));
    const auto format32 = static_cast<uint32_t>(format);
    std::string out(kMagic, sizeof kMagic);
    putU32(out, static_cast<uint32_t>(key.size()));
    out += key;
    putU32(out, format32);
    putU32(out, static_cast<uint32_t>(binary.size()));
    putU64(out, fnv1a(binary, fnv1a(std::string_view(reinterpret_cast<const char*>(&format32), sizeof format32),
                                    fnv1a(key))));
    out += binary;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
        Log::info("the GL program cache cannot use " + folder_ + ": " + ec.message());
        return;
    }
    std::string error;
    if (!AtomicFile::write(path, out, error)) {
        Log::info("the GL program cache cannot keep a program: " + error);
        return;
    }
    ++counts_.stored;
}

// A failed removal is ignored and still counted. After a discard, program() builds afresh and
// tries to store a new file at the same path.
void GlProgramCache::discard(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    ++counts_.discarded;
}

}  // namespace sp
