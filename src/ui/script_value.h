#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

// A value the page hands back as JSON text: the answer of an evaluated script or a message.
// Numbers are kept as doubles; an object keeps the last of repeated keys.
struct ScriptValue {
  enum class Kind { Null, Boolean, Number, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<ScriptValue> items;
  std::map<std::string, ScriptValue> members;

  std::optional<std::string> String() const {
    if (kind != Kind::String)
      return std::nullopt;
    return text;
  }
  // The member `name` when this is an object that has it.
  const ScriptValue* Member(const std::string& name) const;
};

// Parses JSON text as JSON.stringify writes it; none for anything else.
std::optional<ScriptValue> ParseScriptValue(const std::string& json);

}  // namespace ostrel
