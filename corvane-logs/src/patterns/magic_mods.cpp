// SPDX-License-Identifier: MIT
// Botania and Ars Nouveau: their usual failures come from the library each
// needs (Patchouli, GeckoLib), so the fix offers that library.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

std::optional<DetectedProblem> botania(const Captures&, std::string_view line, std::uint32_t n) {
  auto p = problem("botania_error_", n, "Ошибка Botania", "Botania столкнулся с ошибкой.", Error, ModConflict,
                   line,
                   {solution("Проверить Patchouli", "Botania требует Patchouli для книги гайда",
                             DownloadMod{"Patchouli", "modrinth", "patchouli"}, Easy, 80)});
  p.docs_links.push_back(docs_link(base::endpoints::kBotaniaSite, "/"));
  p.related_mods.emplace_back("botania");
  return p;
}

std::optional<DetectedProblem> ars_nouveau(const Captures&, std::string_view line, std::uint32_t n) {
  auto p = problem("ars_nouveau_error_", n, "Ошибка Ars Nouveau", "Ars Nouveau столкнулся с ошибкой.", Error,
                   ModConflict, line,
                   {solution("Проверить GeckoLib", "Ars Nouveau требует GeckoLib для анимаций",
                             DownloadMod{"GeckoLib", "modrinth", "geckolib"}, Easy, 80)});
  p.related_mods.emplace_back("ars_nouveau");
  return p;
}

}  // namespace

std::vector<CrashPattern> magic_mods_patterns() {
  return {
      // Botania's classes live under its author's namespace.
      make_pattern(R"((?i)vazkii\.botania.*(?:exception|error|crash))", botania),
      make_pattern(R"((?i)(?:ars[\s_-]?nouveau|arsnouveau).*(?:exception|error|crash))", ars_nouveau),
  };
}

}  // namespace corvane::logs
