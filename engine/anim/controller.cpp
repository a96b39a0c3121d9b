/*
 * Reads animator controller JSON into an AnimatorController and answers name lookups on it. Parse
 * hands an empty controller to ControllerReader, which fills it in dependency order: rig, clip
 * libraries, parameters, then layers with their states and transitions. Names are resolved to
 * indices or clip pointers on the way, so later stages rely on earlier ones being complete. The
 * reader's methods share one error state, and a failure makes Parse drop the half-filled
 * controller.
 */
#include "engine/anim/controller.h"

#include <algorithm>

#include "engine/anim/animation_types.h"
#include "engine/anim/json_read.h"
#include "engine/scene/asset_ref.h"

namespace rf {

// Returns a position in `states`, which is what transitions and the default state store;
// reordering a layer's states after reading would break them.
int LayerDef::FindState(std::string_view n) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return int(i);
  return -1;
}

int AnimatorController::Hash(std::string_view name) {
  // FNV-1a: stable across runs and builds, so game code may keep ids in constants.
  uint32_t h = 2166136261u;
  // The cast to uint8_t makes bytes above 127 hash the same whether char is signed or not.
  for (char c : name) {
    h ^= uint8_t(c);
    h *= 16777619u;
  }
  // Ids use the full 32 bits and may be negative, so a negative id is not a sign of a missing
  // name; an empty name gives -2128831035.
  return int(h);
}

// Names are matched by hash alone. ReadParameters refuses a second parameter with a hash already
// taken, so an id leads to at most one index.
int AnimatorController::FindParameter(std::string_view n) const { return FindParameterByHash(Hash(n)); }

int AnimatorController::FindParameterByHash(int hash) const {
  auto it = _paramByHash.find(hash);
  return it == _paramByHash.end() ? -1 : it->second;
}

// Libraries are searched in the order the file lists them, so when two hold a clip of the same
// name the earlier one wins.
const AnimationClip* AnimatorController::FindClip(std::string_view n) const {
  for (auto& lib : _libraries)
    if (auto* c = lib->Find(n)) return c;
  return nullptr;
}

// Fills the controller's private members as its friend. It holds references only, so the
// controller and the Reader must outlive it. Methods report failure through the Reader and return;
// callers check ok() before building on the result.
class ControllerReader {
 public:
  ControllerReader(AnimatorController& c, animjson::Reader& r) : _c(c), _r(r) {}

  void Read(const nlohmann::json& j, const std::string& file) {
    if (!_r.Object(j, "")) return;
    _c._name = _r.String(j, "name", "", false, file);
    std::string rig = _r.String(j, "rig", "", true);
    if (!_r.ok()) return;
    // The rig comes first because libraries are checked against it and layer masks are sized and
    // looked up by it.
    _c._rig = PoseFunctions::FindRig(rig);
    if (!_c._rig) return _r.Fail("/rig", "unknown rig '" + rig + "'");
    // Libraries and parameters precede the layers, since states name clips and parameters, and
    // conditions name parameters. Each has to be findable by then.
    ReadLibraries(j, file);
    ReadParameters(j);
    const nlohmann::json* layers = _r.ok() ? _r.Array(j, "layers", "", true) : nullptr;
    if (layers && layers->empty()) _r.Fail("/layers", "a controller needs at least one layer");
    for (size_t i = 0; layers && _r.ok() && i < layers->size(); ++i)
      ReadLayer((*layers)[i], "/layers/" + std::to_string(i), i == 0);
  }

