// SPDX-License-Identifier: MIT
// Loading failures the Forge and NeoForge loaders report: a missing mandatory
// dependency, a mod-loading exception and a failure of the Java module system.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

std::optional<DetectedProblem> missing_dependency(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string mod = group_or(g, 1, "unknown");
  const std::string required = group_or(g, 2, "unknown");
  auto p = problem("forge_missing_dep_", n, fmt::format("Forge: Отсутствует {}", required),
                   fmt::format("Мод {} требует {}", mod, required), Error, MissingDependency, line,
                   {solution(fmt::format("Установить {}", required), "Скачайте мод с CurseForge или Modrinth",
                             DownloadMod{required, "modrinth", required}, Easy, 90)});
  p.related_mods.push_back(mod);
  return p;
}

std::optional<DetectedProblem> mod_loading(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string mod = group_or(g, 1, "unknown");
  auto p = problem("forge_mod_loading_", n, fmt::format("Ошибка загрузки мода: {}", mod),
                   "Мод не смог загрузиться", Error, ModConflict, line,
                   {solution("Проверить версию мода", "Убедитесь что мод совместим с вашей версией Forge",
                             std::nullopt, Medium, 70)});
  p.related_mods.push_back(mod);
  return p;
}

std::optional<DetectedProblem> neoforge_module(const Captures&, std::string_view line, std::uint32_t n) {
  auto p = problem(
      "neoforge_module_", n, "NeoForge: Ошибка модульной системы",
      "Ошибка модульной системы Java. Мод несовместим с NeoForge.", Critical, ModConflict, line,
      {solution("Обновить мод для NeoForge", "Убедитесь что мод поддерживает NeoForge (не только Forge)",
                std::nullopt, Medium, 80)});
  p.docs_links.push_back(docs_link(base::endpoints::kNeoForgeSite, "/"));
  return p;
}

}  // namespace

std::vector<CrashPattern> forge_neoforge_patterns() {
  return {
      make_pattern(
          R"((?i)Missing or unsupported mandatory dependencies:.*?Mod ID: '([^']+)'.*?requires.*?mod '([^']+)')",
          missing_dependency),
      make_pattern(R"((?i)net\.minecraftforge\.fml\.ModLoadingException.*?(\w+))", mod_loading),
  };
}

std::vector<CrashPattern> neoforge_specific_patterns() {
  return {make_pattern(R"((?i)(?:net\.neoforged|neoforge).*(?:module|ModuleLayer).*(?:error|fail|exception))",
                       neoforge_module)};
}

}  // namespace corvane::logs
