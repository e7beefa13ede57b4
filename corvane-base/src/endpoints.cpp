// SPDX-License-Identifier: MIT
#include "corvane/base/endpoints.hpp"

namespace corvane::base::endpoints {

std::optional<std::string_view> default_endpoint(std::string_view key) {
  for (const Endpoint& e : kEndpoints) {
    if (e.key == key) return e.default_address;
  }
  return std::nullopt;
}

std::string read_endpoint(std::string_view key, const SettingReader& reader) {
  if (reader) {
    if (auto stored = reader(key)) return std::move(*stored);
  }
  return std::string(default_endpoint(key).value_or(std::string_view{}));
}

}  // namespace corvane::base::endpoints
