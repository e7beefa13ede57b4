// SPDX-License-Identifier: MIT
// Known trouble between rendering mods (OptiFine with Sodium, the Forge ports
// of Sodium) and a missing translation key, which is harmless.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

std::optional<DetectedProblem> optifine_sodium(const Captures&, std::string_view line, std::uint32_t n) {
  auto p = problem(
      "optifine_sodium_", n, "Конфликт OptiFine и Sodium",
      "OptiFine и Sodium НЕСОВМЕСТИМЫ. Используйте только один из них.", Critical, ModConflict, line,
      {solution("Удалить OptiFine", "Sodium + Iris обеспечивают лучшую производительность и совместимость",
                std::nullopt, Easy, 100),
       solution("Удалить Sodium", "Если нужны функции OptiFine - удалите Sodium", std::nullopt, Easy, 100)});
  p.related_mods = {"optifine", "sodium"};
  return p;
}

std::optional<DetectedProblem> embeddium_error(const Captures&, std::string_view line, std::uint32_t n) {
  auto p = problem(
      "embeddium_error_", n, "Ошибка Embeddium/Rubidium",
      "Конфликт с Embeddium/Rubidium (Sodium для Forge). Некоторые моды несовместимы.", Error, ModConflict,
      line,
      {solution("Установить Embeddium Extras", "Установите совместимые дополнения для Embeddium",
                std::nullopt, Medium, 70),
       solution("Удалить конфликтующий мод", "Найдите и удалите несовместимый мод", std::nullopt, Hard, 80)});
  p.related_mods = {"embeddium", "rubidium"};
  return p;
}

std::optional<DetectedProblem> missing_lang(const Captures& g, std::string_view line, std::uint32_t n) {
  return problem(
      "missing_lang_", n, "Отсутствует перевод",
      fmt::format("Ключ локализации '{}' не найден. Косметический баг.", group_or(g, 1, "unknown")), Info,
      ConfigError, line,
      {solution("Игнорировать", "Отсутствие перевода не влияет на геймплей", std::nullopt, Easy, 100)});
}

}  // namespace

std::vector<CrashPattern> performance_mods_conflicts_patterns() {
  return {
      make_pattern(R"((?i)(?:optifine.*sodium|sodium.*optifine|OptiFine.*incompatible|Sodium.*OptiFine))",
                   optifine_sodium),
      make_pattern(R"((?i)(?:embeddium|rubidium).*(?:error|crash|conflict))", embeddium_error),
  };
}

std::vector<CrashPattern> language_localization_patterns() {
  return {make_pattern(R"((?i)(?:missing|unknown).*(?:lang|translation|localization).*key.*?([a-z0-9_.]+))",
                       missing_lang)};
}

}  // namespace corvane::logs
