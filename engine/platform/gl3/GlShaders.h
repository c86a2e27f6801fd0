#pragma once
#include <string>

namespace sp {

/// The renderer's shader programs, from one source for OpenGL 3.3 core and OpenGL ES 3.0: only
/// the version line (and GLSL ES's default precision) differs, chosen from the current context.
class GlShaders {
public:
    /// Lit, instanced meshes.
    static unsigned meshProgram(std::string* error);
    /// Camera-facing quads: pictures, particle dots and soft shadows.
    static unsigned spriteProgram(std::string* error);
    /// The screen layer: textured quads and rounded panels.
    static unsigned uiProgram(std::string* error);
    /// The location of a uniform of `program` (-1 when the driver dropped it).
    static int uniform(unsigned program, const char* name);
};

}  // namespace sp
