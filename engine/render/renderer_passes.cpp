// The transparent pass: blended meshes, particles and lines, back to front.
#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_registry.h"
#include "engine/render/renderer_impl.h"

namespace rf {
using render_detail::FrameLighting;
using render_detail::SpriteVertex;
using render_detail::TransparentEntry;

namespace {
void Put(std::vector<SpriteVertex>& out, Vec3 p, Color c, Vec2 uv) {
  out.push_back({{p.x, p.y, p.z}, {c.r, c.g, c.b, c.a}, {uv.x, uv.y}});
}

// Emits two unindexed triangles, a-b-c and a-c-d, so each call appends six vertices. Colour
// changes only from the near edge (ca) to the far edge (cb). uvA belongs to corner a and uvB to
// corner c; b and d mix the two.
void PutQuad(std::vector<SpriteVertex>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color ca, Color cb,
             Vec2 uvA, Vec2 uvB) {
  // a-b along the near edge, d-c along the far edge; no culling for sprites.
  Put(out, a, ca, {uvA.x, uvA.y});
  Put(out, b, ca, {uvB.x, uvA.y});
  Put(out, c, cb, {uvB.x, uvB.y});
  Put(out, a, ca, {uvA.x, uvA.y});
  Put(out, c, cb, {uvB.x, uvB.y});
  Put(out, d, cb, {uvA.x, uvB.y});
}
}  // namespace

// Appends to spriteVerts without clearing it, so the caller notes the size beforehand to know
// where this system starts. The result counts vertices, not particles: 10 particles return 60.
size_t Renderer::Impl::BuildParticles(const ParticleSystem& ps, Vec3 right, Vec3 up) {
  size_t before = spriteVerts.size();
  for (const Particle& p : ps.particles()) {
    float h = ps.SizeOf(p) * 0.5f;
    Color c = ps.ColorOf(p);
    Vec3 r = right * h, u = up * h, at = ps.WorldPosition(p);
    PutQuad(spriteVerts, at - r - u, at + r - u, at + r + u, at - r + u, c, c, {0, 0}, {1, 1});
  }
  return spriteVerts.size() - before;
}

size_t Renderer::Impl::BuildLine(const LineRenderer& line, Vec3 cameraPos) {
  size_t before = spriteVerts.size();
  int n = line.positionCount();
  // A single point has no segment. Leaving here also keeps n - 1, the divisor below, from being
  // zero.
  if (n < 2) return 0;
  std::vector<Vec3> pts(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) pts[size_t(i)] = line.WorldPosition(i);
  // Each point gets a side vector across the line and toward neither end, facing the camera.
  std::vector<Vec3> side(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    // The direction at an inner point runs from its previous to its next neighbour, which averages
    // the bend; the clamped indices make the two ends use their only segment. With three points,
    // point 1 uses pts[2] - pts[0] and point 0 uses pts[1] - pts[0].
    Vec3 t = pts[std::min(i + 1, pts.size() - 1)] - pts[i > 0 ? i - 1 : 0];
    float f = float(i) / float(n - 1);
    float width = math::Lerp(line.startWidth, line.endWidth, f);
    Vec3 s = math::Normalize(glm::cross(t, cameraPos - pts[i]));
    side[i] = s * (width * 0.5f);
  }
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    float f0 = float(i) / float(n - 1), f1 = float(i + 1) / float(n - 1);
    Color c0 = math::Lerp(line.startColor, line.endColor, f0);
    Color c1 = math::Lerp(line.startColor, line.endColor, f1);
    // Both quads at a joint use the same side vector there, so the ribbon has no gap at a bend.
    // The v coordinate runs once over the whole line by point index, not by length: three points
    // give 0, 0.5 and 1.
    PutQuad(spriteVerts, pts[i] - side[i], pts[i] + side[i], pts[i + 1] + side[i + 1], pts[i + 1] - side[i + 1], c0,
            c1, {0, f0}, {1, f1});
  }
  return spriteVerts.size() - before;
}

