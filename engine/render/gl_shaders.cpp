// The renderer's shaders. They stick to what GLSL ES 3.00 also has, so only the version line
// changes on phones and in browsers.
#include "engine/render/gl_shaders.h"

#include <vector>

namespace rf::gl {
namespace {

// Software rasterisers run both sides of every branch, so features a draw does not use are
// compiled out (the defines of each program) rather than switched off by uniforms.
constexpr const char* kFogFunction = R"(
uniform vec4 uFog;  // unused, start, end, density
uniform vec3 uFogColor;
uniform vec3 uCameraPos;
vec3 ApplyFog(vec3 color, vec3 worldPos) {
#if FOG_MODE == 0
  return color;
#else
  float d = distance(worldPos, uCameraPos);
#if FOG_MODE == 1
  float f = clamp((uFog.z - d) / max(uFog.z - uFog.y, 0.001), 0.0, 1.0);
#elif FOG_MODE == 2
  float f = exp(-uFog.w * d);
#else
  float f = exp(-(uFog.w * d) * (uFog.w * d));
#endif
  return mix(uFogColor, color, f);
#endif
}
)";

// Takes the model matrix as four columns from the per-instance attributes, so one draw call can
// cover many objects. Dividing the normal by the squared scales works only while the columns are
// at right angles: with scale (2, 1, 1) the normal (1, 1, 0) becomes (0.25, 1, 0), then (0.5, 1,
// 0) after the matrix, which is what the inverse transpose gives. The floor of 1e-8 keeps an axis
// scaled to zero from dividing by zero. A parallel projection leaves w at 1, so the shadow
// coordinates need no division per pixel.
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aM0;
layout(location = 4) in vec4 aM1;
layout(location = 5) in vec4 aM2;
layout(location = 6) in vec4 aM3;
layout(location = 7) in vec4 aColor;
layout(location = 8) in vec4 aEmission;  // rgb emission, a: receives shadows
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec4 uTexST;
uniform float uNormalBias;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
flat out vec4 vColor;
flat out vec4 vEmission;
out vec3 vShadow;  // shadow map coordinates (0..1) and depth: the sun's projection is parallel
void main() {
  mat4 m = mat4(aM0, aM1, aM2, aM3);
  vec4 w = m * vec4(aPos, 1.0);
  // Inverse transpose of rotation x scale without inverting: divide by the squared scales.
  vec3 s2 = vec3(dot(aM0.xyz, aM0.xyz), dot(aM1.xyz, aM1.xyz), dot(aM2.xyz, aM2.xyz));
  vec3 n = normalize(mat3(m) * (aNormal / max(s2, vec3(1e-8))));
  vWorld = w.xyz;
  vNormal = n;
  vUv = aUv * uTexST.xy + uTexST.zw;
  vColor = aColor;
  vEmission = aEmission;
#if SHADOW_TAPS > 0
  vShadow = (uLightViewProj * vec4(w.xyz + n * uNormalBias, 1.0)).xyz * 0.5 + 0.5;
#else
  vShadow = vec3(0.0);
#endif
  gl_Position = uViewProj * w;
}
)";

// Must follow the fog function in the source, which declares uCameraPos for the shadow fade as
// well as ApplyFog. Shadow taps are skipped for faces turned from the light, which get no direct
// light anyway. With a fade from 50 to 60 metres, a pixel at 55 takes half of its sampled shadow.
// A strength of 0.85 leaves 15% of the direct light in full shadow, and ambient runs from 1.0 of
// its colour facing up to 0.6 facing down. Splat weights are divided by their sum, so the layers
// keep their brightness when the map's channels do not add up to one.
constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
flat in vec4 vColor;
flat in vec4 vEmission;
in vec3 vShadow;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform vec3 uLightDir;    // the way the light travels
uniform vec3 uLightColor;  // colour x intensity
uniform vec3 uAmbient;
uniform vec4 uShadow;      // unused, strength, unused, depth bias
uniform vec2 uShadowTexel;
uniform vec2 uShadowFade;  // metres from the camera where shadows start and finish fading out
uniform vec4 uTexST;
uniform float uCutoff;
out vec4 fragColor;

