// SPDX-License-Identifier: MIT
// Lines that name a missing mod explicitly: an unknown registry namespace, the
// Forge dependency report, NeoForge/FML "requires" messages and a loader that
// waits for a mod while reporting an error.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

std::optional<DetectedProblem> missing_registry(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string mod = group_or(g, 1, "unknown");
  const std::string path = group_or(g, 2, "unknown");
  if (mod == "minecraft") return std::nullopt;
  auto p =
      problem(fmt::format("missing_registry_{}_", mod), n, fmt::format("Missing registry: {}:{}", mod, path),
              fmt::format("Registry entry '{}:{}' not found. Mod '{}' is probably missing or outdated.", mod,
                          path, mod),
              Error, MissingDependency, line,
              {solution(fmt::format("Download mod: {}", mod),
                        fmt::format("Install '{}' from Modrinth or CurseForge", mod),
                        modrinth_download(mod, mod), Easy, 85)});
  p.related_mods.push_back(mod);
  return p;
}

std::optional<DetectedProblem> forge_missing(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string mod = group_or(g, 1, "unknown");
  auto p = problem("forge_missing_dep_", n, fmt::format("Missing mod: {}", mod),
                   fmt::format("Required mod '{}' is not installed", mod), Error, MissingDependency, line,
                   {solution(fmt::format("Download: {}", mod),
                             fmt::format("Search and install '{}' from Modrinth or CurseForge", mod),
                             modrinth_download(mod, mod), Easy, 90)});
  p.related_mods.push_back(mod);
  return p;
}

std::optional<DetectedProblem> mod_requires_mod(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string mod = group_or(g, 1, "unknown");
  const std::string dependency = group_or(g, 2, "unknown");
  if (is_one_of(dependency, {"fml", "forge", "neoforge", "minecraft"})) return std::nullopt;
  auto p = problem(fmt::format("neoforge_missing_{}_", dependency), n,
                   fmt::format("NeoForge: Отсутствует {}", dependency),
                   fmt::format("Мод '{}' требует '{}', который не установлен", mod, dependency), Critical,
                   MissingDependency, line,
                   {solution(fmt::format("Установить {}", dependency),
                             fmt::format("Скачайте '{}' с Modrinth или CurseForge", dependency),
                             modrinth_download(dependency, dependency), Easy, 90)});
  p.related_mods = {mod, dependency};
  return p;
}

std::optional<DetectedProblem> waiting_for_mod(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string mod = group_or(g, 1, "unknown");
  if (is_one_of(mod, {"fml", "java", "forge", "server", "client", "common", "neoforge", "minecraft"})) {
    return std::nullopt;
  }
  // Loaders mention what they wait for all the time; only a reported failure counts.
  if (!line_mentions_any(line, {"error", "missing", "failed", "exception", "timeout"})) return std::nullopt;
  auto p = problem(
      fmt::format("waiting_for_mod_{}_", mod), n, fmt::format("Ожидание мода: {}", mod),
      fmt::format("Загрузчик ожидает мод '{}', который возможно не установлен", mod), Warning,
      MissingDependency, line,
      {solution(fmt::format("Проверить наличие {}", mod),
                fmt::format("Убедитесь что '{}' установлен и включён", mod), std::nullopt, Easy, 70)});
  p.related_mods.push_back(mod);
  return p;
}

}  // namespace

std::vector<CrashPattern> explicit_mod_id_patterns() {
  return {
      make_pattern(
          R"((?i)(?:Unknown|Missing|Invalid)\s+(?:registry\s+)?(?:entry|item|block|entity).*?([a-z0-9_]+):([a-z0-9_/]+))",
          missing_registry),
      make_pattern(R"((?i)Missing or unsupported mandatory dependencies:.*?Mod ID: '([a-z0-9_]+)')",
                   forge_missing),
      make_pattern(R"((?i)(?:neoforge|fml).*mod\s+([a-z0-9_]+)\s+requires\s+(?:mod\s+)?([a-z0-9_]+))",
                   mod_requires_mod),
      make_pattern(R"re((?i)(?:waiting\s+for|depends\s+on|requires)\s+(?:mod\s+)?['"]?([a-z0-9_-]+)['"]?)re",
                   waiting_for_mod),
  };
}

}  // namespace corvane::logs
