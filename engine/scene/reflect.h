#pragma once
// The field table of component types and plain settings records. Each type registers its
// tuning fields once, by their code names; the same table loads them from scene and template
// files (fields absent from a file keep the struct's initial values), runs the validation
// step, remaps handles when a tree is instantiated and writes the state sample of the trace.
//
//   rf::RegisterRecord<WheelSettings>("WheelSettings").Field("radius", &WheelSettings::radius);
//   rf::RegisterEnum<ForceMode>("ForceMode", {{"Force", ForceMode::Force}, {"Impulse", ForceMode::Impulse}});
//   rf::RegisterComponent<Rigidbody>()
//       .Field("mass", &Rigidbody::mass)
//       .Field("wheel", &Rigidbody::wheel)          // a registered record
//       .Field("target", &Rigidbody::target)        // Handle<GameObject> or Handle<SomeComponent>
//       .Validate(&Rigidbody::OnValidate);          // void OnValidate() or void OnValidate(rf::Validation&)
//
// Field kinds follow the C++ type: bool; integers; float, double; std::string; enums (by name,
// from RegisterEnum); Vec2, Vec3, Vec4; Quat (Euler degrees in files); Color; LayerMask (layer
// names); std::vector of any kind; registered records; Handle<GameObject> and Handle<T> of a
// component type (an object id of the same file); TemplateRef; AssetRef<T> (a path).
// An int field holding one layer registers with LayerField (its file value is the layer name).
// Private fields register from inside the class (a static Register function).
// Register on the main thread before any load; loads may read the table from a worker thread.
#include <atomic>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/scene/asset_ref.h"

namespace rf {

class ReadContext;

/// Arrays longer than this in a file are refused (a corrupt file must not exhaust memory).
inline constexpr size_t kMaxArrayLength = 10000;
/// A scene or template may expand to at most this many objects, its templates' objects counted
/// in (nested templates multiply fast: ten copies a level make ten million in seven levels).
inline constexpr size_t kMaxSceneObjects = 100000;

/// What a validation step reports. Errors fail the load; warnings are logged.
class Validation {
 public:
  /// `field` is the field's code name ("" for the component as a whole).
  void Error(std::string_view field, std::string_view message);
  void Warning(std::string_view field, std::string_view message);

  struct Message {
    bool error;
    std::string field;
    std::string text;
  };
  const std::vector<Message>& messages() const { return _messages; }
  bool ok() const;

 private:
  std::vector<Message> _messages;
};

namespace detail {

/// Reads and writes one C++ value type.
class Codec {
 public:
  virtual ~Codec() = default;
  /// Reads `j` into the value at `v`; false (with an error in `ctx`) on a bad value.
  virtual bool Read(const nlohmann::json& j, void* v, ReadContext& ctx) const = 0;
  virtual nlohmann::json Write(const void* v) const = 0;
  /// Handle kinds: points the handles in the value at the copies of their targets.
  virtual void Remap(void* /*v*/, const RefRemap& /*remap*/) const {}
  virtual bool HasRefs() const { return false; }
  /// Handle kinds: points the handle at `target` (or its component of the handle's type).
  virtual bool SetRef(void* /*v*/, GameObject* /*target*/) const { return false; }
  /// Handle kinds: the component type the target must have ("" for an object handle).
  virtual const char* RefTypeName() const { return ""; }
  /// Handle kinds: true when a component of the handle's type is among `components`.
  virtual bool TargetHas(const std::vector<std::unique_ptr<Component>>& /*components*/) const {
    return true;
  }
  /// Arrays: element `i` (for reaching handles inside elements).
  virtual void* Element(void* /*v*/, size_t /*i*/) const { return nullptr; }
  virtual size_t Size(const void* /*v*/) const { return 0; }
};

/// Reaches a member of an owner (the owner pointer is the record's own type).
class Access {
 public:
  virtual ~Access() = default;
  virtual void* Get(void* owner) const = 0;
  const void* Get(const void* owner) const { return Get(const_cast<void*>(owner)); }
};

template <class T, class C, class V>
class MemberAccess final : public Access {
 public:
  explicit MemberAccess(V C::*m) : _m(m) {}
  void* Get(void* owner) const override { return &(static_cast<C&>(*static_cast<T*>(owner)).*_m); }

