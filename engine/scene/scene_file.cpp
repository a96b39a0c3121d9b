// Reading scene and template files into object trees (see docs/scene_format.md).
#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "engine/scene/asset_ref.h"
#include "engine/scene/scene_desc.h"
#include "engine/scene/scene_reader.h"

namespace rf {
namespace {
using nlohmann::json;
// Reads JSON into object trees and gathers errors with their paths instead of stopping at the
// first bad entry. A scene is streamed by SceneStream, which hands over one root object at a time,
// while a template is parsed whole; both then go through SceneReader::ReadObject, which recurses
// into children and expands template instances. Ids are collected on the way, so ResolveRefs must
// run after the last object is read. The reader's context holds the current path, and each Push
// needs its Pop or later messages would name the wrong place.
constexpr int kMaxDepth = 64;

// Sizes, radii and scales are lengths: a zero or negative one is nearly always a slip (a box
// with no volume, a mirrored object). Fields named size, radius or scale, or ending in Size,
// Radius or Scale, are looked at wherever they sit in the entry.
bool IsLengthName(std::string_view k) {
  // The key must be longer than the suffix and the case must match: "boxSize" counts, "Size" alone
  // and "resize" do not.
  auto ends = [&](std::string_view suffix) { return k.size() > suffix.size() && k.ends_with(suffix); };
  return k == "size" || k == "radius" || k == "scale" || ends("Size") || ends("Radius") || ends("Scale");
}

// A terrain's size has no height (its y is unused and 0 by default).
bool UnusedAxis(std::string_view type, std::string_view field, size_t axis) {
  return type == "TerrainCollider" && field == "size" && axis == 1;
}

// Recurses through nested objects and arrays, keeping the component type for the UnusedAxis
// exception. It adds warnings only, so a flagged value still loads.
void WarnNonPositiveLengths(const json& j, ReadContext& ctx, std::string_view type = "") {
  if (j.is_array()) {
    // Plain numbers in an array are judged by the caller, which knows the key they stand under;
    // here just nested objects and arrays are followed.
    for (size_t i = 0; i < j.size(); ++i)
      if (j[i].is_structured()) {
        size_t m = ctx.Push(i);
        WarnNonPositiveLengths(j[i], ctx, type);
        ctx.Pop(m);
      }
    return;
  }
  if (!j.is_object()) return;
  for (auto& [k, v] : j.items()) {
    size_t m = ctx.Push(k);
    bool bad = false;
    if (IsLengthName(k)) {
      if (v.is_number()) bad = v.get<double>() <= 0;
      // One bad element flags the whole array. For a TerrainCollider, size [100, 0, 100] passes
      // because y may be zero, but [100, -1, 100] is still reported.
      if (v.is_array())
        for (size_t i = 0; i < v.size(); ++i)
          bad = bad || (v[i].is_number() && v[i].get<double>() <= 0 && !(UnusedAxis(type, k, i) && v[i] == 0));
    }
    if (bad) ctx.Warning("zero or negative " + k + " " + v.dump());
    else if (v.is_structured()) WarnNonPositiveLengths(v, ctx, type);
    ctx.Pop(m);
  }
}

// Keys that ReadComponent handles itself; ReadRecord gets this test so that it can tell them from
// the component's fields.
bool IsComponentKey(std::string_view k) { return k == "type" || k == "enabled"; }
bool IsOverrideKey(std::string_view k) { return k == "object" || k == "type" || k == "index"; }

bool Among(std::string_view key, std::initializer_list<std::string_view> keys) {
  for (auto k : keys)
    if (k == key) return true;
  return false;
}

// Shortens a list to one line: three errors become the first one followed by "(and 2 more)".
std::string FirstErrors(const std::vector<std::string>& errors) {
  if (errors.empty()) return "";
  std::string s = errors.front();
  if (errors.size() > 1) s += " (and " + std::to_string(errors.size() - 1) + " more)";
  return s;
}
}  // namespace

// ---------------------------------------------------------------- object properties

void SceneReader::Warn(const json& j, std::initializer_list<std::string_view> known, const char* what) {
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!Among(it.key(), known)) {
      size_t mark = ctx.Push(it.key());
      ctx.Warning(std::string("unknown key of ") + what + " (ignored)");
      ctx.Pop(mark);
    }
}