 private:
  void ReadLibraries(const nlohmann::json& j, const std::string& file) {
    const nlohmann::json* libs = _r.Array(j, "clips", "", true);
    std::string dir;
    // The slash is kept, so "anim/player.json" gives "anim/" and a listed "a.json" loads as
    // "anim/a.json". A file name without a slash leaves the prefix empty.
    if (auto slash = file.find_last_of('/'); slash != std::string::npos) dir = file.substr(0, slash + 1);
    for (size_t i = 0; libs && _r.ok() && i < libs->size(); ++i) {
      std::string path = "/clips/" + std::to_string(i);
      std::string error;
      std::shared_ptr<const ClipLibrary> lib;
      if ((*libs)[i].is_object()) {
        lib = ClipLibrary::Parse((*libs)[i], file, error, path);
        // Parse was given this file and the JSON path, so its message already carries both and is
        // passed on as it is. A failed Load speaks of another file, so the branch below adds the
        // place in this one.
        if (!lib) return _r.FailWith(error);
      } else if ((*libs)[i].is_string()) {
        lib = ClipLibrary::Load(dir + (*libs)[i].get<std::string>(), error);
        if (!lib) return _r.Fail(path, error);
      } else {
        return _r.Fail(path, "expected a clip library path or an inline library");
      }
      // Rigs are compared by address, which relies on FindRig returning the same object for the
      // same name.
      if (lib->rig() != _c._rig) return _r.Fail(path, "clips of another rig");
      // Keeping the shared pointer keeps the library's clips alive, and motions point at those
      // clips directly.
      _c._libraries.push_back(std::move(lib));
    }
  }

  void ReadParameters(const nlohmann::json& j) {
    const nlohmann::json* params = _r.Array(j, "parameters", "");
    for (size_t i = 0; params && _r.ok() && i < params->size(); ++i) {
      std::string path = "/parameters/" + std::to_string(i);
      const nlohmann::json& p = (*params)[i];
      if (!_r.Object(p, path)) return;
      ParamDef d;
      d.name = _r.String(p, "name", path, true);
      std::string type = _r.String(p, "type", path, true);
      if (type == "float") d.type = ParamType::Float;
      else if (type == "int") d.type = ParamType::Int;
      else if (type == "bool") d.type = ParamType::Bool;
      else if (type == "trigger") d.type = ParamType::Trigger;
      else if (_r.ok()) return _r.Fail(path + "/type", "unknown parameter type '" + type + "' (float, int, bool, trigger)");
      auto def = p.find("default");
      if (def != p.end()) {
        // Every parameter type stores its default as a float, so true becomes 1 and false becomes
        // 0.
        if (def->is_boolean()) d.defaultValue = def->get<bool>() ? 1.0f : 0.0f;
        else if (def->is_number()) d.defaultValue = def->get<float>();
        else return _r.Fail(path + "/default", "expected a number or a flag");
      }
      if (!_r.ok()) return;
      int hash = AnimatorController::Hash(d.name);
      if (_c._paramByHash.count(hash)) return _r.Fail(path + "/name", "a second parameter named '" + d.name + "'");
      // The size before push_back is the index the new parameter is about to get.
      _c._paramByHash[hash] = int(_c._params.size());
      _c._params.push_back(std::move(d));
    }
  }

  // Resolves a parameter name to its index and checks that its type suits the use. On either
  // failure it records an error and returns -1, the same value that means "none" in the
  // definitions, so callers must look at ok() and not at the index.
  int Param(const std::string& name, const std::string& path, std::initializer_list<ParamType> allowed) {
    int i = _c.FindParameter(name);
    if (i < 0) {
      _r.Fail(path, "unknown parameter '" + name + "'");
      return -1;
    }
    if (std::find(allowed.begin(), allowed.end(), _c._params[size_t(i)].type) == allowed.end()) {
      _r.Fail(path, "parameter '" + name + "' has the wrong type here");
      return -1;
    }
    return i;
  }

  const AnimationClip* Clip(const nlohmann::json& j, const std::string& path) {
    if (!j.is_string()) {
      _r.Fail(path, "expected a clip name");
      return nullptr;
    }
    const AnimationClip* c = _c.FindClip(j.get<std::string>());
    if (!c) _r.Fail(path, "unknown clip '" + j.get<std::string>() + "'");
    return c;
  }

