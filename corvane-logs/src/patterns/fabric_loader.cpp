// SPDX-License-Identifier: MIT
// Start-up failures the Fabric loader reports on one line: a mod whose
// entrypoint failed and an incompatible set of mods.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

std::optional<DetectedProblem> entrypoint(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string stage = group_or(g, 1, "main");
  const std::string mod = group_or(g, 2, "unknown");
  auto p = problem(
      "fabric_entrypoint_", n, fmt::format("Fabric: {} не смог запуститься", mod),
      fmt::format("Мод {} упал на стадии '{}'. Вероятно отсутствует зависимость.", mod, stage), Critical,
      CrashDuringStartup, line,
      {solution("Проверить зависимости", fmt::format("Убедитесь что все зависимости {} установлены", mod),
                std::nullopt, Medium, 80),
       solution(fmt::format("Удалить {}", mod), "Временно удалите мод", std::nullopt, Easy, 100)});
  p.related_mods.push_back(mod);
  return p;
}

Solution remove_one_of(const std::string& remove, const std::string& keep) {
  return solution(fmt::format("Удалить {}", remove), fmt::format("Удалите {} если {} важнее", remove, keep),
                  std::nullopt, Easy, 100);
}

std::optional<DetectedProblem> incompatible(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string first = group_or(g, 1, "unknown");
  const std::string second = group_or(g, 2, "unknown");
  auto p = problem("fabric_incompatible_", n, fmt::format("Несовместимые моды: {} и {}", first, second),
                   fmt::format("Моды {} и {} конфликтуют. Нужно удалить один из них.", first, second),
                   Critical, ModConflict, line, {remove_one_of(first, second), remove_one_of(second, first)});
  p.related_mods = {first, second};
  return p;
}

}  // namespace

std::vector<CrashPattern> fabric_specific_patterns() {
  return {
      make_pattern(R"((?i)Could not execute entrypoint stage '(\w+)'.*?'([a-z0-9_\-]+)')", entrypoint),
      make_pattern(
          R"((?i)Incompatible mod set.*?([a-z0-9_\-]+).*(?:conflicts|incompatible).*?([a-z0-9_\-]+))",
          incompatible),
  };
}

}  // namespace corvane::logs