template <class V>
bool SceneReader::ReadKey(const json& j, const char* key, V& out) {
  // A missing key counts as success and leaves `out` untouched, so defaults and template values
  // survive. False means the key was there but its value could not be read.
  auto it = j.find(key);
  if (it == j.end()) return true;
  size_t mark = ctx.Push(key);
  bool ok = detail::CodecFor<V>().Read(*it, &out, ctx);
  ctx.Pop(mark);
  return ok;
}

// Writes just the keys that are present, which lets the same code fill a new object, adjust the
// root of a template instance and apply an object override.
void SceneReader::ReadProps(const json& j, ObjectDesc& d) {
  ReadKey(j, "name", d.name);
  ReadKey(j, "tag", d.tag);
  // Layers have a codec of their own, so ReadKey, which picks the codec by the C++ type, would
  // read this as a plain int.
  if (auto it = j.find("layer"); it != j.end()) {
    size_t mark = ctx.Push("layer");
    detail::LayerCodec().Read(*it, &d.layer, ctx);
    ctx.Pop(mark);
  }
  ReadKey(j, "active", d.active);
  auto t = j.find("transform");
  if (t == j.end()) return;
  size_t mark = ctx.Push("transform");
  if (!t->is_object()) {
    ctx.Error("expected an object with position, rotation and scale");
  } else {
    ReadKey(*t, "position", d.position);
    ReadKey(*t, "rotation", d.rotation);
    ReadKey(*t, "scale", d.scale);
    Warn(*t, {"position", "rotation", "scale"}, "a transform");
    // The length check goes by key name, so the scale is wrapped in a small object under its own
    // key; the warning's path then ends in transform/scale.
    if (auto sc = t->find("scale"); sc != t->end()) {
      json only = json::object();
      only["scale"] = *sc;
      WarnNonPositiveLengths(only, ctx);
    }
  }
  ctx.Pop(mark);
}

void SceneReader::ReadId(const json& j, ObjectDesc& d) {
  auto it = j.find("id");
  if (it == j.end()) return;
  size_t mark = ctx.Push("id");
  if (!it->is_string() && !it->is_number_integer()) {
    ctx.Error("expected a number or a string");
  } else {
    // The dumped JSON text is the key, which keeps the number 7 and the string "7" apart, as the
    // string keeps its quotes. On a duplicate the first object keeps the id.
    auto [pos, inserted] = ids.emplace(it->dump(), &d);
    if (!inserted) ctx.Error("duplicate id " + it->dump() + " (first at " + pos->second->jsonPath + ")");
  }
  ctx.Pop(mark);
}

// ---------------------------------------------------------------- components


std::unique_ptr<Component> SceneReader::ReadComponent(const json& j, ObjectDesc& d, size_t index) {
  if (!j.is_object()) {
    ctx.Error("expected an object with a \"type\"");
    return nullptr;
  }
  auto type = j.find("type");
  size_t mark = ctx.Push("type");
  // Stays null, or is set back to null, on each failure below, so that the path is popped in one
  // place before the function gives up.
  const detail::RecordInfo* info = nullptr;
  if (type == j.end() || !type->is_string()) {
    ctx.Error("expected a component type name");
  } else if (!(info = detail::FindComponentRecord(type->get_ref<const std::string&>()))) {
    ctx.Error("unknown component type '" + type->get<std::string>() + "'");
  } else if (!info->componentType->create) {
    ctx.Error(info->name + " cannot be made from a file (it has no default constructor)");
    info = nullptr;
  }
  ctx.Pop(mark);
  if (!info) return nullptr;
  std::unique_ptr<Component> c = info->componentType->create();
  bool enabled = true;
  ReadKey(j, "enabled", enabled);
  c->SetEnabled(enabled);
  // While the fields are read, handles are noted in d.refs as belonging to component `index`. The
  // pointer is cleared afterwards, so later reads cannot add to this object's list.
  ctx.refs = &d.refs;
  ctx.component = index;
  ctx.steps.clear();
  detail::ReadRecord(j, *info, info->fromComponent(c.get()), ctx, &IsComponentKey);
  WarnNonPositiveLengths(j, ctx, info->name);
  ctx.refs = nullptr;
  // Counts components written in the file; those copied from a template do not pass through here.
  ++components;
  return c;
}

