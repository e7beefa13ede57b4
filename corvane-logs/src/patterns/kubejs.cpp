// SPDX-License-Identifier: MIT
// Missing mods as KubeJS scripts and mods' own loggers report them. Several
// expressions are loose, so the captured name is checked against ordinary
// words that are never mod ids.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

std::string kubejs_site() { return docs_link(base::endpoints::kKubeJsSite, "/"); }

std::optional<DetectedProblem> requires_mod(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string mod = group_or(g, 1, "unknown");
  if (is_one_of(mod,
                {"tag", "java", "file", "item", "true", "class", "field", "event", "block", "error", "false",
                 "method", "script", "recipe", "server", "client", "common", "startup", "function"})) {
    return std::nullopt;
  }
  if (!line_mentions_any(line, {"error", "missing", "not found", "failed", "required", "not loaded"})) {
    return std::nullopt;
  }
  auto p =
      problem(fmt::format("kubejs_requires_mod_{}_", mod), n, fmt::format("KubeJS: Требуется мод {}", mod),
              fmt::format("KubeJS скрипт требует мод '{}', который не установлен или не загружен", mod),
              Critical, MissingDependency, line,
              {solution(fmt::format("Установить мод: {}", mod),
                        fmt::format("Найти и установить '{}' с Modrinth или CurseForge", mod),
                        modrinth_download(mod, mod), Easy, 90)});
  p.docs_links.push_back(kubejs_site());
  p.related_mods = {"kubejs", mod};
  return p;
}

// "JEIPlugin" -> "j_e_i_plugin": an underscore before every upper-case letter
// but a leading one, ASCII letters lowered, everything else kept.
std::string snake_form(std::string_view name) {
  std::string out;
  for (std::size_t pos = 0; pos < name.size();) {
    std::size_t len = 1;
    while (pos + len < name.size() && (static_cast<unsigned char>(name[pos + len]) & 0xC0) == 0x80) ++len;
    const std::string_view ch = name.substr(pos, len);
    const bool upper = base::to_lower_unicode(ch) != ch;
    if (upper && !out.empty()) out += '_';
    if (len == 1 && ch[0] >= 'A' && ch[0] <= 'Z') {
      out += static_cast<char>(ch[0] - 'A' + 'a');
    } else {
      out += ch;
    }
    pos += len;
  }
  return out;
}

std::optional<DetectedProblem> undefined_name(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string name = group_or(g, 1, "unknown");
  auto p = problem(
      fmt::format("kubejs_undefined_{}_", snake_form(name)), n, fmt::format("KubeJS: {} не определён", name),
      fmt::format("JavaScript ошибка: '{}' не найден. Вероятно мод не установлен или API изменился.", name),
      Error, MissingDependency, line,
      {solution("Проверить установленные моды",
                fmt::format("Убедитесь что мод предоставляющий '{}' установлен", name), std::nullopt, Medium,
                70),
       solution("Обновить KubeJS скрипты", "Возможно скрипты устарели и используют старый API", std::nullopt,
                Medium, 60)});
  p.docs_links.push_back(kubejs_site());
  p.related_mods.emplace_back("kubejs");
  return p;
}

std::optional<DetectedProblem> mod_not_loaded(const Captures& g, std::string_view line, std::uint32_t n) {
  // Mixin lines talk about targets that are "not found"; those are no missing mods.
  if (line_mentions_any(line, {"mixin"})) return std::nullopt;
  if (!line_mentions_any(line, {"kubejs", "kjs", "error", "warn"})) return std::nullopt;
  const std::string mod = group_or(g, 1, group_or(g, 2, "unknown"));
  if (is_one_of(mod, {"was",    "the",    "tag",    "java",   "file",   "were",    "been",     "this",
                      "that",   "item",   "class",  "being",  "mixin",  "block",   "event",    "method",
                      "config", "target", "inject", "entity", "recipe", "invoker", "resource", "accessor"})) {
    return std::nullopt;
  }
  auto p = problem(fmt::format("mod_not_loaded_{}_", mod), n, fmt::format("Мод {} не загружен", mod),
                   fmt::format("Мод '{}' не установлен или не загружен", mod), Error, MissingDependency, line,
                   {solution(fmt::format("Установить {}", mod),
                             fmt::format("Скачайте '{}' с Modrinth или CurseForge", mod),
                             modrinth_download(mod, mod), Easy, 85)});
  p.related_mods.push_back(mod);
  return p;
}

