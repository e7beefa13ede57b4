// SPDX-License-Identifier: MIT
#include "corvane/game/version_profiles.hpp"

namespace corvane::game {

base::codec::Decoded<FabricProfile> FabricProfile::from_json_slice(std::span<const std::uint8_t> bytes) {
  return base::codec::from_json_bytes<FabricProfile>(bytes);
}

base::codec::Decoded<NeoForgeProfile> NeoForgeProfile::from_json_slice(std::span<const std::uint8_t> bytes) {
  return base::codec::from_json_bytes<NeoForgeProfile>(bytes);
}

}  // namespace corvane::game
