/*
 * Each getter looks up one member of a JSON object and, on a wrong type or range, records an error
 * and returns a fallback (null for arrays) instead of throwing. As only the first error is kept, a
 * caller can read a whole asset through one Reader and check ok() at the end. Callers pass the
 * path of the object being read; the getters append the key when the member itself is at fault.
 */
#pragma once
// Small helpers for reading animation assets with messages that name the file and JSON path.
#include <string>

#include <nlohmann/json.hpp>

namespace rf::animjson {

class Reader {
 public:
  explicit Reader(std::string file) : _file(std::move(file)) {}

  /// Records the first error only ("file: /layers/0/states/2: message").
  void Fail(const std::string& path, const std::string& message) {
    if (_error.empty()) _error = _file + ": " + (path.empty() ? "/" : path) + ": " + message;
  }
  /// Records a message that already names its file and place.
  void FailWith(const std::string& message) {
    if (_error.empty()) _error = message;
  }
  bool ok() const { return _error.empty(); }
  const std::string& error() const { return _error; }
  const std::string& file() const { return _file; }

  // Call before the getters: find() on a non-object reports no member, so optional reads would
  // quietly yield their fallbacks.
  bool Object(const nlohmann::json& j, const std::string& path) {
    if (j.is_object()) return true;
    Fail(path, "expected an object");
    return false;
  }
  /// An optional array member (absent reads as empty).
  const nlohmann::json* Array(const nlohmann::json& j, const char* key, const std::string& path, bool required = false) {
    auto it = j.find(key);
    if (it == j.end()) {
      if (required) Fail(path, std::string("missing \"") + key + "\"");
      return nullptr;
    }
    if (!it->is_array()) {
      Fail(path + "/" + key, "expected an array");
      return nullptr;
    }
    // Points into `j`, so it is valid only while that value lives unchanged.
    return &*it;
  }
  // `required` tests presence only; an empty text passes.
  std::string String(const nlohmann::json& j, const char* key, const std::string& path, bool required,
                     std::string fallback = "") {
    auto it = j.find(key);
    if (it == j.end()) {
      if (required) Fail(path, std::string("missing \"") + key + "\"");
      return fallback;
    }
    if (!it->is_string()) {
      Fail(path + "/" + key, "expected a text");
      return fallback;
    }
    return it->get<std::string>();
  }
  float Number(const nlohmann::json& j, const char* key, const std::string& path, float fallback, float lo = -1e9f,
               float hi = 1e9f) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) {
      Fail(path + "/" + key, "expected a number");
      return fallback;
    }
    float v = it->get<float>();
    // Negated so that NaN is refused too. Bounds are inclusive: for 0..1, 1 passes and 1.5 gives
    // the fallback, which is not range-checked itself.
    if (!(v >= lo && v <= hi)) {
      Fail(path + "/" + key, "value " + std::to_string(v) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
      return fallback;
    }
    return v;
  }
  bool Bool(const nlohmann::json& j, const char* key, const std::string& path, bool fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_boolean()) {
      Fail(path + "/" + key, "expected true or false");
      return fallback;
    }
    return it->get<bool>();
  }

 private:
  std::string _file;
  std::string _error;
};

}  // namespace rf::animjson