void SceneReader::ReadComponents(const json& j, ObjectDesc& d) {
  auto it = j.find("components");
  if (it == j.end()) return;
  size_t mark = ctx.Push("components");
  if (detail::CheckArray(*it, ctx)) {
    for (size_t i = 0; i < it->size(); ++i) {
      size_t m = ctx.Push(i);
      // The index is the slot the component will get, not its place in the JSON array. The two
      // differ after an entry that failed, or on an instance whose template already brought
      // components: with two of them, the first added here gets index 2.
      auto c = ReadComponent((*it)[i], d, d.components.size());
      if (c) d.components.push_back(std::move(c));
      ctx.Pop(m);
    }
  }
  ctx.Pop(mark);
}

// ---------------------------------------------------------------- template instances

void SceneReader::ReadOverride(const json& j, ObjectDesc& root, const std::string& templatePath) {
  if (!j.is_object()) {
    ctx.Error("expected an object");
    return;
  }
  std::string path;
  // Without an "object" key the path stays empty, and Find then returns the root of the instance.
  if (!ReadKey(j, "object", path)) return;
  ObjectDesc* target = root.Find(path);
  if (!target) {
    size_t mark = ctx.Push("object");
    ctx.Error("no object '" + path + "' in template '" + templatePath + "'");
    ctx.Pop(mark);
    return;
  }
  // An override without a type changes the object itself; with one it changes the fields of a
  // component.
  if (!j.contains("type")) {
    // Object properties of a template object.
    ReadProps(j, *target);
    Warn(j, {"object", "name", "tag", "layer", "active", "transform"}, "an object override");
    return;
  }
  std::string type;
  int index = 0;
  if (!ReadKey(j, "type", type) || !ReadKey(j, "index", index)) return;
  const detail::RecordInfo* info = detail::FindComponentRecord(type);
  // Counts components of the wanted type alone, as the name test comes first and skips the
  // increment. In a list Light, Mesh, Light, type Light with index 1 picks the last one, at k = 2.
  int seen = 0;
  for (size_t k = 0; k < target->components.size(); ++k) {
    Component* c = target->components[k].get();
    if (c->type().name != type || seen++ != index) continue;
    ctx.refs = &target->refs;
    ctx.component = k;
    ctx.steps.clear();
    if (j.contains("enabled")) {
      // Starts from the component's current state, so a value that cannot be read leaves it
      // unchanged.
      bool enabled = c->enabled();
      ReadKey(j, "enabled", enabled);
      c->SetEnabled(enabled);
    }
    detail::ReadRecord(j, *info, info->fromComponent(c), ctx, [](std::string_view k) {
      return IsOverrideKey(k) || k == "enabled";
    });
    WarnNonPositiveLengths(j, ctx, type);
    ctx.refs = nullptr;
    return;
  }
  // Reached when the loop found no match: the type is unknown, absent from this object, or has too
  // few components for the index.
  size_t mark = ctx.Push("type");
  std::string where = path.empty() ? "the root" : "'" + path + "'";
  ctx.Error("template object " + where + " has no " + type + " component" +
            (index ? " number " + std::to_string(index) : ""));
  ctx.Pop(mark);
}

