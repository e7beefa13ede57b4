// SPDX-License-Identifier: MIT
#include "corvane/game/rules.hpp"

namespace corvane::game {

bool evaluate_rules(const std::vector<Rule>& rules, const platform::GameOs& os) {
  bool allowed = false;
  for (const Rule& rule : rules) {
    const bool applies = !rule.os || (rule.os->name && *rule.os->name == os.name);
    if (!applies) continue;
    if (rule.action == "allow") {
      allowed = true;
    } else if (rule.action == "disallow") {
      allowed = false;
    }
  }
  return allowed;
}

bool rules_allow(const std::optional<std::vector<Rule>>& rules, const platform::GameOs& os) {
  return !rules || evaluate_rules(*rules, os);
}

const Artifact* Library::natives_artifact(const platform::GameOs& os) const {
  if (!natives) return nullptr;
  auto entry = natives->find(os.name);
  if (entry == natives->end()) return nullptr;
  std::string classifier = entry->second;
  constexpr std::string_view kArch = "${arch}";
  for (std::size_t at = classifier.find(kArch); at != std::string::npos;
       at = classifier.find(kArch, at + os.arch_bits.size())) {
    classifier.replace(at, kArch.size(), os.arch_bits);
  }
  if (!downloads.classifiers) return nullptr;
  auto found = downloads.classifiers->find(classifier);
  return found == downloads.classifiers->end() ? nullptr : &found->second;
}

}  // namespace corvane::game
