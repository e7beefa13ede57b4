// SPDX-License-Identifier: MIT
#include "lib/dispatch_args.hpp"

#include <cmath>

namespace corvane::app {

std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case nlohmann::json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case nlohmann::json::value_t::number_float: {
      const double d = value.get<double>();
      // A whole number keeps its ".0" so it reads as the float it was sent as.
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e16) {
        return fmt::format("floating point `{:.1f}`", d);
      }
      return fmt::format("floating point `{}`", d);
    }
    case nlohmann::json::value_t::string: return fmt::format("string {}", value.dump());
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "unknown value";
  }
}

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_json_value(value), expected);
}

std::string invalid_value(const nlohmann::json& value, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe_json_value(value), expected);
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::expected<const nlohmann::json*, std::string> lookup_argument(const base::command::CommandCall& call,
                                                                  std::string_view key, bool optional) {
  const auto* json = std::get_if<nlohmann::json>(&call.args);
  if (!json) {
    return std::unexpected(fmt::format(
        "command {} expected a value for key {} but the IPC call used a bytes payload", call.name, key));
  }
  if (json->is_object()) {
    auto it = json->find(key);
    if (it != json->end()) return &*it;
  }
  if (optional) return nullptr;
  return std::unexpected(fmt::format("command {} missing required key {}", call.name, key));
}

}  // namespace corvane::app
