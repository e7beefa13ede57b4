// SPDX-License-Identifier: MIT
#include "corvane/instances/server_files.hpp"

#include <algorithm>

namespace corvane::instances {

EulaStatus default_eula_status() {
  return EulaStatus{.exists = false, .accepted = false, .url = std::string(kEulaUrl)};
}

void set_property(ServerProperties& properties, std::string_view key, std::string_view value) {
  auto& lines = properties.lines;
  const auto match = std::find_if(lines.begin(), lines.end(), [&](const PropertiesLine& line) {
    const auto* property = std::get_if<PropertyLine>(&line);
    return property != nullptr && property->key == key;
  });
  if (match != lines.end()) {
    std::get<PropertyLine>(*match).value = std::string(value);
  } else {
    lines.emplace_back(PropertyLine{std::string(key), std::string(value)});
  }
  properties.values.insert_or_assign(std::string(key), std::string(value));
}

}  // namespace corvane::instances