 private:
  V C::*_m;
};

/// A base type's field reached from a derived type's pointer.
template <class T, class B>
class BaseAccess final : public Access {
 public:
  explicit BaseAccess(std::shared_ptr<const Access> base) : _base(std::move(base)) {}
  void* Get(void* owner) const override { return _base->Get(static_cast<void*>(static_cast<B*>(static_cast<T*>(owner)))); }

 private:
  std::shared_ptr<const Access> _base;
};

struct FieldInfo {
  std::string name;
  std::shared_ptr<const Access> access;  // shared with the types that inherit the field
  const Codec* codec = nullptr;
};

struct RecordInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::vector<FieldInfo> fields;
  std::function<void(void*, Validation&)> validate;
  // Whether any field holds a handle: worked out on first use, once every type is registered
  // (-1 not yet, 2 while working it out, so a record that nests itself ends the walk).
  struct RefsState {
    std::atomic<int> value{-1};
    RefsState() = default;
    RefsState(RefsState&&) noexcept {}
    RefsState& operator=(RefsState&&) noexcept {
      value = -1;
      return *this;
    }
  };
  mutable RefsState refs;
  std::shared_ptr<void> (*make)() = nullptr;  // records: a default instance (record assets)
  // Components only.
  const ComponentType* componentType = nullptr;
  void* (*fromComponent)(Component*) = nullptr;
  bool traceState = false;

  const FieldInfo* Find(std::string_view fieldName) const;
};

/// Adds (or resets) the table of a type; main thread, before loading.
RecordInfo& AddRecord(std::type_index type, std::string name, const ComponentType* component);
const RecordInfo* FindRecord(std::type_index type);
/// True when a field of the record (or of a record inside it) is a handle.
bool RecordHasRefs(const RecordInfo& info);

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, long long>> values;
};
void AddEnum(std::type_index type, EnumInfo info);
const EnumInfo* FindEnum(std::type_index type);

// The codecs of each kind, one instance per C++ type (see CodecFor).
const Codec& BoolCodec();
const Codec& StringCodec();
const Codec& MaskCodec();
const Codec& LayerCodec();
const Codec& Vec2Codec();
const Codec& Vec3Codec();
const Codec& Vec4Codec();
const Codec& QuatCodec();
const Codec& ColorCodec();
const Codec& ObjectRefCodec();
const Codec& TemplateCodec();

bool ReadInteger(const nlohmann::json& j, long long lo, long long hi, long long& out, ReadContext& ctx);
bool ReadNumber(const nlohmann::json& j, double& out, ReadContext& ctx);
void OutOfRange(ReadContext& ctx);
bool ReadEnum(const nlohmann::json& j, std::type_index type, long long& out, ReadContext& ctx);
nlohmann::json WriteEnum(std::type_index type, long long value);
/// Reads the fields in `j` into `owner`, then validates. Keys for which `reserved` is true
/// belong to the file format (a component entry's "type"), not to the record.
bool ReadRecord(const nlohmann::json& j, const RecordInfo& info, void* owner, ReadContext& ctx,
                bool (*reserved)(std::string_view) = nullptr);
const RecordInfo* FindComponentRecord(std::string_view name);
/// Drops references recorded at the current step path or below (a value being replaced).
void ClearRefs(ReadContext& ctx);
nlohmann::json WriteRecord(const RecordInfo& info, const void* owner);
void RemapRecord(const RecordInfo& info, void* owner, const RefRemap& remap);
bool CheckArray(const nlohmann::json& j, ReadContext& ctx);
void PushIndex(ReadContext& ctx, size_t i, const Codec* array);
void PopIndex(ReadContext& ctx);
void PushField(ReadContext& ctx, const FieldInfo& f);
void PopField(ReadContext& ctx);
bool AddRef(const nlohmann::json& j, const Codec* codec, ReadContext& ctx);
bool ReadAsset(const nlohmann::json& j, std::type_index type, const char* typeName,
               std::shared_ptr<const void>& out, std::string& path, ReadContext& ctx);
const RecordInfo* RecordOrError(std::type_index type, ReadContext& ctx);

template <class V>
const Codec& CodecFor();

