// The renderer's shaders. They stick to what GLSL ES 3.00 also has, so only the version line
// changes on phones.
#include "engine/render/gl_shaders.h"

#include <vector>

namespace rf::gl {
namespace {

constexpr const char* kHeader =
    "#version 330 core\nprecision highp float;\nprecision highp sampler2DShadow;\n";

constexpr const char* kFogFunction = R"(
uniform vec4 uFog;  // mode (0 off, 1 linear, 2 exp, 3 exp2), start, end, density
uniform vec3 uFogColor;
uniform vec3 uCameraPos;
vec3 ApplyFog(vec3 color, vec3 worldPos) {
  if (uFog.x < 0.5) return color;
  float d = distance(worldPos, uCameraPos);
  float f;
  if (uFog.x < 1.5) f = clamp((uFog.z - d) / max(uFog.z - uFog.y, 0.001), 0.0, 1.0);
  else if (uFog.x < 2.5) f = exp(-uFog.w * d);
  else f = exp(-(uFog.w * d) * (uFog.w * d));
  return mix(uFogColor, color, f);
}
)";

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
out vec4 vColor;
out vec4 vEmission;
out vec4 vShadow;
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
  vShadow = uLightViewProj * vec4(w.xyz + n * uNormalBias, 1.0);
  gl_Position = uViewProj * w;
}
)";

constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vEmission;
in vec4 vShadow;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform vec3 uLightDir;    // the way the light travels
uniform vec3 uLightColor;  // colour x intensity
uniform vec3 uAmbient;
uniform vec4 uShadow;      // on, strength, soft, depth bias
uniform vec2 uShadowTexel;
uniform vec2 uShadowFade;  // metres from the camera where shadows start and finish fading out
uniform vec4 uTexST;
uniform float uWorldUV;
uniform float uUnlit;
uniform float uCutoff;
uniform float uSplat;
uniform sampler2D uSplatMap;
uniform sampler2D uLayer0;
uniform sampler2D uLayer1;
uniform sampler2D uLayer2;
uniform sampler2D uLayer3;
uniform vec4 uLayerTiles;
out vec4 fragColor;

vec4 SplatColor() {
  vec4 w = texture(uSplatMap, vUv);
  w /= max(w.r + w.g + w.b + w.a, 0.001);
  vec2 p = vWorld.xz;
  return texture(uLayer0, p * uLayerTiles.x) * w.r + texture(uLayer1, p * uLayerTiles.y) * w.g +
         texture(uLayer2, p * uLayerTiles.z) * w.b + texture(uLayer3, p * uLayerTiles.w) * w.a;
}

float SampleShadow() {
  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  if (p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0) return 1.0;
  float z = p.z - uShadow.w;
  if (uShadow.z < 0.5) return texture(uShadowMap, vec3(p.xy, z));
  // Four bilinear 2 x 2 comparisons half a texel apart: a 3 x 3 texel footprint, soft edges
  // about two texels wide, for less than half the taps of a plain 3 x 3 filter.
  vec2 o = 0.5 * uShadowTexel;
  float sum = texture(uShadowMap, vec3(p.xy + vec2(-o.x, -o.y), z)) + texture(uShadowMap, vec3(p.xy + vec2(o.x, -o.y), z)) +
              texture(uShadowMap, vec3(p.xy + vec2(-o.x, o.y), z)) + texture(uShadowMap, vec3(p.xy + vec2(o.x, o.y), z));
  return sum * 0.25;
}

