// SPDX-License-Identifier: MIT
#include "corvane/p2p/outside_edit.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace corvane::p2p {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

OutsideEditBaseline baseline_of(const std::vector<std::pair<std::string, std::size_t>>& texts) {
  OutsideEditBaseline baseline;
  for (const auto& [path, size] : texts) {
    baseline.files[path] = FileStamp{};
    baseline.texts[path] = std::string(size, 'x');
  }
  return baseline;
}

std::vector<std::string> kept_paths(const OutsideEditBaseline& baseline) {
  std::vector<std::string> out;
  for (const auto& [path, text] : baseline.texts) out.push_back(path);
  return out;
}

TEST(PruneTextCache, KeepsTextsInPathOrderWithinTheBudget) {
  struct Case {
    std::vector<std::pair<std::string, std::size_t>> texts;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      // The text that goes over ends the walk: c would fit but comes after b.
      {{{"a", 5 * kMiB}, {"b", 4 * kMiB}, {"c", 1024}}, {"a"}},
      // Exactly the budget is within it.
      {{{"a", 4 * kMiB}, {"b", 4 * kMiB}}, {"a", "b"}},
      {{{"a", 8 * kMiB + 1}, {"b", 1}}, {}},
      {{{"config/a.toml", 10}, {"config/b.toml", 0}}, {"config/a.toml", "config/b.toml"}},
  };
  for (const auto& c : cases) {
    auto baseline = baseline_of(c.texts);
    prune_text_cache(baseline);
    EXPECT_EQ(kept_paths(baseline), c.kept);
  }
}

TEST(PruneTextCache, DropsTextsOfFilesNoLongerWatchedAndPassesOverFilesWithoutText) {
  auto baseline = baseline_of({{"a", 3 * kMiB}, {"b", 3 * kMiB}});
  baseline.files.erase("a");
  baseline.files["0-first"] = FileStamp{};  // watched, no text kept
  baseline.texts["gone"] = std::string(10, 'g');
  baseline.files["c"] = FileStamp{};
  baseline.texts["c"] = std::string(5 * kMiB, 'c');
  prune_text_cache(baseline);
  EXPECT_EQ(kept_paths(baseline), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(baseline.texts["c"].size(), 5 * kMiB);
  EXPECT_EQ(baseline.files.size(), 3u);
}

}  // namespace
}  // namespace corvane::p2p
