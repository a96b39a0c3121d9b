/*
 * Draws a world's canvases with OpenGL, in the order UiSystem sorts them. For each canvas, Collect
 * asks its graphics for meshes and Append moves them to screen pixels on the CPU, joining
 * neighbours that share a texture into one batch. Draw then sends the vertices and indices and
 * issues one call per batch. GL objects are made on the first Draw and freed by Release, so both
 * need the GL context to be current. Textures are sent again when their version changes.
 */
#include "engine/ui/ui_renderer.h"

#include <epoxy/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_texture.h"

namespace rf {
namespace {
// GLSL shared by desktop GL 3.3 and GLES 3.0; the version line is chosen at run time.
const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aCoverage;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vCoverage;
void main() {
  vUv = aUv;
  vColor = aColor;
  vCoverage = aCoverage;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";
// A one-channel texture holds coverage in red. It is read as white with that value as alpha, so
// the vertex colour alone decides the letters' colour.
const char* kFragment = R"(
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
in float vCoverage;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  if (vCoverage > 0.5) t = vec4(1.0, 1.0, 1.0, t.r);
  fragColor = t * vColor;
}
)";

// The field order and types must match the attribute pointers set in Init and the locations in the
// vertex shader. Positions are screen pixels, which the shader maps to -1..1.
struct GpuVertex {
  float x, y, u, v;
  uint8_t rgba[4];
  float coverage;
};

// A run of indices drawn with one texture. `first` counts indices, not bytes.
struct Batch {
  GLuint texture;
  uint32_t first, count;
};

// The clamp keeps a bright tint from wrapping around in eight bits; 0.5 becomes 128.
uint8_t ToByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// A failed compile is just logged here. The shader is returned all the same, and the link in Init
// then fails.
GLuint Compile(GLenum kind, const char* body) {
  std::string src = epoxy_is_desktop_gl() ? "#version 330 core\n" : "#version 300 es\nprecision mediump float;\n";
  src += body;
  GLuint s = glCreateShader(kind);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char msg[1024];
    glGetShaderInfoLog(s, sizeof msg, nullptr, msg);
    log::Error(std::string("UI shader: ") + msg);
  }
  return s;
}
}  // namespace

struct UiRenderer::Impl {
  bool tried = false, ready = false;
  GLuint program = 0, vao = 0, vbo = 0, ibo = 0, white = 0;
  GLint screenLoc = -1;
  std::vector<UiTexture*> uploaded;
  std::vector<GpuVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<Batch> batches;
  UiMesh mesh;
  int drawCalls = 0;

  bool Init() {
    // Set before any work, so a failed setup is not attempted again on each frame.
    tried = true;
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion and go away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      log::Error("UI shader program does not link");
      return false;
    }
    screenLoc = glGetUniformLocation(program, "uScreen");
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The vertex array object remembers this binding, so it has to be made while `vao` is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    auto stride = GLsizei(sizeof(GpuVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(GpuVertex, x));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(GpuVertex, u));
    glEnableVertexAttribArray(2);
    // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (void*)offsetof(GpuVertex, rgba));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(GpuVertex, coverage));
    glBindVertexArray(0);
    const uint8_t px[4] = {255, 255, 255, 255};
    // Meshes without a texture sample this white pixel, which lets one shader serve plain and
    // textured graphics.
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // The default minifying filter expects mipmaps; without this the texture would be incomplete
    // and not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ready = true;
    return true;
  }

  // Returns the GL texture for `t`, sending its pixels when it is new or its version has changed.
  // The pointer stays in `uploaded`, so the texture must outlive Release, which writes to it.
  GLuint Upload(UiTexture* t) {
    if (!t) return white;
    if (t->glId && t->uploadedVersion == t->version) return t->glId;
    if (!t->glId) {
      glGenTextures(1, &t->glId);
      uploaded.push_back(t);
    }
    glBindTexture(GL_TEXTURE_2D, t->glId);
    // Rows are packed without padding. With the default alignment of 4, a one-channel row 5 wide
    // would be read as 8 bytes and the image would skew.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool coverage = t->channels == 1;
    glTexImage2D(GL_TEXTURE_2D, 0, coverage ? GL_R8 : GL_RGBA8, t->width, t->height, 0, coverage ? GL_RED : GL_RGBA,
                 GL_UNSIGNED_BYTE, t->pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t->uploadedVersion = t->version;
    return t->glId;
  }

  // Every graphic of the canvas, in draw order, into one vertex list split by texture.
  void Collect(Canvas& canvas) {
    vertices.clear();
    indices.clear();
    batches.clear();
    for (Graphic* g : UiSystem::GraphicsOf(canvas)) {
      mesh.Clear();
      g->BuildMesh(mesh);
      Append(g->gameObject()->transform().localToWorld(), g->tint);
    }
    // The gamepad focus frame goes over everything else on its canvas.
    mesh.Clear();
    Mat4 frame{1};
    if (UiSystem::Of(canvas.world()).navigation().BuildFrame(canvas, mesh, frame)) Append(frame, Color{1, 1, 1, 1});
  }

  // The mesh in `mesh`, taken to the screen by `m` and tinted, at the end of the batches.
  void Append(const Mat4& m, Color tint) {
    if (mesh.indices.empty()) return;
    bool coverage = mesh.texture && mesh.texture->channels == 1;
    GLuint tex = Upload(mesh.texture);
    // Mesh indices count from zero, so they are shifted by the vertices already present: after 8
    // vertices, index 2 becomes 10.
    auto base = uint32_t(vertices.size());
    for (const UiVertex& v : mesh.vertices) {
      // Applying the matrix here, not in the shader, lets graphics with different transforms share
      // a draw call.
      Vec4 p = m * Vec4(v.position, 0, 1);
      Color c = v.color * tint;
      vertices.push_back({p.x, p.y, v.uv.x, v.uv.y, {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)},
                          coverage ? 1.0f : 0.0f});
    }
    // Joins the last batch only, never an earlier one, as that would change what overlaps what.
    // Textures A, B, A give three batches.
    if (batches.empty() || batches.back().texture != tex) batches.push_back({tex, uint32_t(indices.size()), 0});
    for (uint32_t i : mesh.indices) indices.push_back(base + i);
    batches.back().count += uint32_t(mesh.indices.size());
  }
};