  void ReadBlend(const nlohmann::json& b, const std::string& path, Motion& m) {
    if (!_r.Object(b, path)) return;
    std::string type = _r.String(b, "type", path, true);
    // The ok() test keeps a missing or malformed type from being reported a second time as an
    // unknown one.
    if (type != "1d" && type != "2d" && _r.ok()) return _r.Fail(path + "/type", "blend type is \"1d\" or \"2d\"");
    m.kind = type == "1d" ? Motion::Kind::Blend1D : Motion::Kind::Blend2D;
    m.paramX = Param(_r.String(b, "x", path, true), path + "/x", {ParamType::Float, ParamType::Int});
    // A 1D blend leaves paramY at -1 and does not read "normalize".
    if (m.kind == Motion::Kind::Blend2D && _r.ok()) {
      m.paramY = Param(_r.String(b, "y", path, true), path + "/y", {ParamType::Float, ParamType::Int});
      m.normalize = _r.Bool(b, "normalize", path, false);
    }
    const nlohmann::json* children = _r.ok() ? _r.Array(b, "children", path, true) : nullptr;
    if (children && children->empty()) _r.Fail(path + "/children", "a blend tree needs children");
    for (size_t i = 0; children && _r.ok() && i < children->size(); ++i) {
      std::string cp = path + "/children/" + std::to_string(i);
      const nlohmann::json& c = (*children)[i];
      if (!_r.Object(c, cp)) return;
      BlendChild child;
      // The contains() check is required: operator[] on a const json object must not be given a
      // missing key.
      child.clip = c.contains("clip") ? Clip(c["clip"], cp + "/clip") : nullptr;
      if (!c.contains("clip")) _r.Fail(cp, "missing \"clip\"");
      if (m.kind == Motion::Kind::Blend1D) {
        child.threshold = _r.Number(c, "threshold", cp, 0);
      } else {
        auto pos = c.find("pos");
        if (pos == c.end() || !pos->is_array() || pos->size() != 2 || !(*pos)[0].is_number() || !(*pos)[1].is_number())
          return _r.Fail(cp + "/pos", "expected [x, y]");
        child.position = Vec2((*pos)[0].get<float>(), (*pos)[1].get<float>());
      }
      m.children.push_back(child);
    }
    // Children may be listed in any order in the file; sorting here upholds the order Motion
    // promises for 1D. Equal thresholds keep their file order. 2D children stay as listed.
    if (m.kind == Motion::Kind::Blend1D)
      std::stable_sort(m.children.begin(), m.children.end(),
                       [](const BlendChild& a, const BlendChild& b) { return a.threshold < b.threshold; });
  }

  // Reads a state without its transitions, which ReadLayer adds once the layer's states are all
  // known.
  void ReadState(const nlohmann::json& s, const std::string& path, LayerDef& layer) {
    if (!_r.Object(s, path)) return;
    StateDef st;
    st.name = _r.String(s, "name", path, true);
    st.speed = _r.Number(s, "speed", path, 1, -100, 100);
    if (s.contains("speedParameter")) {
      const auto& name = s["speedParameter"];
      if (!name.is_string()) return _r.Fail(path + "/speedParameter", "expected a parameter name");
      st.speedParam = Param(name.get<std::string>(), path + "/speedParameter", {ParamType::Float});
    }
    if (!_r.ok()) return;
    // State names are unique within a layer only; two layers may both have an "Idle".
    if (layer.FindState(st.name) >= 0) return _r.Fail(path + "/name", "a second state named '" + st.name + "'");
    // "clip" takes precedence when a state has both keys. With neither, the motion keeps its Empty
    // kind.
    if (s.contains("clip")) {
      st.motion.kind = Motion::Kind::Clip;
      st.motion.clip = Clip(s["clip"], path + "/clip");
    } else if (s.contains("blend")) {
      ReadBlend(s["blend"], path + "/blend", st.motion);
    }
    layer.states.push_back(std::move(st));
  }

