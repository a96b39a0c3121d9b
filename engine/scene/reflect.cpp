/*
 * Keeps the process-wide tables of registered record, component and enum types and uses them to
 * turn JSON into field values and back. Registration fills the tables and has to be finished
 * before anything is read. ReadRecord then matches JSON keys to fields, lets each field's codec
 * read into the owner and runs the validation step; nested records recurse through the same
 * function. A ReadContext goes along, carrying the current position, the messages and the handles
 * still to be resolved. EditFields, WriteFields and ValidateComponent apply all this to a live
 * component.
 */
#include "engine/scene/reflect.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/scene/read_context.h"

namespace rf {

// ---------------------------------------------------------------- validation

void Validation::Error(std::string_view field, std::string_view message) {
  _messages.push_back({true, std::string(field), std::string(message)});
}
void Validation::Warning(std::string_view field, std::string_view message) {
  _messages.push_back({false, std::string(field), std::string(message)});
}
bool Validation::ok() const {
  return std::none_of(_messages.begin(), _messages.end(), [](auto& m) { return m.error; });
}

// ---------------------------------------------------------------- read context

void AppendPointer(std::string& pointer, std::string_view key) {
  // Key "a/b" gives "/a~1b" and "a~b" gives "/a~0b". No '/' inside a key survives, which PopIndex
  // and PopField rely on.
  pointer += '/';
  if (key.find_first_of("~/") == std::string_view::npos) {
    pointer.append(key);
    return;
  }
  for (char ch : key) {
    if (ch == '~')
      pointer += "~0";
    else if (ch == '/')
      pointer += "~1";
    else
      pointer += ch;
  }
}

std::string ReadContext::Where() const {
  if (path.empty()) return file;
  return file.empty() ? path : file + ": " + path;
}

void ReadContext::Error(std::string_view message) {
  // At 50 errors one closing note is added as entry 51; the next line then drops this message and
  // those after it.
  if (errors.size() == kMaxErrors) errors.push_back(file + ": too many errors, the rest are left out");
  if (errors.size() > kMaxErrors) return;
  std::string where = Where();
  errors.push_back(where.empty() ? std::string(message) : where + ": " + std::string(message));
}

void ReadContext::Warning(std::string_view message) {
  if (warnings.size() >= kMaxErrors) return;
  std::string where = Where();
  warnings.push_back(where.empty() ? std::string(message) : where + ": " + std::string(message));
}

namespace {
thread_local std::vector<std::string>* t_assetWarnings = nullptr;
}

// Scopes nest, so they must end in reverse order on the thread that made them. Only the address of
// sink is kept; it has to outlive the scope.
AssetWarnings::AssetWarnings(std::vector<std::string>& sink) : _previous(t_assetWarnings) { t_assetWarnings = &sink; }
AssetWarnings::~AssetWarnings() { t_assetWarnings = _previous; }

void AssetWarnings::Report(const std::vector<std::string>& warnings) {
  for (auto& w : warnings) {
    if (t_assetWarnings)
      t_assetWarnings->push_back(w);
    else
      log::Warning(w);
  }
}

size_t ReadContext::Push(std::string_view key) {
  size_t n = path.size();
  AppendPointer(path, key);
  return n;
}

size_t ReadContext::Push(size_t index) {
  size_t n = path.size();
  path += '/';
  path += std::to_string(index);
  return n;
}

namespace detail {
namespace {
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
// Records sit behind unique_ptr, so the RecordInfo pointers in components and those handed out by
// FindRecord stay valid when a map rehashes.
struct Registry {
  std::unordered_map<std::type_index, std::unique_ptr<RecordInfo>> records;
  std::unordered_map<std::type_index, EnumInfo> enums;
  std::unordered_map<std::string, RecordInfo*, NameHash, std::equal_to<>> components;  // by type name
  std::vector<std::vector<FieldInfo>> retired;  // field lists replaced by a second registration
};
Registry& Reg() {
  static Registry r;
  return r;
}

// typeid of the reference gives the most derived type. fromComponent converts to that type's own
// pointer, which the field accessors cast back from void*; under multiple inheritance the
// Component address could differ from it.
void RemapComponentFields(Component& c, const RefRemap& remap) {
  const RecordInfo* info = FindRecord(typeid(c));
  if (info && info->fromComponent && RecordHasRefs(*info)) RemapRecord(*info, info->fromComponent(&c), remap);
}

bool WriteComponentState(const Component& c, nlohmann::json& out) {
  const RecordInfo* info = FindRecord(typeid(c));
  if (!info || !info->traceState) return false;
  out = WriteRecord(*info, info->fromComponent(const_cast<Component*>(&c)));
  return true;
}
}  // namespace

const FieldInfo* RecordInfo::Find(std::string_view fieldName) const {
  for (auto& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

RecordInfo& AddRecord(std::type_index type, std::string name, const ComponentType* component) {
  // A second registration reuses the same RecordInfo object, so pointers to it stay good and see
  // the new table. The reset also puts refs back to -1, so RecordHasRefs works its answer out
  // again.
  auto& slot = Reg().records[type];
  if (!slot) slot = std::make_unique<RecordInfo>();
  // Templates already read point into the old field list: keep it alive (moving the vector
  // keeps its elements where they are).
  if (!slot->fields.empty()) Reg().retired.push_back(std::move(slot->fields));
  *slot = RecordInfo{};
  slot->name = std::move(name);
  slot->type = type;
  slot->componentType = component;
  if (component) {
    Reg().components[slot->name] = slot.get();
    component->remapFields = &RemapComponentFields;
    component->writeState = &WriteComponentState;
  }
  return *slot;
}

const RecordInfo* FindRecord(std::type_index type) {
  auto& recs = Reg().records;
  auto it = recs.find(type);
  return it == recs.end() ? nullptr : it->second.get();
}

bool RecordHasRefs(const RecordInfo& info) {
  auto& state = info.refs.value;
  // The answer is cached, so fields added after the first call would not count. For a record with
  // a vector of itself followed by a handle, the nested call meets state 2 and answers false, and
  // the handle then makes the outer answer true.
  int known = state.load();
  if (known >= 0) return known == 1;
  state = 2;
  bool any = false;
  for (auto& f : info.fields) any = any || f.codec->HasRefs();
  state = any ? 1 : 0;
  return any;
}

const RecordInfo* FindComponentRecord(std::string_view name) {
  auto& byName = Reg().components;
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

void AddEnum(std::type_index type, EnumInfo info) { Reg().enums[type] = std::move(info); }

const EnumInfo* FindEnum(std::type_index type) {
  auto it = Reg().enums.find(type);
  return it == Reg().enums.end() ? nullptr : &it->second;
}

const RecordInfo* RecordOrError(std::type_index type, ReadContext& ctx) {
  const RecordInfo* info = FindRecord(type);
  if (!info) ctx.Error("the record type " + Demangle(type.name()) + " has no registered fields");
  return info;
}

// ---------------------------------------------------------------- numbers, enums, arrays

bool ReadNumber(const nlohmann::json& j, double& out, ReadContext& ctx) {
  if (!j.is_number()) {
    ctx.Error("expected a number");
    return false;
  }
  out = j.get<double>();
  return true;
}

void OutOfRange(ReadContext& ctx) { ctx.Error("out of range for a float"); }

bool ReadInteger(const nlohmann::json& j, long long lo, long long hi, long long& out, ReadContext& ctx) {
  if (j.is_number_integer()) {
    // Large positive integers are held as unsigned. 9223372036854775808 would turn negative in the
    // conversion to long long below, so it is refused first.
    if (j.is_number_unsigned() && j.get<unsigned long long>() > (unsigned long long)LLONG_MAX) {
      ctx.Error("out of range " + std::to_string(lo) + ".." + std::to_string(hi));
      return false;
    }
    out = j.get<long long>();
  } else if (j.is_number_float() && std::fabs(j.get<double>()) < 9.0e18 &&
             j.get<double>() == std::trunc(j.get<double>())) {
    // The 9.0e18 bound lies under LLONG_MAX (about 9.22e18), so the cast is defined. NaN fails
    // that comparison and 3.5 differs from its truncated value, so both are refused.
    out = (long long)j.get<double>();  // 3.0 is an integer
  } else {
    ctx.Error("expected an integer");
    return false;
  }
  // out already holds the value when this check fails, so callers may use it only after true.
  if (out < lo || out > hi) {
    ctx.Error(std::to_string(out) + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    return false;
  }
  return true;
}

bool ReadEnum(const nlohmann::json& j, std::type_index type, long long& out, ReadContext& ctx) {
  const EnumInfo* e = FindEnum(type);
  if (!e) {
    ctx.Error("the enum type " + Demangle(type.name()) + " has no registered names");
    return false;
  }
  if (!j.is_string()) {
    ctx.Error("expected the name of a " + e->name + " value");
    return false;
  }
  // Names match exactly: with Force and Impulse registered, "force" gives "unknown ForceMode value
  // 'force' (one of: Force, Impulse)".
  const auto& s = j.get_ref<const std::string&>();
  for (auto& [name, value] : e->values)
    if (name == s) {
      out = value;
      return true;
    }
  std::string list;
  for (auto& [name, value] : e->values) list += (list.empty() ? "" : ", ") + name;
  ctx.Error("unknown " + e->name + " value '" + s + "' (one of: " + list + ")");
  return false;
}

// The first registered name with this value wins; a value without one is written as a plain
// number.
nlohmann::json WriteEnum(std::type_index type, long long value) {
  if (const EnumInfo* e = FindEnum(type))
    for (auto& [name, v] : e->values)
      if (v == value) return name;
  return value;
}

// ArrayCodec calls this before it sizes its vector, so the limit bounds that allocation: 10000
// elements pass, 10001 do not.
bool CheckArray(const nlohmann::json& j, ReadContext& ctx) {
  if (!j.is_array()) {
    ctx.Error("expected an array");
    return false;
  }
  if (j.size() > kMaxArrayLength) {
    ctx.Error("array of " + std::to_string(j.size()) + " elements is over the limit of " +
              std::to_string(kMaxArrayLength));
    return false;
  }
  return true;
}

// steps and path grow and shrink together: path serves the messages, steps records how to reach a
// pending handle again. Each push needs its pop, after a failed read too.
void PushIndex(ReadContext& ctx, size_t i, const Codec* array) {
  ctx.steps.push_back({nullptr, array, i});
  ctx.Push(i);
}
void PopIndex(ReadContext& ctx) {
  ctx.steps.pop_back();
  // Cutting at the last '/' removes exactly one step, since slashes inside keys are escaped:
  // "/wheels/2" becomes "/wheels".
  ctx.path.resize(ctx.path.rfind('/'));
}
void PushField(ReadContext& ctx, const FieldInfo& f) {
  ctx.steps.push_back({&f, nullptr, 0});
  ctx.Push(f.name);
}
void PopField(ReadContext& ctx) {
  ctx.steps.pop_back();
  ctx.path.resize(ctx.path.rfind('/'));
}

// A reference is dropped when it belongs to the current component and its steps begin with
// ctx.steps. At wheels[2], a reference at wheels[2].target goes while wheels[1].target stays.
void ClearRefs(ReadContext& ctx) {
  if (!ctx.refs || ctx.refs->empty()) return;
  auto under = [&](const PendingRef& r) {
    if (r.component != ctx.component || r.steps.size() < ctx.steps.size()) return false;
    for (size_t i = 0; i < ctx.steps.size(); ++i) {
      const RefStep &a = r.steps[i], &b = ctx.steps[i];
      if (a.field != b.field || a.array != b.array || a.index != b.index) return false;
    }
    return true;
  };
  std::erase_if(*ctx.refs, under);
}

// Older references at this position go first, so a later read of the same handle replaces the
// earlier one and null leaves none pending.
bool AddRef(const nlohmann::json& j, const Codec* codec, ReadContext& ctx) {
  ClearRefs(ctx);
  if (j.is_null()) return true;
  // An id, or {"id": 4, "path": "Turret/Barrel"} for an object inside an instance.
  const nlohmann::json* id = &j;
  std::string path;
  if (j.is_object()) {
    auto i = j.find("id");
    auto p = j.find("path");
    // The size test refuses stray keys: {"id": 4, "extra": 1} has two members where one is allowed
    // without a path.
    bool ok = i != j.end() && j.size() == size_t(1 + (p != j.end())) && (p == j.end() || p->is_string());
    if (!ok) {
      ctx.Error("expected {\"id\": ..., \"path\": \"child/names\"}");
      return false;
    }
    id = &*i;
    if (p != j.end()) path = p->get<std::string>();
  }
  if (!(id->is_string() || id->is_number_integer())) {
    ctx.Error("expected an object id (a number or a string) or null");
    return false;
  }
  // This comes after the null test, so where references are not allowed a handle can still be
  // cleared, but not set.
  if (!ctx.refs) {
    ctx.Error("object references can only be set in scene and template files");
    return false;
  }
  // The steps and the position text are copied now because ctx moves on to other values.
  ctx.refs->push_back({ctx.component, ctx.steps, codec, *id, std::move(path), ctx.Where(), nullptr});
  return true;
}

// ---------------------------------------------------------------- records

bool ReadRecord(const nlohmann::json& j, const RecordInfo& info, void* owner, ReadContext& ctx,
                bool (*reserved)(std::string_view)) {
  // Fields absent from j are left alone. Values go straight into owner, so a failed read can leave
  // some fields changed.
  if (!j.is_object()) {
    ctx.Error("expected an object of " + info.name + " fields");
    return false;
  }
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (reserved && reserved(it.key())) continue;
    const FieldInfo* f = info.Find(it.key());
    if (!f) {
      size_t mark = ctx.Push(it.key());
      ctx.Warning("unknown field of " + info.name + " (ignored)");
      ctx.Pop(mark);
      continue;
    }
    PushField(ctx, *f);
    // Read stands before "&& ok" so that it runs even after an earlier failure, and one pass
    // reports every bad field.
    ok = f->codec->Read(it.value(), f->access->Get(owner), ctx) && ok;
    PopField(ctx);
  }
  // Validation runs only when every field read well. A nested record is validated inside its own
  // ReadRecord, before the record around it.
  if (ok && info.validate) {
    Validation v;
    info.validate(owner, v);
    for (auto& m : v.messages()) {
      size_t mark = m.field.empty() ? ctx.path.size() : ctx.Push(m.field);
      if (m.error) {
        ctx.Error(m.text);
        ok = false;
      } else {
        ctx.Warning(m.text);
      }
      ctx.Pop(mark);
    }
  }
  return ok;
}

nlohmann::json WriteRecord(const RecordInfo& info, const void* owner) {
  auto out = nlohmann::json::object();
  for (auto& f : info.fields) out[f.name] = f.codec->Write(f.access->Get(owner));
  return out;
}

void RemapRecord(const RecordInfo& info, void* owner, const RefRemap& remap) {
  for (auto& f : info.fields)
    if (f.codec->HasRefs()) f.codec->Remap(f.access->Get(owner), remap);
}

}  // namespace detail

// ---------------------------------------------------------------- public helpers

namespace {
// The componentType test matters because callers go on to use fromComponent, which only
// RegisterComponent sets.
const detail::RecordInfo* InfoOf(const Component& c) {
  const detail::RecordInfo* info = detail::FindRecord(typeid(c));
  return info && info->componentType ? info : nullptr;
}
std::string ObjectName(const Component& c) { return c.gameObject() ? c.gameObject()->name : "(no object)"; }
}  // namespace

bool IsRegistered(const Component& c) { return InfoOf(c) != nullptr; }

std::vector<std::string> RegisteredComponentNames() {
  std::vector<std::string> out;
  for (auto& [type, info] : detail::Reg().records)
    if (info->componentType) out.push_back(info->name);
  std::sort(out.begin(), out.end());
  return out;
}

nlohmann::json WriteFields(const Component& c) {
  const detail::RecordInfo* info = InfoOf(c);
  if (!info) return nlohmann::json::object();
  return detail::WriteRecord(*info, info->fromComponent(const_cast<Component*>(&c)));
}

bool EditFields(Component& c, const nlohmann::json& fields, std::vector<std::string>* errors) {
  const detail::RecordInfo* info = InfoOf(c);
  if (!info) {
    if (errors) errors->push_back(c.type().name + " has no registered fields");
    return false;
  }
  ReadContext ctx;
  // Messages then read like "Player/Rigidbody: /mass: expected a number". refs stays null, so
  // AddRef accepts nothing but null here.
  ctx.file = ObjectName(c) + "/" + info->name;
  // Try on a copy first so a bad edit changes nothing.
  if (c.type().clone) {
    bool defer = detail::t_deferHandles;
    detail::t_deferHandles = true;
    auto trial = c.type().clone(c);
    detail::t_deferHandles = defer;
    // The trial includes the validation step, so a value refused there does not reach c either.
    // The second read repeats the work on the component itself.
    detail::ReadRecord(fields, *info, info->fromComponent(trial.get()), ctx);
    if (ctx.ok()) detail::ReadRecord(fields, *info, info->fromComponent(&c), ctx);
  } else {
    detail::ReadRecord(fields, *info, info->fromComponent(&c), ctx);
  }
  for (auto& w : ctx.warnings) log::Warning(w);
  if (errors) errors->insert(errors->end(), ctx.errors.begin(), ctx.errors.end());
  return ctx.ok();
}

// A component without a table or a validation step passes. The reference is non-const because the
// step may clamp fields. Warnings are logged but do not change the result.
bool ValidateComponent(Component& c) {
  const detail::RecordInfo* info = InfoOf(c);
  if (!info || !info->validate) return true;
  Validation v;
  info->validate(info->fromComponent(&c), v);
  for (auto& m : v.messages()) {
    std::string text = ObjectName(c) + "/" + info->name + (m.field.empty() ? "" : "/" + m.field) + ": " + m.text;
    if (m.error)
      log::Error(text);
    else
      log::Warning(text);
  }
  return v.ok();
}

}  // namespace rf
