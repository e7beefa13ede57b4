// SPDX-License-Identifier: MIT
#include "corvane/game/java_adoptium.hpp"

namespace corvane::game {

std::vector<const AdoptiumBinary*> AdoptiumBinaries::items() const {
  std::vector<const AdoptiumBinary*> out;
  if (const auto* one = std::get_if<AdoptiumBinary>(this)) {
    out.push_back(one);
  } else {
    for (const AdoptiumBinary& binary : std::get<std::vector<AdoptiumBinary>>(*this)) out.push_back(&binary);
  }
  return out;
}

base::codec::Decoded<std::vector<AdoptiumRelease>> read_adoptium_releases(std::string_view body) {
  return base::codec::from_json<std::vector<AdoptiumRelease>>(body);
}

}  // namespace corvane::game
