#pragma once
// Shader programs of the renderer (GL only; private to engine/render).
#include <epoxy/gl.h>

#include <string>

namespace rf::gl {

enum class ProgramKind { Lit, Shadow, Sky, SkyBake, SkyPlain, SkyBand, SkyCloud, Sun, Sprite };

/// Compiles and links one program with `defines` ("#define NAME VALUE" lines) before its source:
/// the lit program knows UNLIT, WORLD_UV, CUTOUT, SHADOW_TAPS (0, 1, 2, 4) and FOG_MODE (0 off,
/// 1 linear, 2 exponential, 3 exponential squared), the sprite program FOG_MODE. 0 with `error`
/// set when the driver refuses it.
GLuint BuildProgram(ProgramKind kind, const std::string& defines, std::string& error);

}  // namespace rf::gl