#ifdef SPLAT
uniform sampler2D uSplatMap;
uniform sampler2D uLayer0;
uniform sampler2D uLayer1;
uniform sampler2D uLayer2;
uniform sampler2D uLayer3;
uniform vec4 uLayerTiles;
vec4 SplatColor() {
  vec4 w = texture(uSplatMap, vUv);
  w /= max(w.r + w.g + w.b + w.a, 0.001);
  vec2 p = vWorld.xz;
  return texture(uLayer0, p * uLayerTiles.x) * w.r + texture(uLayer1, p * uLayerTiles.y) * w.g +
         texture(uLayer2, p * uLayerTiles.z) * w.b + texture(uLayer3, p * uLayerTiles.w) * w.a;
}
#endif

#if SHADOW_TAPS > 0
float SampleShadow() {
  vec3 p = vShadow;
  float z = p.z - uShadow.w;
#if SHADOW_TAPS == 1
  // One comparison, filtered over 2 x 2 texels by the sampler.
  float lit = texture(uShadowMap, vec3(p.xy, z));
#elif SHADOW_TAPS == 2
  // Two bilinear 2 x 2 comparisons half a texel apart along a diagonal: edges about two texels wide.
  vec2 o = 0.5 * uShadowTexel;
  float lit = 0.5 * (texture(uShadowMap, vec3(p.xy - o, z)) + texture(uShadowMap, vec3(p.xy + o, z)));
#else
  // Four bilinear 2 x 2 comparisons half a texel apart: a 3 x 3 texel footprint, soft edges
  // about two texels wide, for less than half the taps of a plain 3 x 3 filter.
  vec2 o = 0.5 * uShadowTexel;
  float lit = 0.25 * (texture(uShadowMap, vec3(p.xy + vec2(-o.x, -o.y), z)) + texture(uShadowMap, vec3(p.xy + vec2(o.x, -o.y), z)) +
                      texture(uShadowMap, vec3(p.xy + vec2(-o.x, o.y), z)) + texture(uShadowMap, vec3(p.xy + vec2(o.x, o.y), z)));
#endif
  // Beyond the map nothing is shadowed.
  bool outside = p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0;
  return outside ? 1.0 : lit;
}
#endif

void main() {
#ifdef WORLD_UV
  // Box mapping in metres: the texture tiles evenly however the mesh is scaled.
  vec3 a = abs(vNormal);
  vec2 w = a.x > a.y && a.x > a.z ? vWorld.zy : (a.y > a.z ? vWorld.xz : vWorld.xy);
  vec2 uv = w * uTexST.xy + uTexST.zw;
#else
  vec2 uv = vUv;
#endif
#ifdef SPLAT
  vec4 base = SplatColor() * vColor;
#else
  vec4 base = texture(uTex, uv) * vColor;
#endif
#ifdef CUTOUT
  if (base.a < uCutoff) discard;
#endif
#ifdef UNLIT
  vec3 color = base.rgb + vEmission.rgb;
#else
  vec3 n = normalize(vNormal);
  float ndl = max(dot(n, -uLightDir), 0.0);
  float lit = 1.0;
#if SHADOW_TAPS > 0
  if (vEmission.a > 0.5 && ndl > 0.0) {
    float d = distance(vWorld, uCameraPos);
    lit = mix(SampleShadow(), 1.0, clamp((d - uShadowFade.x) / max(uShadowFade.y - uShadowFade.x, 0.001), 0.0, 1.0));
  }
#endif
  float direct = ndl * (1.0 - uShadow.y * (1.0 - lit));
  // Sky-ish ambient from above, a little less from below, so unlit faces keep their shape.
  vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
  vec3 color = base.rgb * (ambient + uLightColor * direct) + vEmission.rgb;
#endif
  fragColor = vec4(ApplyFog(color, vWorld), base.a);
}
)";

// Reads the position and matrix from the same attribute locations as the lit vertex shader, so a
// vertex array set up for one serves the other. Keep the two in step when a location changes. The
// brackets make this two matrix-vector products instead of a full matrix product per vertex.
constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aM0;
layout(location = 4) in vec4 aM1;
layout(location = 5) in vec4 aM2;
layout(location = 6) in vec4 aM3;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (mat4(aM0, aM1, aM2, aM3) * vec4(aPos, 1.0)); }
)";

// Depth only: the shadow map has no colour to write.
constexpr const char* kShadowFragment = R"(
void main() {}
)";