UiRenderer::UiRenderer() : _impl(std::make_unique<Impl>()) {}
// Makes no GL calls, so Release has to run first, while the context is still there.
UiRenderer::~UiRenderer() = default;

int UiRenderer::lastDrawCalls() const { return _impl->drawCalls; }

// `width` and `height` are the target's size in pixels. Returns false when the GL setup failed,
// and then draws nothing.
bool UiRenderer::Draw(World& world, int width, int height) {
  Impl& d = *_impl;
  d.drawCalls = 0;
  if (!d.ready && (d.tried || !d.Init())) return false;
  UiSystem& ui = UiSystem::Of(world);
  // Rectangles must be up to date before Collect reads their transforms and meshes.
  ui.Layout();
  // These four switches are put back at the end. Other state, such as the viewport, blend function
  // and program, stays changed for the caller.
  GLboolean depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE), blend = glIsEnabled(GL_BLEND),
            scissor = glIsEnabled(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that it builds up in the target: 0.5 over an empty pixel leaves
  // 0.5, where the colour factors would leave 0.25.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(d.program);
  glUniform2f(d.screenLoc, float(width), float(height));
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(d.vao);
  for (Canvas* c : ui.SortedCanvases()) {
    d.Collect(*c);
    if (d.indices.empty()) continue;
    glBindBuffer(GL_ARRAY_BUFFER, d.vbo);
    // Respecifying the whole buffer lets the driver hand out new storage while earlier canvases'
    // draws still use the old.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(d.vertices.size() * sizeof(GpuVertex)), d.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.indices.size() * sizeof(uint32_t)), d.indices.data(),
                 GL_STREAM_DRAW);
    for (const Batch& b : d.batches) {
      glBindTexture(GL_TEXTURE_2D, b.texture);
      // With an index buffer bound, the last argument is a byte offset: a `first` of 6 becomes 24.
      glDrawElements(GL_TRIANGLES, GLsizei(b.count), GL_UNSIGNED_INT, (void*)(uintptr_t(b.first) * sizeof(uint32_t)));
      ++d.drawCalls;
    }
  }
  glBindVertexArray(0);
  if (depth) glEnable(GL_DEPTH_TEST);
  if (cull) glEnable(GL_CULL_FACE);
  if (!blend) glDisable(GL_BLEND);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  return true;
}

void UiRenderer::Release() {
  Impl& d = *_impl;
  if (!d.ready) return;
  for (UiTexture* t : d.uploaded) {
    glDeleteTextures(1, &t->glId);
    // A zero id makes Upload create the texture anew if drawing resumes.
    t->glId = 0;
    t->uploadedVersion = 0;
  }
  d.uploaded.clear();
  glDeleteTextures(1, &d.white);
  glDeleteBuffers(1, &d.vbo);
  glDeleteBuffers(1, &d.ibo);
  glDeleteVertexArrays(1, &d.vao);
  glDeleteProgram(d.program);
  // Clears `tried` as well as `ready`, so a later Draw sets everything up again.
  d = Impl{};
}

}  // namespace rf