void main() {
  vec2 uv = vUv;
  if (uWorldUV > 0.5) {
    // Box mapping in metres: the texture tiles evenly however the mesh is scaled.
    vec3 a = abs(vNormal);
    vec2 w = a.x > a.y && a.x > a.z ? vWorld.zy : (a.y > a.z ? vWorld.xz : vWorld.xy);
    uv = w * uTexST.xy + uTexST.zw;
  }
  vec4 base = (uSplat > 0.5 ? SplatColor() : texture(uTex, uv)) * vColor;
  if (base.a < uCutoff) discard;
  vec3 color;
  if (uUnlit > 0.5) {
    color = base.rgb + vEmission.rgb;
  } else {
    vec3 n = normalize(vNormal);
    float ndl = max(dot(n, -uLightDir), 0.0);
    float lit = 1.0;
    if (uShadow.x > 0.5 && vEmission.a > 0.5 && ndl > 0.0) {
      lit = SampleShadow();
      float d = distance(vWorld, uCameraPos);
      lit = mix(lit, 1.0, clamp((d - uShadowFade.x) / max(uShadowFade.y - uShadowFade.x, 0.001), 0.0, 1.0));
    }
    float direct = ndl * (1.0 - uShadow.y * (1.0 - lit));
    // Sky-ish ambient from above, a little less from below, so unlit faces keep their shape.
    vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
    color = base.rgb * (ambient + uLightColor * direct) + vEmission.rgb;
  }
  fragColor = vec4(ApplyFog(color, vWorld), base.a);
}
)";

constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aM0;
layout(location = 4) in vec4 aM1;
layout(location = 5) in vec4 aM2;
layout(location = 6) in vec4 aM3;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (mat4(aM0, aM1, aM2, aM3) * vec4(aPos, 1.0)); }
)";

constexpr const char* kShadowFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
  // One triangle over the whole viewport, on the far plane.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;  // of the camera's rotation only
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;  // toward the sun
uniform vec3 uSunColor;
uniform vec3 uSky;  // rotation (radians), sun size (radians), cloud cover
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
  vec4 w = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(w.xyz / w.w);
  float c = cos(uSky.x), s = sin(uSky.x);
  // The sky turned by +rotation about Y: look up the unturned direction.
  vec3 rd = vec3(c * dir.x - s * dir.z, dir.y, s * dir.x + c * dir.z);
  vec3 color;
  if (uPanorama > 0.5) {
    vec2 uv = vec2(atan(rd.x, rd.z) / 6.2831853 + 0.5, asin(clamp(rd.y, -1.0, 1.0)) / 3.1415927 + 0.5);
    color = texture(uTex, uv).rgb;
  } else if (rd.y >= 0.0) {
    color = mix(uHorizon, uTop, pow(rd.y, 0.45));
    if (uSky.z > 0.0) {
      vec2 p = rd.xz / (rd.y + 0.12) * 1.6;
      float cloud = smoothstep(1.0 - uSky.z, 1.25 - uSky.z * 0.6, Clouds(p));
      cloud *= smoothstep(0.0, 0.25, rd.y);
      color = mix(color, mix(vec3(0.95), uHorizon, 0.25), cloud * 0.85);
    }
  } else {
    color = mix(uHorizon, uGround, smoothstep(0.0, 0.08, -rd.y));
  }
  float sunCos = dot(dir, uSunDir);
  float edge = cos(uSky.y * 0.5);
  color += uSunColor * (smoothstep(edge - 0.0004, edge + 0.0004, sunCos) * 4.0 + pow(max(sunCos, 0.0), 200.0) * 0.5);
  fragColor = vec4(color, 1.0);
}
)";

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

GLuint Compile(GLenum kind, const std::vector<const char*>& parts, std::string& error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, GLsizei(parts.size()), parts.data(), nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const std::vector<const char*>& vs, const std::vector<const char*>& fs, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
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

GLuint BuildProgram(ProgramKind kind, std::string& error) {
  switch (kind) {
    case ProgramKind::Lit:
      return Link({kHeader, kLitVertex}, {kHeader, kFogFunction, kLitFragment}, error);
    case ProgramKind::Shadow:
      return Link({kHeader, kShadowVertex}, {kHeader, kShadowFragment}, error);
    case ProgramKind::Sky:
      return Link({kHeader, kSkyVertex}, {kHeader, kSkyFragment}, error);
    case ProgramKind::Sprite:
      return Link({kHeader, kSpriteVertex}, {kHeader, kFogFunction, kSpriteFragment}, error);
  }
  return 0;
}

}  // namespace rf::gl