std::unique_ptr<ObjectDesc> SceneReader::Instance(const json& j) {
  size_t mark = ctx.Push("template");
  std::string path;
  std::unique_ptr<ObjectDesc> d;
  const json& tj = *j.find("template");
  if (!tj.is_string()) {
    ctx.Error("expected the path of a template file");
  } else {
    path = tj.get<std::string>();
    std::string error;
    TemplateRef t = LoadTemplate(path, error);
    if (!t) {
      // The size is checked before cloning, so an instance that would pass the limit is never
      // copied.
      ctx.Error(error);
    } else if (expanded + t.get()->objects > kMaxSceneObjects) {
      if (expanded <= kMaxSceneObjects)
        ctx.Error("template '" + path + "' (" + std::to_string(t.get()->objects) + " objects) would make " +
                std::to_string(expanded + t.get()->objects) + " objects, more than the " +
                std::to_string(kMaxSceneObjects) + " a file may expand to");
      // Going one past the limit also silences the plain object check in ReadObject, which fires
      // just when its count arrives at exactly this number.
      expanded = kMaxSceneObjects + 1;  // one such error a file is enough
    } else if (!(d = t.get()->root->Clone(error))) {
      ctx.Error(error);
    } else {
      expanded += t.get()->objects;
    }
  }
  ctx.Pop(mark);
  if (!d) return nullptr;
  // The instance's own properties go first and the overrides follow in file order, so an override
  // of the root wins over the same key written on the instance.
  ReadProps(j, *d);
  // Overrides run before ReadObject adds the instance's extra components and children, so they can
  // reach just what came from the template.
  if (auto o = j.find("overrides"); o != j.end()) {
    size_t m = ctx.Push("overrides");
    if (detail::CheckArray(*o, ctx))
      for (size_t i = 0; i < o->size(); ++i) {
        size_t mi = ctx.Push(i);
        ReadOverride((*o)[i], *d, path);
        ctx.Pop(mi);
      }
    ctx.Pop(m);
  }
  return d;
}

// ---------------------------------------------------------------- objects

std::unique_ptr<ObjectDesc> SceneReader::ReadObject(const json& j, int depth) {
  if (!j.is_object()) {
    ctx.Error("expected an object");
    return nullptr;
  }
  // A root has depth 0, so depth 64 is still read and 65 is refused. This also bounds the
  // recursion of this function.
  if (depth > kMaxDepth) {
    ctx.Error("objects nested deeper than " + std::to_string(kMaxDepth) + " levels");
    return nullptr;
  }
  std::unique_ptr<ObjectDesc> d;
  if (j.contains("template")) {
    d = Instance(j);
    if (!d) return nullptr;
  } else {
    // Testing for equality reports the limit once, while the count goes on rising with each
    // further object.
    if (++expanded == kMaxSceneObjects + 1)
      ctx.Error("more than the " + std::to_string(kMaxSceneObjects) + " objects a file may expand to");
    d = std::make_unique<ObjectDesc>();
    ReadProps(j, *d);
    // This is an error, but reading goes on, so that other mistakes in the object are reported in
    // the same run.
    if (j.contains("overrides")) {
      size_t mark = ctx.Push("overrides");
      ctx.Error("overrides apply to template instances only");
      ctx.Pop(mark);
    }
  }
  // Must come before ReadId, whose duplicate message quotes the path of the first object. On an
  // instance it replaces the path copied from the template file.
  d->jsonPath = ctx.path;
  // A template instance counts as one here, while `expanded` counts the objects inside it too.
  ++objects;
  Warn(j, {"id", "name", "tag", "layer", "active", "transform", "components", "children", "template", "overrides",
           "comment"},
       "an object");
  // The id table keeps a raw pointer to the node. It stays valid when the unique_ptr moves into
  // its parent's list, because the node itself does not move.
  ReadId(j, *d);
  ReadComponents(j, *d);
  if (auto it = j.find("children"); it != j.end()) {
    size_t mark = ctx.Push("children");
    if (detail::CheckArray(*it, ctx))
      for (size_t i = 0; i < it->size(); ++i) {
        size_t m = ctx.Push(i);
        // A child that fails is left out with its error recorded, and its siblings are still read.
        // On an instance, children are added after those of the template.
        if (auto child = ReadObject((*it)[i], depth + 1)) d->children.push_back(std::move(child));
        ctx.Pop(m);
      }
    ctx.Pop(mark);
  }
  return d;
}

