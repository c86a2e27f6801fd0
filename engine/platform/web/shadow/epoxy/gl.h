#pragma once
// The browser build's stand-in for libepoxy: WebGL 2 is OpenGL ES 3.0, whose functions
// Emscripten links directly. The GL 3 renderer's files include this in place of <epoxy/gl.h>
// (the browser build puts this folder first on the include path).
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <cstring>

/// WebGL is never desktop GL: the renderer takes its OpenGL ES 3.0 path.
inline bool epoxy_is_desktop_gl() { return false; }
/// WebGL 2 is OpenGL ES 3.0 (libepoxy's numbering: 30).
inline int epoxy_gl_version() { return 30; }

/// Whether the context offers the extension (Emscripten names WebGL's extensions "GL_" + name).
inline bool epoxy_has_gl_extension(const char* name) {
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!list || !name) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[n] == '\0' || p[n] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}
