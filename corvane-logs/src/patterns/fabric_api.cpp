// SPDX-License-Identifier: MIT
// A missing Fabric API module, and three crash causes any mod can provoke: a
// crash while ticking an entity, a stack overflow and a concurrent modification.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

std::optional<DetectedProblem> fabric_api_module(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string mod = group_or(g, 1, "unknown");
  const std::string module = group_or(g, 2, "unknown");
  auto p = problem("fabric_api_module_", n, fmt::format("Fabric API: Требуется модуль {}", module),
                   fmt::format("Мод {} требует Fabric API модуль: fabric-{}-api", mod, module), Error,
                   MissingDependency, line,
                   {solution("Установить/обновить Fabric API", "Скачайте последнюю версию Fabric API",
                             modrinth_download("Fabric API", "fabric-api"), Easy, 95)});
  p.docs_links.push_back(docs_link(base::endpoints::kModrinthSite, "/mod/fabric-api"));
  p.related_mods = {mod, "fabric-api"};
  return p;
}

std::optional<DetectedProblem> ticking_entity(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string entity = group_or(g, 1, "unknown");
  return problem(
      "ticking_entity_", n, fmt::format("Краш при обработке: {}", entity),
      fmt::format("Игра крашнулась при обновлении сущности {}", entity), Critical, CrashDuringGameplay, line,
      {solution("Удалить сущность", "Используйте NBT редактор или команды", std::nullopt, Hard, 80),
       solution("Обновить мод", "Возможно баг исправлен в новой версии", std::nullopt, Easy, 60)});
}

std::optional<DetectedProblem> stack_overflow(const Captures&, std::string_view line, std::uint32_t n) {
  return problem("stack_overflow_", n, "Переполнение стека", "Бесконечная рекурсия в коде мода", Critical,
                 ModConflict, line,
                 {solution("Найти конфликт модов", "Отключайте моды по одному", std::nullopt, Hard, 70),
                  solution("Увеличить размер стека", "Добавьте -Xss2M в JVM аргументы",
                           ChangeJvmArg{std::nullopt, "-Xss2M"}, Easy, 40)});
}

std::optional<DetectedProblem> concurrent_modification(const Captures&, std::string_view line,
                                                       std::uint32_t n) {
  return problem("concurrent_mod_", n, "Ошибка многопоточности", "Баг в моде с многопоточным доступом", Error,
                 ModConflict, line,
                 {solution("Обновить проблемный мод", "Баг скорее всего исправлен в новой версии",
                           std::nullopt, Easy, 70)});
}

}  // namespace

std::vector<CrashPattern> fabric_api_patterns() {
  return {make_pattern(R"((?i)Mod '([^']+)' requires.*fabric-([a-z\-]+)-api)", fabric_api_module)};
}

std::vector<CrashPattern> crash_patterns() {
  return {
      make_pattern(R"((?i)Ticking (?:entity|block entity).*?([A-Za-z0-9_:]+))", ticking_entity),
      make_pattern(R"((?i)java\.lang\.StackOverflowError)", stack_overflow),
      make_pattern(R"((?i)java\.util\.ConcurrentModificationException)", concurrent_modification),
  };
}

}  // namespace corvane::logs