void SceneReader::ResolveRefs(ObjectDesc& d) {
  for (auto& r : d.refs) {
    if (r.target) continue;  // a template's own reference
    auto it = ids.find(r.id.dump());
    if (it == ids.end()) {
      // The error is written with the path saved in the reference, since the context has long left
      // the field by now.
      ctx.errors.push_back(r.jsonPath + ": no object with id " + r.id.dump() + " in this file");
      continue;
    }
    // The path reaches objects that have no id in this file, such as those inside a template
    // instance: id 7 with path "Arm/Hand" starts at object 7 and goes down two levels.
    ObjectDesc* target = r.path.empty() ? it->second : it->second->Find(r.path);
    std::string what = "object " + r.id.dump() + (r.path.empty() ? "" : " '" + r.path + "'");
    if (!target) {
      ctx.errors.push_back(r.jsonPath + ": object " + r.id.dump() + " has no descendant '" + r.path + "'");
      continue;
    }
    if (!r.codec->TargetHas(target->components)) {
      ctx.errors.push_back(r.jsonPath + ": " + what + " has no " + r.codec->RefTypeName());
      continue;
    }
    r.target = target;
  }
  for (auto& c : d.children) ResolveRefs(*c);
}

bool SceneReader::Parse(std::string_view text, json& out) {
  try {
    out = json::parse(text.begin(), text.end());
    return true;
  } catch (const json::exception& e) {
    std::string what = e.what();
    // Library messages begin with a tag such as "[json.exception.parse_error.101] "; the text
    // after it is kept, or the whole message if there is no tag.
    auto pos = what.find("] ");
    ctx.errors.push_back(file() + ": invalid JSON: " + (pos == std::string::npos ? what : what.substr(pos + 2)));
    return false;
  }
}

// ---------------------------------------------------------------- entry points

namespace {
// Reads a scene file as it is parsed: each root object becomes a small JSON tree, is read into
// its object tree and dropped before the next one, so the whole file never sits in memory as
// JSON (faster, and big files stay small).
class SceneStream {
 public:
  using Dom = nlohmann::detail::json_sax_dom_parser<json>;
  using string_t = json::string_t;

  // Keeps references and pointers to all of its arguments but the size, so they must outlive the
  // parse.
  SceneStream(SceneReader& r, SceneDesc& desc, const char* begin, const char* const* at, size_t size,
              const std::function<void(float)>& progress)
      : _r(r), _desc(desc), _begin(begin), _at(at), _size(size), _progress(progress) {}

