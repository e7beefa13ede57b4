// SPDX-License-Identifier: MIT
// Known conflicts and content errors: OptiFine beside Sodium or Iris, missing
// mods, unknown registry ids and functions, client-only mods on a server,
// broken recipes, dependency reports and required loader versions. Last in the
// base, so these serve the lines no earlier module took.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

std::optional<DetectedProblem> optifine_sodium(const Captures&, std::string_view line, std::uint32_t n) {
  auto p =
      problem("optifine_sodium_conflict_", n, "Конфликт OptiFine и Sodium",
              "OptiFine несовместим с Sodium/Iris. Эти моды выполняют одну функцию и конфликтуют.", Critical,
              ModConflict, line,
              {solution("Удалить OptiFine",
                        "Sodium + Iris обеспечивают лучшую производительность и поддержку шейдеров",
                        std::nullopt, Easy, 100),
               solution("Удалить Sodium", "Если вам нужен OptiFine для специфических функций (zoom, cape)",
                        std::nullopt, Easy, 100)});
  p.docs_links.push_back(docs_link(base::endpoints::kCodeHost, "/CaffeineMC/sodium-fabric/wiki/FAQ"));
  p.related_mods = {"optifine", "sodium", "iris"};
  return p;
}

std::optional<DetectedProblem> missing_mod(const Captures& g, std::string_view line, std::uint32_t n) {
  if (g.size() < 2 || !g[1]) return std::nullopt;
  const std::string& mod = *g[1];
  if (mod.size() < 3 || mod == "mod" || mod == "unknown") return std::nullopt;
  auto p = problem(
      fmt::format("missing_mod_{}_", mod), n, fmt::format("Отсутствует мод: {}", mod),
      fmt::format("Игра не может найти мод '{}'. Он либо не установлен, либо несовместим с текущей версией.",
                  mod),
      Critical, MissingDependency, line,
      {solution(fmt::format("Установить {}", mod),
                fmt::format("Скачайте и установите мод '{}' с Modrinth или CurseForge", mod), std::nullopt,
                Easy, 85)});
  p.related_mods.push_back(mod);
  return p;
}

std::optional<DetectedProblem> unknown_registry(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string ns = group_or(g, 1, "unknown");
  const std::string path = group_or(g, 2, "unknown");
  if (ns == "minecraft") return std::nullopt;
  auto p = problem(
      fmt::format("unknown_registry_{}_", ns), n, fmt::format("Неизвестный предмет: {}:{}", ns, path),
      fmt::format(
          "Не найден предмет '{}:{}'. Возможно, мод '{}' не установлен или обновился и удалил этот предмет.",
          ns, path, ns),
      Error, MissingDependency, line,
      {solution(fmt::format("Проверить мод {}", ns),
                fmt::format("Убедитесь что мод '{}' установлен и совместим с вашей версией игры", ns),
                std::nullopt, Easy, 70),
       solution("Проверить конфиги/скрипты",
                "Если вы используете KubeJS/CraftTweaker, проверьте скрипты на устаревшие ID предметов",
                std::nullopt, Medium, 60)});
  p.related_mods.push_back(ns);
  return p;
}

std::optional<DetectedProblem> unknown_function(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string ns = group_or(g, 1, "unknown");
  const std::string path = group_or(g, 2, "unknown");
  auto p = problem(
      fmt::format("unknown_function_{}_", ns), n, fmt::format("Не найдена функция датапака: {}:{}", ns, path),
      fmt::format("Датапак или скрипт вызывает функцию '{}:{}', которая не существует.", ns, path), Warning,
      ConfigError, line,
      {solution("Проверить датапаки",
                fmt::format("Убедитесь что датапак '{}' правильно установлен в папке datapacks", ns),
                std::nullopt, Medium, 60)});
  p.related_mods.push_back(ns);
  return p;
}

