// SPDX-License-Identifier: MIT
// Errors of the Forge loader and its mods: coremods, access transformers,
// registrations and the event bus.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

// The loose expression also picks up stray digits and punctuation after the
// error word; only a run of two or more bytes with a letter is taken as a name.
std::string coremod_name(const Captures& g) {
  if (g.size() < 2 || !g[1] || g[1]->size() < 2) return "unknown";
  const std::string& name = *g[1];
  const bool has_letter = std::any_of(
      name.begin(), name.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
  return has_letter ? name : "unknown";
}

std::optional<DetectedProblem> coremod(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string name = coremod_name(g);
  auto p = problem(
      "coremod_error_", n, fmt::format("Ошибка Coremod: {}", name),
      "Coremod (мод с трансформациями) вызвал ошибку. Это часто критичные моды.", Critical, ModConflict, line,
      {solution("Удалить coremod", "Временно удалите проблемный coremod", std::nullopt, Easy, 90),
       solution("Обновить coremod", "Установите последнюю версию", std::nullopt, Easy, 70)});
  p.related_mods.push_back(name);
  return p;
}

std::optional<DetectedProblem> access_transformer(const Captures& g, std::string_view line, std::uint32_t n) {
  return problem(
      "access_transformer_", n, "Ошибка Access Transformer",
      fmt::format("AT не смог изменить доступ к {}. Мод несовместим с версией Forge.",
                  group_or(g, 1, "unknown")),
      Error, ModConflict, line,
      {solution("Обновить мод", "Мод требует обновления для этой версии Forge", std::nullopt, Easy, 80)});
}

std::optional<DetectedProblem> registry_error(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string entry = group_or(g, 1, "unknown");
  const std::string mod = namespace_of(entry);
  auto p = problem(
      "registry_error_", n, fmt::format("Ошибка Registry: {}", entry),
      fmt::format("Не удалось зарегистрировать {}. Возможно мод {} повреждён.", entry, mod), Error,
      ModConflict, line,
      {solution("Переустановить мод", fmt::format("Переустановите мод {}", mod), std::nullopt, Easy, 80)});
  p.related_mods.push_back(mod);
  return p;
}

std::optional<DetectedProblem> event_bus(const Captures&, std::string_view line, std::uint32_t n) {
  return problem("event_bus_error_", n, "Ошибка Event Bus",
                 "Ошибка в системе событий Forge. Мод некорректно обрабатывает события.", Error, ModConflict,
                 line,
                 {solution("Найти мод по stack trace", "Посмотрите stack trace чтобы найти виновный мод",
                           std::nullopt, Medium, 70)});
}

}  // namespace

std::vector<CrashPattern> forge_specific_patterns() {
  return {
      make_pattern(R"((?i)(?:Coremod|coremod).*(?:error|fail|crash|exception).*?([a-zA-Z0-9_\-]+))", coremod),
      make_pattern(
          R"((?i)Access\s*Transform(?:er)?.*(?:error|fail|invalid|exception|unable).*?([a-zA-Z0-9_.]+))",
          access_transformer),
      make_pattern(R"((?i)Registry.*(?:error|exception|fail).*?([a-z0-9_]+:[a-z0-9_/]+))", registry_error),
      make_pattern(R"((?i)(?:Event\s*bus|EventBus).*(?:error|exception|crash))", event_bus),
  };
}

}  // namespace corvane::logs
