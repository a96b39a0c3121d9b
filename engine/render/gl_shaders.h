#pragma once
// Shader programs of the renderer (GL only; private to engine/render).
#include <epoxy/gl.h>

#include <string>

namespace rf::gl {

enum class ProgramKind { Lit, Shadow, Sky, Sprite };

/// Compiles and links one program; 0 with `error` set when the driver refuses it.
GLuint BuildProgram(ProgramKind kind, std::string& error);

}  // namespace rf::gl