template <class V>
class IntCodec final : public Codec {
 public:
  bool Read(const nlohmann::json& j, void* v, ReadContext& ctx) const override {
    long long x;
    if (!ReadInteger(j, (long long)std::numeric_limits<V>::min(),
                     (long long)std::min<unsigned long long>(std::numeric_limits<V>::max(), LLONG_MAX), x, ctx))
      return false;
    *static_cast<V*>(v) = V(x);
    return true;
  }
  nlohmann::json Write(const void* v) const override { return *static_cast<const V*>(v); }
};

template <class V>
class FloatCodec final : public Codec {
 public:
  bool Read(const nlohmann::json& j, void* v, ReadContext& ctx) const override {
    double x;
    if (!ReadNumber(j, x, ctx)) return false;
    if (!(std::fabs(x) <= double(std::numeric_limits<V>::max()))) {
      OutOfRange(ctx);
      return false;
    }
    *static_cast<V*>(v) = V(x);
    return true;
  }
  nlohmann::json Write(const void* v) const override { return *static_cast<const V*>(v); }
};

template <class E>
class EnumCodec final : public Codec {
 public:
  bool Read(const nlohmann::json& j, void* v, ReadContext& ctx) const override {
    long long x;
    if (!ReadEnum(j, typeid(E), x, ctx)) return false;
    *static_cast<E*>(v) = E(x);
    return true;
  }
  nlohmann::json Write(const void* v) const override {
    return WriteEnum(typeid(E), (long long)*static_cast<const E*>(v));
  }
};

template <class E>
class ArrayCodec final : public Codec {
 public:
  bool Read(const nlohmann::json& j, void* v, ReadContext& ctx) const override {
    if (!CheckArray(j, ctx)) return false;
    if (HasRefs()) ClearRefs(ctx);
    auto& vec = *static_cast<std::vector<E>*>(v);
    std::vector<E> out(j.size());
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
      PushIndex(ctx, i, this);
      ok = CodecFor<E>().Read(j[i], &out[i], ctx) && ok;
      PopIndex(ctx);
    }
    if (ok) vec = std::move(out);
    return ok;
  }
  nlohmann::json Write(const void* v) const override {
    auto out = nlohmann::json::array();
    for (auto& e : *static_cast<const std::vector<E>*>(v)) out.push_back(CodecFor<E>().Write(&e));
    return out;
  }
  void Remap(void* v, const RefRemap& remap) const override {
    for (auto& e : *static_cast<std::vector<E>*>(v)) CodecFor<E>().Remap(&e, remap);
  }
  bool HasRefs() const override { return CodecFor<E>().HasRefs(); }
  void* Element(void* v, size_t i) const override {
    auto& vec = *static_cast<std::vector<E>*>(v);
    return i < vec.size() ? &vec[i] : nullptr;
  }
  size_t Size(const void* v) const override { return static_cast<const std::vector<E>*>(v)->size(); }
};

template <class R>
class RecordCodec final : public Codec {
 public:
  bool Read(const nlohmann::json& j, void* v, ReadContext& ctx) const override {
    const RecordInfo* info = RecordOrError(typeid(R), ctx);
    return info && ReadRecord(j, *info, v, ctx);
  }
  nlohmann::json Write(const void* v) const override {
    const RecordInfo* info = FindRecord(typeid(R));
    return info ? WriteRecord(*info, v) : nlohmann::json();
  }
  void Remap(void* v, const RefRemap& remap) const override {
    if (const RecordInfo* info = FindRecord(typeid(R))) RemapRecord(*info, v, remap);
  }
  bool HasRefs() const override {
    const RecordInfo* info = FindRecord(typeid(R));
    return info && RecordHasRefs(*info);
  }
};

template <class C>
class ComponentRefCodec final : public Codec {
 public:
  bool Read(const nlohmann::json& j, void* v, ReadContext& ctx) const override {
    *static_cast<Handle<C>*>(v) = nullptr;
    return AddRef(j, this, ctx);
  }
  nlohmann::json Write(const void* v) const override {
    C* c = static_cast<const Handle<C>*>(v)->Get();
    return c && c->gameObject() ? nlohmann::json(c->gameObject()->name) : nlohmann::json();
  }
  void Remap(void* v, const RefRemap& remap) const override { remap(*static_cast<Handle<C>*>(v)); }
  bool HasRefs() const override { return true; }
  bool SetRef(void* v, GameObject* target) const override {
    C* c = target ? target->GetComponent<C>() : nullptr;
    *static_cast<Handle<C>*>(v) = c;
    return c != nullptr;
  }
  const char* RefTypeName() const override { return _name.c_str(); }
  bool TargetHas(const std::vector<std::unique_ptr<Component>>& components) const override {
    for (auto& c : components)
      if (dynamic_cast<const C*>(c.get())) return true;
    return false;
  }

