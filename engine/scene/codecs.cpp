// The file forms of the built-in field kinds.
#include <cmath>
#include <cstdio>

#include "engine/core/object.h"
#include "engine/scene/read_context.h"
#include "engine/scene/reflect.h"

namespace rf::detail {
namespace {
using nlohmann::json;

// The codecs in this file cast `v` unchecked, so it must point to the field's exact C++ type. Bool
// accepts only JSON booleans; 0 and 1 are errors.
class Bool final : public Codec {
 public:
  bool Read(const json& j, void* v, ReadContext& ctx) const override {
    if (!j.is_boolean()) {
      ctx.Error("expected true or false");
      return false;
    }
    *static_cast<bool*>(v) = j.get<bool>();
    return true;
  }
  json Write(const void* v) const override { return *static_cast<const bool*>(v); }
};

class String final : public Codec {
 public:
  bool Read(const json& j, void* v, ReadContext& ctx) const override {
    if (!j.is_string()) {
      ctx.Error("expected a string");
      return false;
    }
    *static_cast<std::string*>(v) = j.get<std::string>();
    return true;
  }
  json Write(const void* v) const override { return *static_cast<const std::string*>(v); }
};

// Accepts a layer's index or its name. `out` is assigned only on success, which lets Layer::Read
// pass the field itself and keep its old value after an error.
bool ReadLayerName(const json& j, int& out, ReadContext& ctx) {
  if (j.is_number_integer()) {
    long long x;
    if (!ReadInteger(j, 0, layers::kCount - 1, x, ctx)) return false;
    out = int(x);
    return true;
  }
  if (!j.is_string()) {
    ctx.Error("expected a layer name");
    return false;
  }
  auto layer = layers::FromName(j.get_ref<const std::string&>());
  if (!layer) {
    ctx.Error("unknown layer '" + j.get<std::string>() + "'");
    return false;
  }
  out = *layer;
  return true;
}

// A layer without a name is written as its index, which ReadLayerName accepts, so it still reads
// back.
json WriteLayer(int layer) {
  const std::string& name = layers::Name(layer);
  return name.empty() ? json(layer) : json(name);
}

// A mask is a list of layer names (or indices), or a number for the raw bits.
class Mask final : public Codec {
 public:
  bool Read(const json& j, void* v, ReadContext& ctx) const override {
    if (j.is_number_integer()) {
      long long x;
      // A bare number is the mask itself and may use all 32 bits, whereas a number inside a list
      // is a layer index: 5 sets the mask to 5, but [5] selects layer 5.
      if (!ReadInteger(j, 0, 0xffffffffll, x, ctx)) return false;
      *static_cast<LayerMask*>(v) = LayerMask(x);
      return true;
    }
    if (!j.is_array()) {
      ctx.Error("expected a list of layer names");
      return false;
    }
    if (!CheckArray(j, ctx)) return false;
    // Gathered in a local, so a bad entry leaves the field's old mask in place. An empty list
    // gives 0, no layers.
    LayerMask m = 0;
    for (size_t i = 0; i < j.size(); ++i) {
      size_t mark = ctx.Push(i);
      int layer;
      bool ok = ReadLayerName(j[i], layer, ctx);
      // Popped before the result is tested, so a failed entry does not leave its index on the
      // context.
      ctx.Pop(mark);
      if (!ok) return false;
      m |= layers::Bit(layer);
    }
    *static_cast<LayerMask*>(v) = m;
    return true;
  }
  json Write(const void* v) const override {
    LayerMask m = *static_cast<const LayerMask*>(v);
    auto out = json::array();
    // Written as a list even when the file held a number; bits beyond the layer count are not
    // written.
    for (int i = 0; i < layers::kCount; ++i)
      if (m & layers::Bit(i)) out.push_back(WriteLayer(i));
    return out;
  }
};

class Layer final : public Codec {
 public:
  bool Read(const json& j, void* v, ReadContext& ctx) const override {
    return ReadLayerName(j, *static_cast<int*>(v), ctx);
  }
  json Write(const void* v) const override { return WriteLayer(*static_cast<const int*>(v)); }
};

// Reads between minCount and maxCount numbers; `out` needs room for maxCount. Entries the array
// lacks are left untouched, which is how ColorKind keeps its default alpha. An error can come
// after some entries are written, so callers read into a local array and copy it to the field on
// success.
bool ReadFloats(const json& j, float* out, size_t minCount, size_t maxCount, ReadContext& ctx) {
  bool shapeOk = j.is_array() && j.size() >= minCount && j.size() <= maxCount;
  if (shapeOk)
    for (auto& e : j) shapeOk = shapeOk && e.is_number();
  if (!shapeOk) {
    std::string n = minCount == maxCount ? std::to_string(minCount)
                                         : std::to_string(minCount) + " or " + std::to_string(maxCount);
    ctx.Error("expected an array of " + n + " numbers");
    return false;
  }
  for (size_t i = 0; i < j.size(); ++i) {
    double d = j[i].get<double>();
    // Tested after narrowing to float: 1e39 is finite as a double but becomes infinite as a float,
    // and is refused.
    if (!std::isfinite(float(d))) {
      ctx.Error("expected finite numbers");
      return false;
    }
    out[i] = float(d);
  }
  return true;
}

// One codec for vectors of 2, 3 and 4 floats. The array must have exactly N numbers; a shorter one
// is an error and is not padded.
template <int N>
class VecN final : public Codec {
  using V = glm::vec<N, float>;

