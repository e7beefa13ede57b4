// SPDX-License-Identifier: MIT
// Failures of the Mixin bytecode patcher, a generic "requires mod" message and
// a few unrelated errors: AE2 channels, class-metadata and GC memory limits,
// broken data packs.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

// "config/create.mixins.json" names the mod "create": the file name without
// any folder, up to its first dot.
std::string mod_of_mixin_config(std::string_view file) {
  const std::size_t slash = file.find_last_of("/\\");
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  return std::string(file.substr(0, file.find('.')));
}

std::optional<DetectedProblem> mixin_failed(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string mod =
      g.size() > 3 && g[3] ? *g[3] : (g.size() > 1 && g[1] ? mod_of_mixin_config(*g[1]) : "unknown");
  auto p = problem(
      fmt::format("mixin_failed_{}_", mod), n,
      fmt::format("Mixin ошибка: {} ({})", mod, group_or(g, 4, "APPLY")),
      fmt::format("Мод '{}' не смог применить Mixin '{}'. Это часто означает несовместимость с версией "
                  "Forge/Fabric или конфликт с другим модом.",
                  mod, group_or(g, 2, "unknown")),
      Critical, ModConflict, line,
      {solution(fmt::format("Обновить мод {}", mod),
                "Скачайте последнюю версию мода, совместимую с вашим загрузчиком", std::nullopt, Easy, 70),
       solution("Понизить версию Forge/Fabric", "Некоторые моды несовместимы с новыми версиями загрузчика",
                std::nullopt, Medium, 60),
       solution(fmt::format("Удалить мод {}", mod), "Если мод не критичен, удалите его",
                RemoveMod{fmt::format("{}.jar", mod)}, Easy, 100)});
  p.docs_links.push_back(docs_link(base::endpoints::kCodeHost, "/SpongePowered/Mixin/wiki/Troubleshooting"));
  p.related_mods.push_back(mod);
  return p;
}

std::optional<DetectedProblem> mixin_transform(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string error = group_or(g, 1, "MixinError");
  const std::string mod = g.size() > 2 && g[2] ? mod_of_mixin_config(*g[2]) : "unknown";
  auto p = problem(
      "mixin_transform_error_", n, fmt::format("Mixin {} от {}", error, mod),
      fmt::format("Критическая ошибка Mixin: {}. Мод '{}' несовместим с текущей конфигурацией.", error, mod),
      Critical, ModConflict, line,
      {solution("Проверить совместимость модов",
                "Убедитесь что все моды поддерживают вашу версию Minecraft и загрузчика", std::nullopt,
                Medium, 60),
       solution("Отключить проблемные моды", "Попробуйте отключать моды по одному для поиска конфликта",
                std::nullopt, Hard, 80)});
  if (mod != "unknown") p.related_mods.push_back(mod);
  return p;
}

std::optional<DetectedProblem> mixin_already_loaded(const Captures& g, std::string_view line,
                                                    std::uint32_t n) {
  return problem(
      "mixin_already_loaded_", n, "Mixin конфликт: класс уже загружен",
      fmt::format("Класс '{}' был загружен до применения Mixin. Обычно это происходит когда два мода "
                  "пытаются модифицировать один класс.",
                  group_or(g, 1, "unknown")),
      Critical, ModConflict, line,
      {solution("Найти конфликтующие моды",
                "Два мода пытаются изменить один и тот же код. Отключите один из них.", std::nullopt, Hard,
                70)});
}

std::optional<DetectedProblem> mixin_generic(const Captures&, std::string_view line, std::uint32_t n) {
  return problem("mixin_generic_", n, "Ошибка Mixin",
                 "Произошла ошибка в системе Mixin. Это обычно означает несовместимость модов.", Error,
                 ModConflict, line,
                 {solution("Обновить все моды", "Убедитесь что используете последние версии модов",
                           std::nullopt, Easy, 50),
                  solution("Проверить совместимость", "Убедитесь что моды поддерживают вашу версию Minecraft",
                           std::nullopt, Medium, 60)});
}

std::optional<DetectedProblem> generic_dependency(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string mod = group_or(g, 1, "unknown");
  return problem("generic_dep_", n, fmt::format("Требуется мод: {}", mod),
                 fmt::format("Отсутствует зависимость: {}", mod), Error, MissingDependency, line,
                 {solution(fmt::format("Установить {}", mod), "Найдите мод на Modrinth или CurseForge",
                           DownloadMod{mod, "modrinth", mod}, Easy, 80)});
}

