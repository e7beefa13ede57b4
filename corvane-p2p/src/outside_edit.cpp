// SPDX-License-Identifier: MIT
#include "corvane/p2p/outside_edit.hpp"

namespace corvane::p2p {

void prune_text_cache(OutsideEditBaseline& baseline) {
  std::map<std::string, std::string> kept;
  std::uint64_t total = 0;
  for (const auto& [path, stamp] : baseline.files) {
    auto text = baseline.texts.find(path);
    if (text == baseline.texts.end()) continue;
    total += text->second.size();
    if (total > kOutsideTextBudget) break;
    kept.emplace(path, std::move(text->second));
  }
  baseline.texts = std::move(kept);
}

}  // namespace corvane::p2p
