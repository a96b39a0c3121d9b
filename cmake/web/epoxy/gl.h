#pragma once
// The browser build draws with WebGL2, which is OpenGL ES 3.0: the renderer's GLES 3 path. This
// header stands in for libepoxy's there, with the two queries the renderer asks of it.
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

inline bool epoxy_is_desktop_gl() { return false; }
inline int epoxy_gl_version() { return 30; }
