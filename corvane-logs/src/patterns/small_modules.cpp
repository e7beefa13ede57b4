// SPDX-License-Identifier: MIT
// Three one-pattern modules: CraftTweaker script errors, a missing Quilt
// Standard Libraries and a failed access widener.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

std::optional<DetectedProblem> crafttweaker_error(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string script = group_or(g, 1, "script.zs");
  auto p =
      problem("crafttweaker_error_", n, fmt::format("CraftTweaker: ошибка в {}", script),
              fmt::format("Ошибка в скрипте {} на строке {}", script, group_or(g, 2, "?")), Severity::Error,
              ProblemCategory::ConfigError, line,
              {solution("Исправить скрипт", fmt::format("Откройте scripts/{} и исправьте синтаксис", script),
                        std::nullopt, SolutionDifficulty::Medium, 90)});
  p.docs_links.push_back(docs_link(base::endpoints::kCraftTweakerDocs, "/"));
  p.related_mods.emplace_back("crafttweaker");
  return p;
}

std::optional<DetectedProblem> qsl_missing(const Captures&, std::string_view line, std::uint32_t n) {
  auto p = problem("qsl_missing_", n, "Требуется Quilt Standard Libraries",
                   "Мод требует QSL (Quilt Standard Libraries).", Severity::Error,
                   ProblemCategory::MissingDependency, line,
                   {solution("Установить QSL", "Скачайте Quilt Standard Libraries",
                             DownloadMod{"QSL", "modrinth", "qsl"}, SolutionDifficulty::Easy, 95)});
  p.docs_links.push_back(docs_link(base::endpoints::kModrinthSite, "/mod/qsl"));
  p.related_mods.emplace_back("qsl");
  return p;
}

std::optional<DetectedProblem> access_widener(const Captures&, std::string_view line, std::uint32_t n) {
  return problem("access_widener_", n, "Ошибка Access Widener",
                 "Мод не смог расширить доступ к классу. Несовместимость версий.", Severity::Error,
                 ProblemCategory::ModConflict, line,
                 {solution("Обновить мод", "Мод несовместим с текущей версией Minecraft/Fabric", std::nullopt,
                           SolutionDifficulty::Easy, 80)});
}

}  // namespace

std::vector<CrashPattern> crafttweaker_patterns() {
  return {make_pattern(R"((?i)\[CraftTweaker\].*(?:Error|Exception).*?([a-z0-9_/\-]+\.zs)(?::(\d+))?)",
                       crafttweaker_error)};
}

std::vector<CrashPattern> quilt_specific_patterns() {
  return {make_pattern(R"((?i)(?:quilt|qsl).*(?:missing|requires).*quilt[\s_-]?standard[\s_-]?libraries)",
                       qsl_missing)};
}

std::vector<CrashPattern> access_widener_patterns() {
  return {
      make_pattern(R"((?i)(?:access[\s_-]?widener|accesswidener).*(?:error|fail|invalid))", access_widener)};
}

}  // namespace corvane::logs
