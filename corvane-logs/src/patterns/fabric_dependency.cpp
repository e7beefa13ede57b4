// SPDX-License-Identifier: MIT
// Dependency errors of the Fabric and Quilt loaders: one-line "requires"
// messages, resolution reports and their exceptions.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

std::optional<DetectedProblem> missing_dependency(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string quoted = group_or(g, 1, "unknown");
  const std::string mod = group_or(g, 2, "unknown");
  const std::string dependency = group_or(g, 3, "unknown");
  auto p = problem(
      fmt::format("missing_dep_{}_", quoted), n, fmt::format("Отсутствует зависимость: {}", dependency),
      fmt::format("Мод {} требует {}, который не установлен", mod, dependency), Error, MissingDependency,
      line,
      {solution(fmt::format("Установить {}", dependency), "Скачайте и установите недостающий мод",
                modrinth_download(dependency, dependency), Easy, 95),
       solution(fmt::format("Удалить {}", mod), "Если зависимость недоступна, удалите мод который её требует",
                std::nullopt, Easy, 100)});
  p.related_mods.push_back(mod);
  return p;
}

std::optional<DetectedProblem> required_mod(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string mod = group_or(g, 1, "unknown");
  // The game, Java and the loader itself are no mods to download.
  if (is_one_of(mod, {"java", "forge", "fabric", "minecraft", "fabricloader"})) return std::nullopt;
  auto p =
      problem("fabric_missing_", n, fmt::format("Отсутствует мод: {}", mod),
              fmt::format("Мод '{}' требуется, но не установлен", mod), Critical, MissingDependency, line,
              {solution(fmt::format("Установить {}", mod),
                        fmt::format("Скачайте '{}' с Modrinth или CurseForge", mod),
                        modrinth_download(mod, mod), Easy, 95)});
  p.related_mods.push_back(mod);
  return p;
}

std::optional<DetectedProblem> resolution_error(const Captures&, std::string_view line, std::uint32_t n) {
  auto p = problem(
      "fabric_resolution_error_", n, "Конфликт зависимостей Fabric",
      "Fabric не может загрузить моды из-за несовместимых или отсутствующих зависимостей. "
      "Проверьте следующие строки лога для деталей.",
      Critical, MissingDependency, line,
      {solution("Проверить список модов", "Откройте вкладку 'Моды' для просмотра конфликтов зависимостей",
                std::nullopt, Easy, 80)});
  p.docs_links.push_back(docs_link(base::endpoints::kFabricWiki, "/wiki/tutorial:dependencies"));
  return p;
}

std::optional<DetectedProblem> report_entry(const Captures& g, std::string_view line, std::uint32_t n) {
  // A plain list entry names a loaded mod; only one that states a problem counts.
  if (!line_mentions_any(line, {"requires", "missing", "depends", "incompatible"})) return std::nullopt;
  const std::string id = group_or(g, 1, "unknown");
  const std::string name = group_or(g, 2, "unknown");
  auto p = problem(fmt::format("fabric_mod_issue_{}_", id), n, fmt::format("Проблема с модом: {}", name),
                   fmt::format("Мод '{}' ({}) имеет проблему с зависимостями", name, id), Error,
                   MissingDependency, line,
                   {solution("Проверить зависимости",
                             fmt::format("Убедитесь что все зависимости мода '{}' установлены", name),
                             std::nullopt, Medium, 75)});
  p.related_mods.push_back(id);
  return p;
}

std::optional<DetectedProblem> quilt_requirement(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string mod = group_or(g, 1, "unknown");
  if (is_one_of(mod, {"java", "quilt", "minecraft", "quilted_fabric_api"})) return std::nullopt;
  auto p =
      problem("quilt_missing_", n, fmt::format("Quilt: Отсутствует {}", mod),
              fmt::format("Мод требует '{}', который не установлен", mod), Error, MissingDependency, line,
              {solution(fmt::format("Установить {}", mod), fmt::format("Скачайте '{}' с Modrinth", mod),
                        modrinth_download(mod, mod), Easy, 90)});
  p.related_mods.push_back(mod);
  return p;
}

}  // namespace

std::vector<CrashPattern> fabric_dependency_patterns() {
  return {
      make_pattern(R"(Mod '([^']+)' \(([^)]+)\) requires.*mod '([^']+)')", missing_dependency),
      make_pattern(
          R"((?i)requires\s+(?:any\s+version\s+of\s+)?mod\s+([a-z0-9_-]+)(?:,\s+which\s+is\s+missing)?)",
          required_mod),
      make_pattern(R"((?i)(?:FormattedException|ModResolutionException).*(?:incompatible|unmet|missing))",
                   resolution_error),
      make_pattern(R"(^\s*-\s*Mod\s+'([a-z0-9_-]+)'\s+\(([^)]+)\))", report_entry),
      make_pattern(R"((?i)(?:quilt|qsl).*(?:requires|depends on|needs)\s+([a-z0-9_-]+))", quilt_requirement),
  };
}

}  // namespace corvane::logs