// Needs no vertex buffer, just a draw of three vertices: ids 0, 1 and 2 give the corners (-1, -1),
// (3, -1) and (-1, 3), which cover the whole screen without a diagonal seam. Depth comes out as
// exactly 1, so against a buffer cleared to 1 a depth test has to accept equal values. The
// direction is left at any length, since the panorama lookup divides it out.
constexpr const char* kSkyVertex = R"(
uniform mat4 uInvViewProj;  // of the camera's rotation, into the sky's own (unturned) frame
out vec3 vDir;
void main() {
  // One triangle over the whole viewport, on the far plane. The far plane's points are an
  // affine function of the screen position, so the view direction interpolates exactly.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 w = uInvViewProj * vec4(p, 1.0, 1.0);
  vDir = w.xyz / w.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Octahedral panorama of the sky (y up): the upper half of the sphere fills the diamond
// |u| + |v| < 1 of the square, the lower half folds over its corners. Cheaper to look up than
// a cube map or an equirectangular image (no face choice, no inverse trigonometry).
constexpr const char* kOctahedral = R"(
vec2 SignNotZero(vec2 v) { return vec2(v.x >= 0.0 ? 1.0 : -1.0, v.y >= 0.0 ? 1.0 : -1.0); }
vec2 ToOctahedral(vec3 d) {
  vec2 p = d.xz / (abs(d.x) + abs(d.y) + abs(d.z));
  if (d.y < 0.0) p = (1.0 - abs(p.yx)) * SignNotZero(p);
  return p * 0.5 + 0.5;
}
vec3 FromOctahedral(vec2 uv) {
  vec2 p = uv * 2.0 - 1.0;
  float y = 1.0 - abs(p.x) - abs(p.y);
  if (y < 0.0) p = (1.0 - abs(p.yx)) * SignNotZero(p);
  return normalize(vec3(p.x, y, p.y));
}
)";

// The sky as the camera sees it: the baked panorama in the view's direction.
constexpr const char* kSkyFragment = R"(
in vec3 vDir;
uniform sampler2D uSkyTex;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uSkyTex, ToOctahedral(vDir)).rgb, 1.0); }
)";

// The sun's disc and glow, added over the sky on a square around the sun only: beyond 16
// degrees the glow is below one step of an 8-bit colour.
constexpr const char* kSunVertex = R"(
uniform mat4 uViewProj;  // of the camera's rotation only
uniform vec3 uSunDir;    // toward the sun
uniform vec3 uSunRight;  // across the square, half its size
uniform vec3 uSunUp;
out vec3 vDir;
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
  vDir = uSunDir + c.x * uSunRight + c.y * uSunUp;
  // On the far plane, behind everything drawn.
  gl_Position = (uViewProj * vec4(vDir, 1.0)).xyww;
}
)";

// The direction is normalised per pixel because it is interpolated across a flat square. The disc
// adds 4 times the sun colour with an edge smoothed over 0.0004 of cosine to either side, and the
// glow adds at most half of it: about 0.23 at 5 degrees and 0.02 at 10. The clamp to zero matters
// because an even power would otherwise light up the side opposite the sun too.
constexpr const char* kSunFragment = R"(
in vec3 vDir;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunEdge;  // cosine of the disc's angular radius
out vec4 fragColor;
void main() {
  float sunCos = dot(normalize(vDir), uSunDir);
  // The glow's power of 200 by squaring (128 + 64 + 8).
  float g = max(sunCos, 0.0), g2 = g * g, g4 = g2 * g2, g8 = g4 * g4, g16 = g8 * g8, g32 = g16 * g16;
  float g64 = g32 * g32, g128 = g64 * g64;
  fragColor = vec4(uSunColor * (smoothstep(uSunEdge - 0.0004, uSunEdge + 0.0004, sunCos) * 4.0 + g128 * g64 * g8 * 0.5), 1.0);
}
)";

// Passes no direction on: the bake's fragment shader works it out from gl_FragCoord divided by
// uSize. The viewport therefore has to start at the origin and measure uSize texels each way, or
// the panorama comes out shifted or stretched.
constexpr const char* kSkyBakeVertex = R"(
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The sky's octahedral panorama: the gradient from the ground through the horizon to the
// zenith with the clouds over it, or an equirectangular panorama.
constexpr const char* kSkyBakeFragment = R"(
uniform float uSize;  // texels per side
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform float uCloudCover;  // 0..1
uniform float uPanorama;
uniform sampler2D uTex;
out vec4 fragColor;

