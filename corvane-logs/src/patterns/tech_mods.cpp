// SPDX-License-Identifier: MIT
// Error lines that name one of three large technology mods: Mekanism, the
// Thermal series (with CoFH Core) and Immersive Engineering.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

std::optional<DetectedProblem> mekanism(const Captures&, std::string_view line, std::uint32_t n) {
  auto p = problem(
      "mekanism_error_", n, "Ошибка Mekanism",
      "Mekanism столкнулся с ошибкой. Проверьте совместимость версий.", Error, ModConflict, line,
      {solution("Обновить Mekanism", "Установите последнюю версию Mekanism и аддонов", std::nullopt, Easy,
                70),
       solution("Проверить рецепты", "Конфликты рецептов от CraftTweaker/KubeJS могут ломать Mekanism",
                std::nullopt, Medium, 60)});
  p.docs_links.push_back(docs_link(base::endpoints::kMekanismWiki, "/wiki/Mekanism"));
  p.related_mods.emplace_back("mekanism");
  return p;
}

std::optional<DetectedProblem> thermal(const Captures&, std::string_view line, std::uint32_t n) {
  auto p = problem("thermal_error_", n, "Ошибка Thermal", "Thermal Series столкнулся с ошибкой.", Error,
                   ModConflict, line,
                   {solution("Проверить CoFH Core", "Убедитесь что CoFH Core установлен и обновлён",
                             modrinth_download("CoFH Core", "cofh-core"), Easy, 80)});
  p.related_mods = {"thermal", "cofh_core"};
  return p;
}

std::optional<DetectedProblem> immersive_engineering(const Captures&, std::string_view line,
                                                     std::uint32_t n) {
  auto p = problem(
      "ie_error_", n, "Ошибка Immersive Engineering", "Immersive Engineering столкнулся с ошибкой.", Error,
      ModConflict, line,
      {solution("Обновить IE", "Установите последнюю версию Immersive Engineering", std::nullopt, Easy, 70)});
  p.related_mods.emplace_back("immersiveengineering");
  return p;
}

}  // namespace

std::vector<CrashPattern> popular_tech_mods_patterns() {
  return {
      make_pattern(R"((?i)mekanism.*(?:exception|error|crash|fail))", mekanism),
      make_pattern(R"((?i)(?:thermal|cofh).*(?:exception|error|crash))", thermal),
      // Immersive Engineering's classes are published under its author's
      // namespace, so a stack frame of the mod names that instead of the mod.
      make_pattern(R"((?i)(?:immersive[\s_-]?engineering|blusunrize).*(?:exception|error|crash))",
                   immersive_engineering),
  };
}

}  // namespace corvane::logs
