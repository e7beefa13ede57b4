// SPDX-License-Identifier: MIT
#include <algorithm>
#include <map>

#include "corvane/base/utils.hpp"
#include "corvane/logs/analysis.hpp"

namespace corvane::logs {

std::vector<ErrorGroup> group_errors(const std::vector<DetectedProblem>& problems) {
  std::map<std::string, std::vector<DetectedProblem>> by_name;
  for (const auto& p : problems) {
    std::string name =
        p.related_mods.empty() ? std::string(display_name(p.category)) : p.related_mods.front();
    by_name[std::move(name)].push_back(p);
  }
  std::vector<ErrorGroup> groups;
  for (auto& [name, list] : by_name) {
    ErrorGroup g;
    g.id = "group_" + base::to_lower_unicode(name);
    std::replace(g.id.begin(), g.id.end(), ' ', '_');
    g.name = name;
    g.severity =
        std::max_element(list.begin(), list.end(), [](const DetectedProblem& a, const DetectedProblem& b) {
          return a.severity < b.severity;
        })->severity;
    g.count = static_cast<std::uint32_t>(list.size());
    g.problems = std::move(list);
    groups.push_back(std::move(g));
  }
  std::stable_sort(groups.begin(), groups.end(), [](const ErrorGroup& a, const ErrorGroup& b) {
    if (a.severity != b.severity) return a.severity > b.severity;
    return a.count > b.count;
  });
  return groups;
}

}  // namespace corvane::logs