float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float Noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(Hash(i), Hash(i + vec2(1, 0)), u.x), mix(Hash(i + vec2(0, 1)), Hash(i + vec2(1, 1)), u.x), u.y);
}
float Clouds(vec2 p) {
  float v = 0.0, a = 0.5;
  for (int i = 0; i < 4; ++i) { v += a * Noise(p); p = p * 2.03 + vec2(1.7, 9.2); a *= 0.5; }
  return v;
}

void main() {
  vec3 rd = FromOctahedral(gl_FragCoord.xy / uSize);
  vec3 color;
  float cloudiness = uPanorama;  // alpha: how much the clouds change the plain gradient
  if (uPanorama > 0.5) {
    vec2 uv = vec2(atan(rd.x, rd.z) / 6.2831853 + 0.5, asin(clamp(rd.y, -1.0, 1.0)) / 3.1415927 + 0.5);
    color = texture(uTex, uv).rgb;
  } else if (rd.y >= 0.0) {
    color = mix(uHorizon, uTop, pow(rd.y, 0.45));
    if (uCloudCover > 0.0) {
      vec2 p = rd.xz / (rd.y + 0.12) * 1.6;
      float cloud = smoothstep(1.0 - uCloudCover, 1.25 - uCloudCover * 0.6, Clouds(p));
      cloud *= smoothstep(0.0, 0.25, rd.y);
      vec3 cloudy = mix(color, mix(vec3(0.95), uHorizon, 0.25), cloud * 0.85);
      vec3 change = abs(cloudy - color);
      cloudiness = max(change.r, max(change.g, change.b));
      color = cloudy;
    }
  } else {
    color = mix(uHorizon, uGround, smoothstep(0.0, 0.08, -rd.y));
  }
  fragColor = vec4(color, cloudiness);
}
)";

// The procedural sky as a dome of patches in the sky's own frame: patches with clouds read
// the panorama, the rest (most of a fair sky) blend the gradient between their corners' colours,
// far cheaper per pixel on a software rasteriser than a texture read or the gradient's maths.
constexpr const char* kSkyDomeVertex = R"(
layout(location = 0) in vec3 aDir;
layout(location = 1) in vec3 aColor;
uniform mat4 uViewProj;  // the camera's rotation and projection after the sky's turn
out vec3 vDir;
out vec3 vColor;
void main() {
  vDir = aDir;
  vColor = aColor;
  gl_Position = (uViewProj * vec4(aDir, 1.0)).xyww;
}
)";

// Shows the interpolated corner colours as they are, so they have to be right at the corners and
// the gradient nearly straight between them. Where it bends sharply or clouds break it up, the
// band and cloud programs take over.
constexpr const char* kSkyPlainFragment = R"(
in vec3 vDir;
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// Below the horizon the gradient bends into the ground colour within 4.6 degrees: worked out for
// each pixel, as the bake does, on one band of patches.
constexpr const char* kSkyBandFragment = R"(
in vec3 vDir;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
  float t = smoothstep(0.0, 0.08, -vDir.y * inversesqrt(dot(vDir, vDir)));
  fragColor = vec4(mix(uHorizon, uGround, t), 1.0);
}
)";

// Turns the direction into panorama coordinates at each pixel instead of at the corners, because
// the mapping is not linear and folds at the horizon, where interpolated coordinates would cut
// across the picture. The direction needs no normalising: (0, 2, 0) and (0, 1, 0) both land on
// (0.5, 0.5).
constexpr const char* kSkyCloudFragment = R"(
in vec3 vDir;
in vec3 vColor;
uniform sampler2D uSkyTex;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uSkyTex, ToOctahedral(vDir)).rgb, 1.0); }
)";

// Positions arrive in world space with no model matrix, so quads of different objects can lie in
// one buffer and go out in one draw. The world position is passed on for the fog distance.
constexpr const char* kSpriteVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec4 vColor;
out vec2 vUv;
void main() {
  vWorld = aPos;
  vColor = aColor;
  vUv = aUv;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Fog changes the colour and leaves alpha alone, so a distant sprite takes on the fog's tint but
// covers the background as much as before. No light is applied.
constexpr const char* kSpriteFragment = R"(
in vec3 vWorld;
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
  vec4 c = texture(uTex, vUv) * vColor;
  fragColor = vec4(ApplyFog(c.rgb, vWorld), c.a);
}
)";

