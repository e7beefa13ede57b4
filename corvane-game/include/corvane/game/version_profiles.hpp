// SPDX-License-Identifier: MIT
// The launch profiles a loader instance keeps beside its game folder
// (fabric-profile.json, quilt-profile.json, neoforge-profile.json), read by the
// same rules as the version records.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/codec.hpp"

namespace corvane::game {

struct FabricLibrary {
  std::string name;
  std::string url;
};
CORVANE_RECORD(FabricLibrary, "FabricLibrary", field(&FabricLibrary::name, "name"),
               field(&FabricLibrary::url, "url"))

// The profile of a Fabric or Quilt instance.
struct FabricProfile {
  std::string id;
  std::vector<FabricLibrary> libraries;
  std::string main_class;

  static base::codec::Decoded<FabricProfile> from_json_slice(std::span<const std::uint8_t> bytes);
};
CORVANE_RECORD(FabricProfile, "FabricProfile", field(&FabricProfile::id, "id"),
               field(&FabricProfile::libraries, "libraries"), field(&FabricProfile::main_class, "mainClass"))

struct NeoForgeProfile {
  std::string id;
  std::string type;
  std::string minecraft_version;

  static base::codec::Decoded<NeoForgeProfile> from_json_slice(std::span<const std::uint8_t> bytes);
};
CORVANE_RECORD(NeoForgeProfile, "NeoForgeProfile", field(&NeoForgeProfile::id, "id"),
               field(&NeoForgeProfile::type, "type"),
               field(&NeoForgeProfile::minecraft_version, "minecraftVersion"))

}  // namespace corvane::game