std::optional<DetectedProblem> client_mod_on_server(const Captures&, std::string_view line, std::uint32_t n) {
  return problem("client_mod_on_server_", n, "Клиентский мод на сервере",
                 "Обнаружен мод, предназначенный только для клиента. На сервере он вызовет краш.", Critical,
                 ModConflict, line,
                 {solution("Удалить клиентский мод", "Удалите мод с сервера. Он нужен только на клиенте.",
                           std::nullopt, Easy, 100)});
}

std::optional<DetectedProblem> recipe_load_error(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string ns = group_or(g, 1, "unknown");
  const std::string path = group_or(g, 2, "unknown");
  auto p = problem(
      fmt::format("recipe_error_{}_", ns), n, fmt::format("Ошибка рецепта: {}:{}", ns, path),
      fmt::format(
          "Ошибка при загрузке рецепта '{}:{}'. Возможно, рецепт ссылается на несуществующие предметы.", ns,
          path),
      Warning, ConfigError, line,
      {solution("Проверить зависимости рецепта",
                "Рецепт может требовать предметы из модов, которые не установлены", std::nullopt, Medium,
                60)});
  p.related_mods.push_back(ns);
  return p;
}

std::optional<DetectedProblem> mandatory_dependency(const Captures& g, std::string_view line,
                                                    std::uint32_t n) {
  const std::string mod = group_or(g, 1, "unknown");
  const std::string dependency = group_or(g, 2, "unknown");
  auto p = problem(
      fmt::format("forge_missing_dep_{}_", mod), n, fmt::format("Отсутствует зависимость для {}", mod),
      fmt::format("Мод '{}' требует мод '{}', который не установлен или несовместим.", mod, dependency),
      Critical, MissingDependency, line,
      {solution(fmt::format("Установить {}", dependency),
                fmt::format("Скачайте и установите мод '{}' для корректной работы '{}'", dependency, mod),
                std::nullopt, Easy, 90)});
  p.related_mods = {mod, dependency};
  return p;
}

std::optional<DetectedProblem> loader_version(const Captures& g, std::string_view line, std::uint32_t n) {
  return problem("loader_version_", n, "Несовместимая версия загрузчика",
                 fmt::format("Мод требует версию Fabric/Quilt Loader {}. Обновите загрузчик.",
                             group_or(g, 1, "unknown")),
                 Error, VersionMismatch, line,
                 {solution("Обновить загрузчик", "Обновите Fabric/Quilt Loader до последней версии",
                           std::nullopt, Easy, 85)});
}

}  // namespace

std::vector<CrashPattern> known_mod_conflicts_patterns() {
  return {
      make_pattern(R"((?i)(?:optifine|optifabric).*(?:sodium|iris)|(?:sodium|iris).*(?:optifine|optifabric))",
                   optifine_sodium),
      make_pattern(R"re((?i)(?:missing|not found|requires).*\bmod\b[:\s]+['"]?([a-z0-9_-]+)['"]?)re",
                   missing_mod),
      make_pattern(
          R"((?i)(?:unknown|missing|invalid|unregistered).*(?:item|block|fluid|tag|recipe)[:\s]+([a-z0-9_]+):([a-z0-9_/]+))",
          unknown_registry),
      make_pattern(
          R"((?i)(?:unknown|missing|cannot find|failed to load).*function[:\s]+([a-z0-9_]+):([a-z0-9_/]+))",
          unknown_function),
      make_pattern(
          R"((?i)(?:environment|side)[:\s]+(?:client|CLIENT).*(?:server|SERVER)|mod.*only.*client|client.?only.*server)",
          client_mod_on_server),
      make_pattern(
          R"((?i)(?:error|failed).*(?:parsing|loading|reading).*recipe.*?([a-z0-9_]+):([a-z0-9_/]+))",
          recipe_load_error),
      make_pattern(
          R"((?i)Missing or unsupported mandatory dependencies.*Mod ID:\s*'([^']+)'.*depends on\s*'([^']+)')",
          mandatory_dependency),
      make_pattern(
          R"((?i)(?:requires|needs)\s+(?:fabric|quilt)\s*(?:loader|api)?\s*(?:version)?\s*([0-9.x><=]+))",
          loader_version),
  };
}

}  // namespace corvane::logs