std::optional<DetectedProblem> ae2_channels(const Captures&, std::string_view line, std::uint32_t n) {
  auto p = problem("ae2_channels_", n, "AE2: Проблема с каналами",
                   "Превышен лимит каналов в ME сети. Используйте Dense Cable или P2P Tunnels.", Warning,
                   ConfigError, line,
                   {solution("Использовать Dense Cable", "Dense Cable поддерживает до 32 каналов",
                             std::nullopt, Medium, 95)});
  p.docs_links.push_back(docs_link(base::endpoints::kAe2Guide, "/"));
  p.related_mods.emplace_back("ae2");
  return p;
}

std::optional<DetectedProblem> metaspace(const Captures&, std::string_view line, std::uint32_t n) {
  return problem("metaspace_oom_", n, "OutOfMemoryError: Metaspace",
                 "Закончилась память Metaspace (для классов Java). Обычно из-за слишком многих модов.",
                 Critical, MemoryIssue, line,
                 {solution("Увеличить MaxMetaspaceSize", "Добавьте JVM аргумент: -XX:MaxMetaspaceSize=512M",
                           ChangeJvmArg{std::nullopt, "-XX:MaxMetaspaceSize=512M"}, Easy, 90)});
}

std::optional<DetectedProblem> gc_overhead(const Captures&, std::string_view line, std::uint32_t n) {
  return problem("gc_overhead_", n, "GC Overhead Limit Exceeded",
                 "JVM тратит более 98% времени на сборку мусора. Нужно больше памяти.", Critical, MemoryIssue,
                 line,
                 {solution("Увеличить RAM", "Выделите минимум 6-8GB памяти", IncreaseRam{6144}, Easy, 95)});
}

std::optional<DetectedProblem> datapack(const Captures&, std::string_view line, std::uint32_t n) {
  auto p = problem(
      "datapack_error_", n, "Ошибка DataPack", "Повреждённый или несовместимый DataPack (Minecraft 1.20+)",
      Warning, ConfigError, line,
      {solution("Проверить DataPacks", "Удалите или обновите проблемный DataPack из saves/world/datapacks/",
                std::nullopt, Medium, 85)});
  p.docs_links.push_back(docs_link(base::endpoints::kGameWiki, "/w/Data_pack"));
  return p;
}

}  // namespace

std::vector<CrashPattern> mixin_errors_patterns() {
  return {
      make_pattern(
          R"((?i)Mixin\s+\[([^\]]+\.mixins\.json):([^\]]+)\]\s+(?:from\s+mod\s+([a-z0-9_]+)\s+)?FAILED\s+during\s+(PREINJECT|INJECT|APPLY))",
          mixin_failed),
      make_pattern(
          R"((?i)org\.spongepowered\.asm\.mixin\.transformer\.(Mixin(?:Apply|Transformer)Error|MixinException).*?(?:in\s+)?([a-z][a-z0-9_.-]+\.mixins\.json)?)",
          mixin_transform),
      make_pattern(R"((?i)Mixin(?:TargetAlreadyLoaded|PriorityOverlap)Exception.*?target\s+([a-zA-Z0-9_.]+))",
                   mixin_already_loaded),
      make_pattern(
          R"((?i)(?:Mixin\s+(?:config|injection|apply)|SpongePowered.*Mixin).*(?:failed|error|exception|unable))",
          mixin_generic),
      make_pattern(R"((?i)(?:requires|depends on|needs).*mod[:\s]+['"]?([a-zA-Z0-9_\-]+)['"]?)",
                   generic_dependency),
      make_pattern(R"((?i)(?:appliedenergistics2|ae2).*(?:channel|network|grid).*(?:error|overflow|limit))",
                   ae2_channels),
      make_pattern(R"((?i)java\.lang\.OutOfMemoryError.*Metaspace)", metaspace),
      make_pattern(R"((?i)java\.lang\.OutOfMemoryError.*GC overhead limit exceeded)", gc_overhead),
      make_pattern(R"((?i)(?:data[\s_-]?pack|datapack).*(?:failed|error|invalid|corrupt))", datapack),
  };
}

}  // namespace corvane::logs