  // The mode decides which parameter types are accepted. Ordering takes float or int, equality
  // takes int or bool, and the flag modes take bool or trigger, so "equals" on a float parameter
  // is an error.
  void ReadCondition(const nlohmann::json& c, const std::string& path, Condition& out) {
    if (!_r.Object(c, path)) return;
    std::string mode = _r.String(c, "mode", path, true);
    std::string param = _r.String(c, "param", path, true);
    out.threshold = _r.Number(c, "value", path, 0);
    if (!_r.ok()) return;
    using P = ParamType;
    if (mode == "greater" || mode == "less") {
      out.mode = mode == "greater" ? ConditionMode::Greater : ConditionMode::Less;
      out.param = Param(param, path + "/param", {P::Float, P::Int});
    } else if (mode == "equals" || mode == "notEqual") {
      out.mode = mode == "equals" ? ConditionMode::Equals : ConditionMode::NotEqual;
      out.param = Param(param, path + "/param", {P::Int, P::Bool});
    } else if (mode == "if" || mode == "ifNot") {
      out.mode = mode == "if" ? ConditionMode::If : ConditionMode::IfNot;
      out.param = Param(param, path + "/param", {P::Bool, P::Trigger});
    } else {
      _r.Fail(path + "/mode", "unknown condition mode '" + mode + "' (greater, less, equals, notEqual, if, ifNot)");
    }
  }

  void ReadTransition(const nlohmann::json& t, const std::string& path, LayerDef& layer) {
    if (!_r.Object(t, path)) return;
    std::string from = _r.String(t, "from", path, true);
    std::string to = _r.String(t, "to", path, true);
    if (!_r.ok()) return;
    Transition tr;
    // From here on -1 means any state: an unknown name also gives -1, but the next line has
    // already returned for it.
    int fromIndex = from == "*" ? -1 : layer.FindState(from);
    if (from != "*" && fromIndex < 0) return _r.Fail(path + "/from", "unknown state '" + from + "'");
    tr.to = layer.FindState(to);
    if (tr.to < 0) return _r.Fail(path + "/to", "unknown state '" + to + "'");
    tr.duration = _r.Number(t, "duration", path, 0.1f, 0, 60);
    tr.offset = _r.Number(t, "offset", path, 0, 0, 1);
    tr.canTransitionToSelf = _r.Bool(t, "canTransitionToSelf", path, false);
    tr.interrupts = _r.Bool(t, "interrupts", path, false);
    // Refused for a named source so that a setting which would have no effect there shows up as an
    // error. Only true flags count, while "notFrom" is refused by its mere presence, even when
    // empty.
    if ((tr.canTransitionToSelf || tr.interrupts || t.contains("notFrom")) && fromIndex >= 0)
      return _r.Fail(path, "canTransitionToSelf, interrupts and notFrom belong to transitions from \"*\"");
    if (const nlohmann::json* nf = _r.Array(t, "notFrom", path)) {
      for (size_t i = 0; i < nf->size(); ++i) {
        int s = (*nf)[i].is_string() ? layer.FindState((*nf)[i].get<std::string>()) : -1;
        if (s < 0) return _r.Fail(path + "/notFrom/" + std::to_string(i), "expected a state name of this layer");
        tr.notFrom.push_back(s);
      }
    }
    // A null "exitTime" is treated like an absent one, so such a transition still needs
    // conditions.
    if (t.contains("exitTime") && !t["exitTime"].is_null()) {
      tr.hasExitTime = true;
      tr.exitTime = _r.Number(t, "exitTime", path, 1, 0, 1000);
    }
    if (const nlohmann::json* conds = _r.Array(t, "conditions", path)) {
      for (size_t i = 0; i < conds->size() && _r.ok(); ++i) {
        Condition c;
        ReadCondition((*conds)[i], path + "/conditions/" + std::to_string(i), c);
        tr.conditions.push_back(c);
      }
    }
    // With neither, nothing would say when the transition is to be taken.
    if (_r.ok() && !tr.hasExitTime && tr.conditions.empty())
      return _r.Fail(path, "a transition needs conditions or an exit time");
    // The transition is stored only when wholly valid. Its place in the list is its file order,
    // which is also its priority.
    if (!_r.ok()) return;
    (fromIndex < 0 ? layer.anyState : layer.states[size_t(fromIndex)].transitions).push_back(std::move(tr));
  }

