// SPDX-License-Identifier: MIT
// Small pieces of a dedicated server's own files: the EULA status of a server
// folder without eula.txt, and the in-memory form of server.properties with
// the one operation that changes a property while keeping the file's lines.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "corvane/base/codec/codec.hpp"

namespace corvane::instances {

// The address of the game's end-user licence agreement page, shown with
// every EULA status.
inline constexpr std::string_view kEulaUrl = "https://aka.ms/MinecraftEULA";

struct EulaStatus {
  bool exists = false;
  bool accepted = false;
  std::string url;
};
CORVANE_RECORD(EulaStatus, "EulaStatus", field(&EulaStatus::exists, "exists"),
               field(&EulaStatus::accepted, "accepted"), field(&EulaStatus::url, "url"))

// A server folder that holds no eula.txt (or whose test for it failed).
EulaStatus default_eula_status();

// One key=value line of server.properties.
struct PropertyLine {
  std::string key;
  std::string value;
};
// Any other line (comment, blank line), written back unchanged.
struct OtherLine {
  std::string text;
};
using PropertiesLine = std::variant<PropertyLine, OtherLine>;

struct ServerProperties {
  std::vector<PropertiesLine> lines;                    // file order
  std::unordered_map<std::string, std::string> values;  // lookups by key
};

// Gives `key` the value `value`: the first property line of exactly that key
// (bytes compared, nothing trimmed) takes the value in place, later duplicates
// stay as they are; without such a line a new one is appended at the end.
void set_property(ServerProperties& properties, std::string_view key, std::string_view value);

}  // namespace corvane::instances