 private:
  std::string _name = ComponentTypeOf<C>().name;
};

template <class A>
class AssetCodec final : public Codec {
 public:
  bool Read(const nlohmann::json& j, void* v, ReadContext& ctx) const override {
    auto& ref = *static_cast<AssetRef<A>*>(v);
    std::shared_ptr<const void> asset;
    std::string path;
    if (!ReadAsset(j, typeid(A), AssetTypeName<A>(), asset, path, ctx)) return false;
    ref.Set(std::move(path), std::static_pointer_cast<const A>(asset));
    return true;
  }
  nlohmann::json Write(const void* v) const override {
    auto& ref = *static_cast<const AssetRef<A>*>(v);
    return ref.path().empty() ? nlohmann::json() : nlohmann::json(ref.path());
  }
};

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {
  using Element = E;
};
template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsAssetRef : std::false_type {};
template <class T>
struct IsAssetRef<AssetRef<T>> : std::true_type {
  using Asset = T;
};

template <class V>
const Codec& CodecFor() {
  if constexpr (std::is_same_v<V, bool>) {
    return BoolCodec();
  } else if constexpr (std::is_same_v<V, LayerMask>) {
    return MaskCodec();
  } else if constexpr (std::is_integral_v<V>) {
    static const IntCodec<V> codec;
    return codec;
  } else if constexpr (std::is_floating_point_v<V>) {
    static const FloatCodec<V> codec;
    return codec;
  } else if constexpr (std::is_enum_v<V>) {
    static const EnumCodec<V> codec;
    return codec;
  } else if constexpr (std::is_same_v<V, std::string>) {
    return StringCodec();
  } else if constexpr (std::is_same_v<V, Vec2>) {
    return Vec2Codec();
  } else if constexpr (std::is_same_v<V, Vec3>) {
    return Vec3Codec();
  } else if constexpr (std::is_same_v<V, Vec4>) {
    return Vec4Codec();
  } else if constexpr (std::is_same_v<V, Quat>) {
    return QuatCodec();
  } else if constexpr (std::is_same_v<V, Color>) {
    return ColorCodec();
  } else if constexpr (std::is_same_v<V, TemplateRef>) {
    return TemplateCodec();
  } else if constexpr (IsVector<V>::value) {
    static_assert(!std::is_same_v<typename IsVector<V>::Element, bool>, "use std::vector<char> or <int> for flags");
    static const ArrayCodec<typename IsVector<V>::Element> codec;
    return codec;
  } else if constexpr (IsHandle<V>::value) {
    using Target = typename IsHandle<V>::Target;
    if constexpr (std::is_same_v<Target, GameObject>) {
      return ObjectRefCodec();
    } else {
      static_assert(std::is_base_of_v<Component, Target>, "handles point at objects or components");
      static const ComponentRefCodec<Target> codec;
      return codec;
    }
  } else if constexpr (IsAssetRef<V>::value) {
    static const AssetCodec<typename IsAssetRef<V>::Asset> codec;
    return codec;
  } else {
    static_assert(std::is_class_v<V> && std::is_default_constructible_v<V>,
                  "this field type has no file form; register it as a record");
    static const RecordCodec<V> codec;
    return codec;
  }
}

}  // namespace detail

/// Adds fields and the validation step to the table of T.
template <class T>
class RecordBuilder {
 public:
  explicit RecordBuilder(detail::RecordInfo& info) : _info(&info) {}