  bool null() { return Value([](Dom& d) { return d.null(); }); }
  bool boolean(bool v) { return Value([v](Dom& d) { return d.boolean(v); }); }
  bool number_integer(json::number_integer_t v) { return Value([v](Dom& d) { return d.number_integer(v); }); }
  bool number_unsigned(json::number_unsigned_t v) { return Value([v](Dom& d) { return d.number_unsigned(v); }); }
  bool number_float(json::number_float_t v, const string_t& s) {
    return Value([v, &s](Dom& d) { return d.number_float(v, s); });
  }
  bool string(string_t& v) { return Value([&v](Dom& d) { return d.string(v); }); }
  bool binary(json::binary_t& v) { return Value([&v](Dom& d) { return d.binary(v); }); }
  bool key(string_t& k) {
    // While a value is being collected, its keys belong to that value; otherwise this is a key of
    // the file's own object.
    if (_dom) return _dom->key(k);
    if (k == "objects" && !_sawObjects) {
      _sawObjects = _objectsNext = true;
    } else if (k != "comment") {  // a note for whoever edits the file
      // Only a warning is made here. The value that follows is still collected as JSON and then
      // dropped by Done, because _objectsNext is not set.
      size_t mark = _r.ctx.Push(k);
      _r.ctx.Warning(_sawObjects && k == "objects" ? "a second \"objects\" (ignored)" : "unknown key of a scene (ignored)");
      _r.ctx.Pop(mark);
    }
    return true;
  }
  bool start_object(size_t n) {
    if (_dom) return Open() && _dom->start_object(n);
    if (_level == 0) return ++_level;  // the file's own object
    if (!StartValue()) return false;
    return Open() && _dom->start_object(n);
  }
  bool start_array(size_t n) {
    if (_dom) return Open() && _dom->start_array(n);
    if (_level == 0) return TopLevelIsNoObject();
    // No builder is started for this array, so each element begins a value of its own and can be
    // dropped once it is read.
    if (_level == 1 && _objectsNext) {  // the objects array itself
      _objectsNext = false;
      _level = 2;
      // Stays pushed until end_array, so messages about the roots get paths such as /objects/3.
      _objectsMark = _r.ctx.Push("objects");
      return true;
    }
    if (!StartValue()) return false;
    return Open() && _dom->start_array(n);
  }
  bool end_object() {
    if (_dom) return _dom->end_object() && Close();
    // With no value open, the object that ends can only be the file's own.
    _level = 0;
    return true;
  }
  bool end_array() {
    if (_dom) return _dom->end_array() && Close();
    _r.ctx.Pop(_objectsMark);  // the end of the objects array
    _level = 1;
    return true;
  }
  // Kept apart from the context's errors, so that ReadSceneText can tell broken JSON from errors
  // in the content.
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
    std::string what = e.what();
    auto pos = what.find("] ");
    _parseError = _r.file() + ": invalid JSON: " + (pos == std::string::npos ? what : what.substr(pos + 2));
    return false;
  }

  bool sawObjects() const { return _sawObjects; }
  const std::string& parseError() const { return _parseError; }

 private:
  bool TopLevelIsNoObject() {
    _r.ctx.Error("expected an object with an \"objects\" array");
    return false;
  }
  // A value begins at the file's level (skipped, or "objects" that is no array) or in the
  // objects array (a root object).
  bool StartValue() {
    if (_level == 0) return TopLevelIsNoObject();
    _element = json();
    // The builder writes into _element through a reference; false tells it not to throw. As long
    // as _dom is set, parser events go to it.
    _dom.emplace(_element, false);
    _depth = 0;
    return true;
  }
  template <class F>
  bool Value(F&& f) {
    if (!_dom && !StartValue()) return false;
    // A value inside an object or array leaves the depth above 0 and waits for the closing
    // bracket; a bare one is complete at once.
    return f(*_dom) && (_depth > 0 || Done());
  }
  bool Open() {
    ++_depth;
    return true;
  }
  // For [[1], 2] the depth goes 1, 2, 1, 0, and just the last bracket reaches Done.
  bool Close() { return --_depth > 0 || Done(); }
  // One whole value is in `_element`.
  bool Done() {
    // Without this the next parser event would be taken as part of the value just finished.
    _dom.reset();
    if (_level == 2) {
      size_t i = _count++;
      // Returning false stops the parse, so the rest of an overlong file is not read.
      if (_count > kMaxArrayLength) {
        _r.ctx.Error("array of more than " + std::to_string(kMaxArrayLength) + " objects");
        return false;
      }
      size_t m = _r.ctx.Push(i);
      if (auto o = _r.ReadObject(_element, 0)) _desc.roots.push_back(std::move(o));
      _r.ctx.Pop(m);
      if (_progress) _progress(float(*_at - _begin) / float(_size));
    } else if (_objectsNext) {
      // "objects" was followed by something other than an array, such as a number or an object.
      _objectsNext = false;
      size_t mark = _r.ctx.Push("objects");
      _r.ctx.Error("expected an array");
      _r.ctx.Pop(mark);
    }
    _element = json();
    return true;
  }

