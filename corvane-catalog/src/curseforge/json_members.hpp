// SPDX-License-Identifier: MIT
// Members of catalogue replies read as generic JSON, where a member of the
// wrong kind counts as missing.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::catalog::curseforge {

// A member that holds a non-negative integer (no fraction, no exponent).
inline std::optional<std::uint64_t> unsigned_member(const nlohmann::json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<std::uint64_t>();
}

inline std::optional<std::string> string_member(const nlohmann::json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The array under `key` of an object; none for anything else.
inline const nlohmann::json* array_member(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(key);
  return it != value.end() && it->is_array() ? &*it : nullptr;
}

}  // namespace corvane::catalog::curseforge