// Compiles one stage from several pieces of source. Returns a shader the caller must delete, or 0
// with the driver's log in `error`; on success `error` is left as it was.
GLuint Compile(GLenum kind, const std::vector<const char*>& parts, std::string& error) {
  GLuint s = glCreateShader(kind);
  // GL joins the pieces in order as if they were one string, so the header with the version line
  // has to come first. The null length array means that each piece ends at its terminating zero.
  glShaderSource(s, GLsizei(parts.size()), parts.data(), nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Longer logs are cut at 2047 characters. Zero filling keeps the text terminated even when the
    // driver writes nothing, in which case `error` ends up empty and only the returned 0 tells of
    // the failure.
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Builds both stages and joins them into a program the caller owns. Each way out frees what was
// made so far, so a failure leaves no GL objects behind.
GLuint Link(const std::vector<const char*>& vs, const std::vector<const char*>& fs, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    // No program holds the vertex shader yet, so it has to be freed by hand here.
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Deleting an attached shader only marks it: GL keeps it until the program goes. Deleting the
  // program later is then enough to free all three objects.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace

// Needs a current GL context. Both stages get the same header, so a define such as SHADOW_TAPS
// cannot differ between the side that writes a varying and the side that reads it.
GLuint BuildProgram(ProgramKind kind, const std::string& defines, std::string& error) {
  // Desktop GL 3.3 and GLES 3.0 read the same source; only the version line differs.
  std::string header = epoxy_is_desktop_gl() ? "#version 330 core\n" : "#version 300 es\n";
  // GLSL ES has no default precision for floats in fragment shaders, nor for shadow samplers in
  // either stage, and refuses to compile without one. Stating it for both stages also keeps
  // uniforms they share, such as uTexST, at matching precision. Desktop GLSL accepts these lines
  // without effect.
  header += "precision highp float;\nprecision highp sampler2DShadow;\n";
  // The text has to end in a newline, or the next define would run on into its last line.
  header += defines;
  // An undefined name in #if is an error in GLSL ES, so a missing mode is set to 0, which turns
  // fog off. It is added only when absent, because defining a macro twice with different values is
  // an error too. The search is a plain substring match over the whole text.
  if (defines.find("FOG_MODE") == std::string::npos) header += "#define FOG_MODE 0\n";
  if (defines.find("SHADOW_TAPS") == std::string::npos) header += "#define SHADOW_TAPS 0\n";
  // Points into `header`, which must not be changed from here on, since growing the string could
  // move its buffer.
  const char* h = header.c_str();
  // Helper functions are listed before the fragment source that calls them, as GLSL needs a
  // function declared before its use.
  switch (kind) {
    case ProgramKind::Lit:
      return Link({h, kLitVertex}, {h, kFogFunction, kLitFragment}, error);
    case ProgramKind::Shadow:
      return Link({h, kShadowVertex}, {h, kShadowFragment}, error);
    case ProgramKind::Sky:
      return Link({h, kSkyVertex}, {h, kOctahedral, kSkyFragment}, error);
    case ProgramKind::SkyBake:
      // The bake turns texels into directions with FromOctahedral, the inverse of the ToOctahedral
      // used to look the sky up; change both together. Straight up is the centre (0.5, 0.5), +X is
      // (1, 0.5) and straight down folds out to the corners, such as (1, 1).
      return Link({h, kSkyBakeVertex}, {h, kOctahedral, kSkyBakeFragment}, error);
    case ProgramKind::SkyPlain:
      // The three dome programs share one vertex shader and so one vertex layout, which lets the
      // patches of a single buffer be split among them.
      return Link({h, kSkyDomeVertex}, {h, kSkyPlainFragment}, error);
    case ProgramKind::SkyBand:
      return Link({h, kSkyDomeVertex}, {h, kSkyBandFragment}, error);
    case ProgramKind::SkyCloud:
      return Link({h, kSkyDomeVertex}, {h, kOctahedral, kSkyCloudFragment}, error);
    case ProgramKind::Sun:
      return Link({h, kSunVertex}, {h, kSunFragment}, error);
    case ProgramKind::Sprite:
      return Link({h, kSpriteVertex}, {h, kFogFunction, kSpriteFragment}, error);
  }
  // Reached only with a value outside the enum; `error` is not set then.
  return 0;
}

}  // namespace rf::gl