  SceneReader& _r;
  SceneDesc& _desc;
  const char* _begin;
  const char* const* _at;
  size_t _size;
  const std::function<void(float)>& _progress;
  json _element;
  std::optional<Dom> _dom;
  int _depth = 0;
  int _level = 0;  // 0 outside the file's object, 1 inside it, 2 inside its objects array
  bool _sawObjects = false;
  // Set by the "objects" key and cleared by the value that follows it, array or not.
  bool _objectsNext = false;
  size_t _objectsMark = 0;
  size_t _count = 0;
  std::string _parseError;
};

// A character pointer that leaves its place where the reader can see it (for progress).
struct TrackedChar {
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  const char* p;
  const char** at;
  reference operator*() const { return *p; }
  // Copies share `at`, so whichever copy the parser advances, the progress position moves with it.
  TrackedChar& operator++() {
    *at = ++p;
    return *this;
  }
  TrackedChar operator++(int) {
    TrackedChar old = *this;
    ++*this;
    return old;
  }
  bool operator==(const TrackedChar& o) const { return p == o.p; }
};
}  // namespace

SceneDesc ReadSceneText(std::string_view text, const std::string& file, const std::function<void(float)>& progress) {
  SceneDesc desc;
  desc.file = file;
  SceneReader r(file);
  bool defer = detail::t_deferHandles;
  detail::t_deferHandles = true;  // components read here are not live yet
  const char* at = text.data();
  AssetWarnings nested(r.ctx.warnings);
  // The size is at least 1, so the progress division is defined for empty text as well.
  SceneStream stream(r, desc, text.data(), &at, std::max<size_t>(text.size(), 1), progress);
  bool parsed = json::sax_parse(TrackedChar{text.data(), &at}, TrackedChar{text.data() + text.size(), &at}, &stream);
  if (!stream.parseError().empty()) {
    // Nothing else of a file that is not JSON is worth reporting.
    r.ctx.errors = {stream.parseError()};
    r.ctx.warnings.clear();
  } else if (parsed && !stream.sawObjects()) {
    // A parse that stopped with no parse error was ended by the stream itself, which has already
    // reported why, so this covers just complete files without "objects".
    r.ctx.Error("expected an object with an \"objects\" array");
  }
  // Skipped after errors, since an object that failed to read would make good references to it
  // look broken.
  if (r.ctx.ok())
    for (auto& root : desc.roots) r.ResolveRefs(*root);
  detail::t_deferHandles = defer;
  desc.objectCount = r.objects;
  desc.componentCount = r.components;
  desc.errors = std::move(r.ctx.errors);
  desc.warnings = std::move(r.ctx.warnings);
  if (!desc.ok()) desc.roots.clear();  // the load fails as a whole
  return desc;
}

SceneDesc ReadSceneFile(const std::string& path) {
  std::string text, error;
  if (!Assets::ReadText(path, text, error)) {
    SceneDesc desc;
    desc.file = path;
    desc.errors.push_back(error);
    return desc;
  }
  return ReadSceneText(text, path);
}

TemplateFile ReadTemplateText(std::string_view text, const std::string& path) {
  TemplateFile out;
  SceneReader r(path);
  AssetWarnings nested(r.ctx.warnings);
  json j;
  if (r.Parse(text, j)) {
    auto root = r.ReadObject(j, 0);
    if (root) r.ResolveRefs(*root);
    if (root && r.ctx.ok()) {
      std::string error;
      // The copy is thrown away; the trial shows the error when the template is read rather than
      // at its first instance.
      if (root->Clone(error)) {  // every component must copy, or instances could not be made
        out.result = std::make_shared<Template>();
        out.result->path = path;
        out.result->root = std::move(root);
        // Includes the objects of nested templates, which Instance relies on when it checks the
        // limit.
        out.result->objects = r.expanded;
      } else {
        r.ctx.errors.push_back(path + ": " + error);
      }
    }
  }
  out.errors = std::move(r.ctx.errors);
  out.warnings = std::move(r.ctx.warnings);
  if (!out.errors.empty()) out.result.reset();
  return out;
}

std::string JoinErrors(const std::vector<std::string>& errors) { return FirstErrors(errors); }

}  // namespace rf
