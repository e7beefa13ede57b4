// SPDX-License-Identifier: MIT
// Linkage errors: compiled code of one mod expects a method, field or class
// shape that the loaded version of another mod or library does not have.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

std::optional<DetectedProblem> no_such_method(const Captures& g, std::string_view line, std::uint32_t n) {
  return problem(
      "no_such_method_", n, "Метод не найден",
      fmt::format("Метод '{}' не существует. Версии модов несовместимы.", group_or(g, 1, "unknown")), Error,
      VersionMismatch, line,
      {solution("Обновить моды", "Установите совместимые версии всех модов", std::nullopt, Medium, 80)});
}

std::optional<DetectedProblem> no_such_field(const Captures& g, std::string_view line, std::uint32_t n) {
  return problem(
      "no_such_field_", n, "Поле не найдено",
      fmt::format("Поле '{}' не существует. Версии модов несовместимы.", group_or(g, 1, "unknown")), Error,
      VersionMismatch, line,
      {solution("Обновить моды", "Убедитесь что все моды для одной версии Minecraft", std::nullopt, Medium,
                80)});
}

std::optional<DetectedProblem> abstract_method(const Captures&, std::string_view line, std::uint32_t n) {
  return problem("abstract_method_", n, "Несовместимость API",
                 "Мод использует устаревший интерфейс библиотеки", Error, VersionMismatch, line,
                 {solution("Обновить все моды и библиотеки", "Скачайте последние версии модов", std::nullopt,
                           Medium, 75)});
}

std::optional<DetectedProblem> incompatible_class(const Captures&, std::string_view line, std::uint32_t n) {
  return problem("incompatible_class_", n, "Несовместимое изменение класса",
                 "Бинарная несовместимость между модами", Error, ModConflict, line,
                 {solution("Проверить версии модов", "Убедитесь что все моды для одной версии игры",
                           std::nullopt, Medium, 70)});
}

}  // namespace

std::vector<CrashPattern> java_linkage_patterns() {
  return {
      make_pattern(R"((?i)java\.lang\.NoSuchMethodError:.*?'?([a-zA-Z0-9_.$]+)'?)", no_such_method),
      make_pattern(R"((?i)java\.lang\.NoSuchFieldError:.*?'?([a-zA-Z0-9_.$]+)'?)", no_such_field),
      make_pattern(R"((?i)java\.lang\.AbstractMethodError)", abstract_method),
      make_pattern(R"((?i)java\.lang\.IncompatibleClassChangeError)", incompatible_class),
  };
}

}  // namespace corvane::logs