std::size_t character_count(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::optional<DetectedProblem> possibly_missing(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string mod = group_or(g, 1, "unknown");
  if (is_one_of(mod, {"tag", "java", "file", "data", "item", "lang", "class", "field", "block", "model",
                      "sound", "method", "config", "entity", "texture", "resource"})) {
    return std::nullopt;
  }
  // Short plain words are far more often English than mod ids.
  const bool separated = mod.find_first_of("_-") != std::string::npos;
  if (!separated && character_count(mod) < 4) return std::nullopt;
  auto p = problem(
      "generic_missing_mod_", n, fmt::format("Возможно отсутствует мод: {}", mod),
      fmt::format("Мод '{}' возможно требуется (проверьте логи)", mod), Warning, MissingDependency, line,
      {solution(fmt::format("Поискать мод: {}", mod),
                fmt::format("Проверить на Modrinth/CurseForge нужен ли '{}'", mod), std::nullopt, Easy, 40)});
  p.related_mods.push_back(mod);
  return p;
}

std::optional<DetectedProblem> mod_logger_error(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string mod = group_or(g, 1, "unknown");
  // Threads and loaders log under these names too; they are no mods.
  if (is_one_of(mod, {"main", "forge", "render", "worker", "server", "client", "fabric", "neoforge",
                      "minecraft", "modloading"})) {
    return std::nullopt;
  }
  auto p = problem(
      fmt::format("mod_error_{}_", mod), n, fmt::format("[{}] Error detected", mod),
      fmt::format("Error in mod '{}'. Check if all dependencies are installed.", mod), Error, ModConflict,
      line,
      {solution(fmt::format("Check mod: {}", mod),
                "Verify mod is up-to-date and all dependencies are installed", std::nullopt, Medium, 70)});
  p.related_mods.push_back(mod);
  return p;
}

}  // namespace

std::vector<CrashPattern> kubejs_patterns() {
  return {
      make_pattern(
          R"re((?i)(?:kubejs|kjs).*(?:mod|requires?|needs?|depends?)\s*[\(\['":]?\s*([a-z][a-z0-9_-]{2,})[\)'\]"]?)re",
          requires_mod),
      make_pattern(
          R"re((?i)(?:ReferenceError|TypeError).*?([A-Z][a-zA-Z0-9]+(?:Mod|API|Compat|Integration)?)\s+is\s+(?:not\s+defined|undefined))re",
          undefined_name),
      make_pattern(
          R"re((?i)(?:mod\s+['"]?([a-z][a-z0-9_-]{2,})['"]?|['"]([a-z][a-z0-9_-]{2,})['"]\s+(?:mod)?)\s+(?:is\s+)?(?:not\s+(?:loaded|installed|found|available)|missing|unavailable))re",
          mod_not_loaded),
      make_pattern(
          R"re((?i)(?:mod|dependency)\s+['"]?([a-z0-9_-]+)['"]?\s+(?:is\s+)?(?:missing|not\s+found|required|needed))re",
          possibly_missing),
      make_pattern(
          R"re(\[([a-z0-9_-]+)/(?:ERROR|FATAL)\].*(?:(?:missing|not found|failed|error|exception|cannot|unable).*([a-z0-9_]+:[a-z0-9_/]+)?))re",
          mod_logger_error),
  };
}

}  // namespace corvane::logs