// Fills spriteVerts and returns entries that point into it by offset, so the vector may reallocate
// while it grows. The entries hold until the next call clears it, and their material pointers are
// borrowed.
std::vector<TransparentEntry> Renderer::Impl::CollectTransparent(World& world, Camera& cam,
                                                                const std::vector<size_t>& transparent) {
  RenderRegistry& reg = RenderRegistry::Of(world);
  Vec3 camPos = cam.transform().position();
  Vec3 camFwd = cam.transform().forward();
  std::vector<TransparentEntry> entries;
  for (size_t i : transparent)
    entries.push_back({glm::dot(items[i].center - camPos, camFwd), 0, i, 0, nullptr, items[i].blend == BlendMode::Additive});
  spriteVerts.clear();
  Vec3 right = cam.transform().right(), up = cam.transform().up();
  for (ParticleSystem* ps : reg.particleSystems) {
    // Skipping empty systems also protects the division by the particle count below.
    if (ps->particles().empty() || !(cam.cullingMask & (1u << ps->gameObject()->layer()))) continue;
    size_t first = spriteVerts.size();
    Vec3 c(0);
    for (const Particle& p : ps->particles()) c += ps->WorldPosition(p);
    c /= float(ps->particles().size());
    size_t count = BuildParticles(*ps, right, up);
    const Material* m = ps->material.get();
    // A whole system sorts as one entry at the mean of its particles, so its own particles are
    // drawn in stored order and are never interleaved with other entries.
    entries.push_back({glm::dot(c - camPos, camFwd), 1, first, count, m, m && m->blend == BlendMode::Additive});
  }
  for (LineRenderer* line : reg.lineRenderers) {
    if (!(cam.cullingMask & (1u << line->gameObject()->layer()))) continue;
    size_t first = spriteVerts.size();
    size_t count = BuildLine(*line, camPos);
    if (!count) continue;
    // A line sorts by the midpoint of its two end points; the points between them do not count.
    Vec3 c = (line->WorldPosition(0) + line->WorldPosition(line->positionCount() - 1)) * 0.5f;
    const Material* m = line->material.get();
    entries.push_back({glm::dot(c - camPos, camFwd), 2, first, count, m, m && m->blend == BlendMode::Additive});
  }
  // Farthest first, since blending depends on what is already drawn. Being stable, it keeps
  // entries of equal depth in the order they were added: meshes, then particles, then lines.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TransparentEntry& a, const TransparentEntry& b) { return a.depth > b.depth; });
  return entries;
}

void Renderer::Impl::TransparentPass(World& world, Camera& cam, const std::vector<size_t>& transparent,
                                     const FrameLighting& l) {
  std::vector<TransparentEntry> entries = CollectTransparent(world, cam, transparent);
  if (entries.empty()) return;
  Vec3 camPos = cam.transform().position();

  // One upload for the meshes (in drawing order) and one for the sprites.
  instances.clear();
  std::vector<size_t> slot(entries.size(), 0);
  for (size_t e = 0; e < entries.size(); ++e)
    if (entries[e].kind == 0) {
      // Instances are packed without the sprite entries, so an entry's position differs from its
      // instance index. For mesh, line, mesh the slots are 0, 0 and 1, and the line's 0 is never
      // read.
      slot[e] = instances.size();
      instances.push_back(items[entries[e].index].instance);
    }
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(gl::Instance)), instances.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(spriteVerts.size() * sizeof(SpriteVertex)), spriteVerts.data(),
               GL_STREAM_DRAW);

  Mat4 viewProj = cam.viewProjectionMatrix();
  glEnable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  // Blended surfaces are still tested against the opaque depth but write none, so a near one does
  // not cut away another drawn after it.
  glDepthMask(GL_FALSE);
  int current = -1;  // program in use: 0 lit, 1 sprite
  BeginLitPass(viewProj, l, camPos);
  // Null when the sprite program does not build; the loop then skips particles and lines but still
  // draws the meshes.
  const render_detail::SpriteProgram* sp = SpriteVariant(l.fogMode);
  for (size_t e = 0; e < entries.size(); ++e) {
    const TransparentEntry& en = entries[e];
    // Additive entries keep the full background. Source 1 with alpha 0.25 over 0.8 gives 0.25 +
    // 0.6 = 0.85 when blended normally, but 0.25 + 0.8 = 1.05 when added.
    glBlendFunc(GL_SRC_ALPHA, en.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    if (en.kind == 0) {
      if (current != 0) {
        glEnable(GL_CULL_FACE);
        current = 0;
      }
      if (!UseLitProgram(items[en.index])) continue;
      SetItemState(items[en.index]);
      DrawMeshInstances(items[en.index], slot[e], 1);
      ++stats.instances;
      continue;
    }
    if (!sp) continue;
    if (current != 1) {
      glUseProgram(sp->id);
      // The lit program must be put back in use after the sprites.
      litInUse = nullptr;
      glUniformMatrix4fv(sp->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
      glUniform1i(sp->tex, 0);
      glUniform4fv(sp->fog, 1, glm::value_ptr(l.fog));
      glUniform3fv(sp->fogColor, 1, glm::value_ptr(l.fogColor));
      glUniform3fv(sp->cameraPos, 1, glm::value_ptr(camPos));
      glDisable(GL_CULL_FACE);
      glBindVertexArray(spriteVao);
      current = 1;
    }
    GLuint tex = en.material && en.material->mainTexture ? cache.Texture(en.material->mainTexture.shared()) : 0;
    // Particles without a texture are soft dots; lines without one are solid.
    glBindTexture(GL_TEXTURE_2D, tex ? tex : en.kind == 1 ? dot : white);
    glDrawArrays(GL_TRIANGLES, GLint(en.index), GLsizei(en.count));
    ++stats.drawCalls;
    stats.triangles += long(en.count / 3);
  }
  // Depth writes must come back on, because the mask also applies to glClear and would leave the
  // next depth clear without effect.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace rf