 public:
  bool Read(const json& j, void* v, ReadContext& ctx) const override {
    float f[N];
    if (!ReadFloats(j, f, N, N, ctx)) return false;
    V& out = *static_cast<V*>(v);
    for (int i = 0; i < N; ++i) out[i] = f[i];
    return true;
  }
  json Write(const void* v) const override {
    const V& in = *static_cast<const V*>(v);
    auto out = json::array();
    for (int i = 0; i < N; ++i) out.push_back(in[i]);
    return out;
  }
};

// Rotations are Euler degrees (x, y, z) in files.
class QuatKind final : public Codec {
 public:
  bool Read(const json& j, void* v, ReadContext& ctx) const override {
    float f[3];
    if (!ReadFloats(j, f, 3, 3, ctx)) return false;
    *static_cast<Quat*>(v) = math::FromEuler({f[0], f[1], f[2]});
    return true;
  }
  json Write(const void* v) const override {
    Vec3 e = math::ToEuler(*static_cast<const Quat*>(v));
    return json::array({e.x, e.y, e.z});
  }
};

// Returns -1 for a character that is not a hex digit, which ColorKind::Read tests before using the
// value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Colours are [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
class ColorKind final : public Codec {
 public:
  bool Read(const json& j, void* v, ReadContext& ctx) const override {
    Color& c = *static_cast<Color*>(v);
    if (j.is_string()) {
      const auto& s = j.get_ref<const std::string&>();
      // Alpha starts at 1, so "#rrggbb" is opaque.
      float ch[4] = {1, 1, 1, 1};
      // Only 7 or 9 characters pass, so the digits come in whole pairs and s[i + 1] below stays
      // inside the string.
      bool ok = s.size() >= 1 && s[0] == '#' && (s.size() == 7 || s.size() == 9);
      for (size_t i = 1; ok && i < s.size(); i += 2) {
        int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        ok = hi >= 0 && lo >= 0;
        // i runs over 1, 3, 5, 7, so i / 2 gives channels 0 to 3. For "#ff8000", "ff" gives 255 /
        // 255 = 1 in red, "80" gives 128 / 255, about 0.502, in green, and "00" gives 0 in blue.
        if (ok) ch[i / 2] = float(hi * 16 + lo) / 255.0f;
      }
      if (!ok) {
        ctx.Error("expected a colour as \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
        return false;
      }
      c = {ch[0], ch[1], ch[2], ch[3]};
      return true;
    }
    float f[4] = {1, 1, 1, 1};
    if (!ReadFloats(j, f, 3, 4, ctx)) return false;
    c = {f[0], f[1], f[2], f[3]};
    return true;
  }
  // Colours are written as four numbers even when read from hex, which keeps values that do not
  // fall on a step of 1/255.
  json Write(const void* v) const override {
    const Color& c = *static_cast<const Color*>(v);
    return json::array({c.r, c.g, c.b, c.a});
  }
};

// A reference to a game object, stored in files as the object's name. Reading takes two steps:
// Read clears the handle and hands the JSON to AddRef together with this codec, and SetRef later
// stores the target.
class ObjectRef final : public Codec {
 public:
  bool Read(const json& j, void* v, ReadContext& ctx) const override {
    *static_cast<Handle<GameObject>*>(v) = nullptr;
    // The context receives `this`, so the codec must outlive the read; the static instance from
    // ObjectRefCodec does.
    return AddRef(j, this, ctx);
  }
  json Write(const void* v) const override {
    GameObject* o = static_cast<const Handle<GameObject>*>(v)->Get();
    // A handle that yields no object is written as null.
    return o ? json(o->name) : json();
  }
  void Remap(void* v, const RefRemap& remap) const override { remap(*static_cast<Handle<GameObject>*>(v)); }
  bool HasRefs() const override { return true; }
  // Stores the target even when it is null, and returns false in that case.
  bool SetRef(void* v, GameObject* target) const override {
    *static_cast<Handle<GameObject>*>(v) = target;
    return target != nullptr;
  }
};

class TemplateKind final : public Codec {
 public:
  bool Read(const json& j, void* v, ReadContext& ctx) const override {
    auto& ref = *static_cast<TemplateRef*>(v);
    if (j.is_null()) {
      // Null is a valid value meaning no template, and Write produces it for an empty path, so an
      // empty reference survives a round trip.
      ref = {};
      return true;
    }
    if (!j.is_string()) {
      ctx.Error("expected the path of a template file");
      return false;
    }
    std::string error;
    // Loads the template while the field is being read, so a bad path is reported as an error of
    // this field. The old reference is replaced only on success.
    TemplateRef t = LoadTemplate(j.get<std::string>(), error);
    if (!t) {
      ctx.Error(error);
      return false;
    }
    ref = std::move(t);
    return true;
  }
  json Write(const void* v) const override {
    auto& ref = *static_cast<const TemplateRef*>(v);
    return ref.path().empty() ? json() : json(ref.path());
  }
};
}  // namespace

// This accessor and those below each return one shared instance, built on first use. The codecs
// have no data members, so sharing them between fields and threads needs no lock.
const Codec& BoolCodec() {
  static const Bool c;
  return c;
}
const Codec& StringCodec() {
  static const String c;
  return c;
}
const Codec& MaskCodec() {
  static const Mask c;
  return c;
}
const Codec& LayerCodec() {
  static const Layer c;
  return c;
}
const Codec& Vec2Codec() {
  static const VecN<2> c;
  return c;
}
const Codec& Vec3Codec() {
  static const VecN<3> c;
  return c;
}
const Codec& Vec4Codec() {
  static const VecN<4> c;
  return c;
}
const Codec& QuatCodec() {
  static const QuatKind c;
  return c;
}
const Codec& ColorCodec() {
  static const ColorKind c;
  return c;
}
const Codec& ObjectRefCodec() {
  static const ObjectRef c;
  return c;
}
const Codec& TemplateCodec() {
  static const TemplateKind c;
  return c;
}

// Reads an asset field whose type is known only at run time; `typeName` serves the error message
// alone. The pointer comes back as void, so the caller must cast it to the type that `type` names.
bool ReadAsset(const json& j, std::type_index type, const char* typeName, std::shared_ptr<const void>& out,
               std::string& path, ReadContext& ctx) {
  if (j.is_null()) {
    // Null clears both the asset and its path and counts as success.
    out = nullptr;
    path.clear();
    return true;
  }
  if (!j.is_string()) {
    ctx.Error(std::string("expected the path of a ") + typeName);
    return false;
  }
  // Set before loading, so after a failed load `path` holds the requested path while `out` is
  // null. A value of the wrong JSON type changes neither.
  path = j.get<std::string>();
  std::string error;
  out = Assets::LoadErased(type, path, error);
  if (!out) {
    ctx.Error(error);
    return false;
  }
  return true;
}

}  // namespace rf::detail