  /// A field by its code name; the kind follows the member's type.
  template <class C, class V>
  RecordBuilder& Field(std::string name, V C::*member) {
    static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
    return Add(std::move(name), std::make_unique<detail::MemberAccess<T, C, V>>(member),
               &detail::CodecFor<V>());
  }
  /// An int field holding one layer index; files name the layer ("Player").
  template <class C>
  RecordBuilder& LayerField(std::string name, int C::*member) {
    return Add(std::move(name), std::make_unique<detail::MemberAccess<T, C, int>>(member),
               &detail::LayerCodec());
  }
  /// Takes over the fields (and the validation step, run before T's own) of a registered base
  /// type: BoxCollider inherits Collider's. Register the base first; call this before Validate.
  template <class B>
  RecordBuilder& Inherit() {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>);
    const detail::RecordInfo* base = detail::FindRecord(typeid(B));
    if (!base) return *this;
    for (auto& f : base->fields)
      Add(f.name, std::make_shared<detail::BaseAccess<T, B>>(f.access), f.codec);
    _baseValidate = base->validate;
    if (_baseValidate)
      _info->validate = [bv = _baseValidate](void* o, Validation& v) { bv(static_cast<B*>(static_cast<T*>(o)), v); };
    return *this;
  }
  /// The validation step, run after every load and after an edit: clamps or reports.
  template <class C>
  RecordBuilder& Validate(void (C::*fn)()) {
    return SetValidate([fn](void* o, Validation&) { (static_cast<T*>(o)->*fn)(); });
  }
  template <class C>
  RecordBuilder& Validate(void (C::*fn)(Validation&)) {
    return SetValidate([fn](void* o, Validation& v) { (static_cast<T*>(o)->*fn)(v); });
  }
  RecordBuilder& Validate(std::function<void(T&, Validation&)> fn) {
    return SetValidate([fn = std::move(fn)](void* o, Validation& v) { fn(*static_cast<T*>(o), v); });
  }
  /// Components: the registered fields make this component's state sample in the trace
  /// (unless it writes its own with WriteState).
  RecordBuilder& TraceState() {
    _info->traceState = true;
    return *this;
  }

 private:
  RecordBuilder& Add(std::string name, std::shared_ptr<const detail::Access> access, const detail::Codec* codec) {
    _info->fields.push_back({std::move(name), std::move(access), codec});
    return *this;
  }
  RecordBuilder& SetValidate(std::function<void(void*, Validation&)> own) {
    if (!_baseValidate) {
      _info->validate = std::move(own);
    } else {
      _info->validate = [this_ = _info->validate, own = std::move(own)](void* o, Validation& v) {
        this_(o, v);
        own(o, v);
      };
    }
    return *this;
  }
  detail::RecordInfo* _info;
  std::function<void(void*, Validation&)> _baseValidate;
};

/// Registers (or re-registers, starting empty) the field table of component type T. Files
/// name it by its type name (T::kTypeName, else the unqualified C++ name).
template <class T>
RecordBuilder<T> RegisterComponent() {
  static_assert(std::is_base_of_v<Component, T>);
  const ComponentType& type = ComponentTypeOf<T>();
  auto& info = detail::AddRecord(typeid(T), type.name, &type);
  info.fromComponent = [](Component* c) -> void* { return static_cast<T*>(c); };
  return RecordBuilder<T>(info);
}

/// Registers the field table of a plain settings struct used as a field (or an asset: a JSON
/// file of its fields loads as AssetRef<T> when no other loader is registered for T).
template <class T>
RecordBuilder<T> RegisterRecord(std::string name) {
  static_assert(!std::is_base_of_v<Component, T>);
  auto& info = detail::AddRecord(typeid(T), std::move(name), nullptr);
  info.make = []() -> std::shared_ptr<void> { return std::make_shared<T>(); };
  return RecordBuilder<T>(info);
}

/// Registers the names of an enum's values (files use the names).
template <class E>
void RegisterEnum(std::string name, std::initializer_list<std::pair<const char*, E>> values) {
  detail::EnumInfo info{std::move(name), {}};
  for (auto& [n, v] : values) info.values.push_back({n, (long long)v});
  detail::AddEnum(typeid(E), std::move(info));
}

/// True when the component's type registered a field table.
bool IsRegistered(const Component& c);
/// Names of every registered component type (sorted).
std::vector<std::string> RegisteredComponentNames();

/// The component's registered fields as a JSON object (handles as target names or null).
nlohmann::json WriteFields(const Component& c);
/// Applies `fields` (a JSON object of some fields) to the component, then runs its validation
/// step. Errors (with field paths) go to `errors`; nothing is changed when any field is bad.
/// References to objects cannot be set this way.
bool EditFields(Component& c, const nlohmann::json& fields, std::vector<std::string>* errors = nullptr);
/// Runs the component's validation step again (after an edit in code); messages are logged
/// with the object's name. Returns false when it reported an error.
bool ValidateComponent(Component& c);

}  // namespace rf