  void ReadMask(const nlohmann::json& j, const std::string& path, LayerDef& layer) {
    auto m = j.find("mask");
    if (m == j.end() || m->is_null()) return;
    if (!m->is_array()) return _r.Fail(path + "/mask", "expected a list of bone names");
    // Starts with every bone off, and only bones listed by name are switched on; naming "Chest"
    // does not include its children. A mask of [] thus covers no bone, whereas a missing or null
    // mask leaves the vector empty, which means every bone.
    layer.mask.assign(size_t(_c._rig->count()), 0);
    for (size_t i = 0; i < m->size(); ++i) {
      std::string bp = path + "/mask/" + std::to_string(i);
      if (!(*m)[i].is_string()) return _r.Fail(bp, "expected a bone name");
      int b = _c._rig->Find((*m)[i].get<std::string>());
      if (b < 0) return _r.Fail(bp, "the " + _c._rig->name + " rig has no bone '" + (*m)[i].get<std::string>() + "'");
      layer.mask[size_t(b)] = 1;
    }
  }

  void ReadLayer(const nlohmann::json& j, const std::string& path, bool base) {
    if (!_r.Object(j, path)) return;
    LayerDef layer;
    layer.name = _r.String(j, "name", path, true);
    // The first layer has full weight whatever its "weight" key says.
    layer.weight = base ? 1.0f : _r.Number(j, "weight", path, 1, 0, 1);
    ReadMask(j, path, layer);
    const nlohmann::json* states = _r.ok() ? _r.Array(j, "states", path, true) : nullptr;
    if (states && states->empty()) _r.Fail(path + "/states", "a layer needs at least one state");
    for (size_t i = 0; states && _r.ok() && i < states->size(); ++i)
      ReadState((*states)[i], path + "/states/" + std::to_string(i), layer);
    // Must come before front() below: an empty state list has recorded an error above, so past
    // this point there is a first state.
    if (!_r.ok()) return;
    // Without "defaultState" the layer starts in the first state of the file.
    std::string def = _r.String(j, "defaultState", path, false, layer.states.front().name);
    layer.defaultState = layer.FindState(def);
    if (layer.defaultState < 0) return _r.Fail(path + "/defaultState", "unknown state '" + def + "'");
    // Transitions are read after the states because they may name any state of the layer,
    // including ones listed later.
    if (const nlohmann::json* trs = _r.Array(j, "transitions", path))
      for (size_t i = 0; i < trs->size() && _r.ok(); ++i)
        ReadTransition((*trs)[i], path + "/transitions/" + std::to_string(i), layer);
    _c._layers.push_back(std::move(layer));
  }

  AnimatorController& _c;
  animjson::Reader& _r;
};

std::shared_ptr<AnimatorController> AnimatorController::Parse(const nlohmann::json& j, const std::string& file,
                                                              std::string& error) {
  auto c = std::make_shared<AnimatorController>();
  animjson::Reader r(file);
  // The file path goes in as well: it is the fallback for the controller's name and the base for
  // relative library paths.
  ControllerReader(*c, r).Read(j, file);
  if (!r.ok()) {
    error = r.error();
    return nullptr;
  }
  return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& path, std::string& error) {
  RegisterAnimationAssets();
  return Assets::Load<AnimatorController>(path, error).shared();
}

}  // namespace rf
