#pragma once
#include <string>

#include "engine/platform/gl3/GlProgramCache.h"

namespace sp {

/// The renderer's shader programs, from one source for OpenGL 3.3 core and OpenGL ES 3.0: only
/// the version line (and GLSL ES's default precision) differs, chosen from the current context.
/// Each is taken from the program cache when it holds a good binary of it.
class GlShaders {
public:
    /// Lit, instanced meshes.
    static unsigned meshProgram(GlProgramCache& cache, std::string* error);
    /// Camera-facing quads and the screen layer: pictures, particle dots, soft shadows and
    /// rounded panels (GlQuadProgram).
    static unsigned quadProgram(GlProgramCache& cache, std::string* error);
    /// The location of a uniform of `program` (-1 when the driver dropped it).
    static int uniform(unsigned program, const char* name);
};

}  // namespace sp
