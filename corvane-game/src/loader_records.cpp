// SPDX-License-Identifier: MIT
#include "corvane/game/loader_records.hpp"

namespace corvane::game {

using base::codec::Decoded;
using base::codec::from_json_bytes;

Decoded<std::vector<FabricLoaderResponse>> FabricLoaderResponse::list_from_json_slice(
    std::span<const std::uint8_t> bytes) {
  return from_json_bytes<std::vector<FabricLoaderResponse>>(bytes);
}

Decoded<NeoForgeApiResponse> NeoForgeApiResponse::from_json_slice(std::span<const std::uint8_t> bytes) {
  return from_json_bytes<NeoForgeApiResponse>(bytes);
}

Decoded<ForgeInstallProfile> ForgeInstallProfile::from_json_slice(std::span<const std::uint8_t> bytes) {
  return from_json_bytes<ForgeInstallProfile>(bytes);
}

}  // namespace corvane::game
