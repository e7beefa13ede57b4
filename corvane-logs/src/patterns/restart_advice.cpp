// SPDX-License-Identifier: MIT
// Passing troubles that a restart often cures. Consulted near the end of the
// base, so a more specific module gets a line first.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

constexpr std::string_view kRestart = "Перезапустить игру";

std::optional<DetectedProblem> timeout(const Captures&, std::string_view line, std::uint32_t n) {
  return problem(
      "timeout_error_", n, "Ошибка тайм-аута",
      "Подключение прервалось из-за тайм-аута. Это часто временная проблема.", Warning, NetworkError, line,
      {solution(std::string(kRestart),
                "Попробуйте просто перезапустить игру - часто это решает временные проблемы с сетью",
                std::nullopt, Easy, 70),
       solution("Проверить интернет-соединение", "Убедитесь, что интернет работает стабильно", std::nullopt,
                Easy, 50)});
}

std::optional<DetectedProblem> cache_generation(const Captures&, std::string_view line, std::uint32_t n) {
  // Building caches is routine; only a line that also reports a failure counts.
  if (!line_mentions_any(line, {"error", "failed", "exception"})) return std::nullopt;
  return problem(
      "cache_generation_", n, "Ошибка генерации кеша",
      "Ошибка при создании кеша/индексов. При первом запуске модпака это может занять время.", Warning,
      CorruptedFile, line,
      {solution(std::string(kRestart),
                "Первый запуск модпака может быть нестабильным. Перезапуск часто решает проблему "
                "после генерации кешей.",
                std::nullopt, Easy, 80),
       solution("Удалить папку cache/", "Удалите папку cache или .cache в папке игры и запустите снова",
                std::nullopt, Medium, 60)});
}

std::optional<DetectedProblem> transient(const Captures&, std::string_view line, std::uint32_t n) {
  return problem("transient_error_", n, "Временная ошибка",
                 "Произошла случайная/временная ошибка. Такие ошибки часто исчезают после перезапуска.",
                 Warning, Unknown, line,
                 {solution(std::string(kRestart), "Временные ошибки часто решаются простым перезапуском",
                           std::nullopt, Easy, 75)});
}

std::optional<DetectedProblem> slow_start(const Captures&, std::string_view line, std::uint32_t n) {
  return problem(
      "modpack_slow_start_", n, "Медленный запуск модпака",
      "Модпак загружается медленно. Первый запуск всегда дольше из-за генерации кешей.", Info, Unknown, line,
      {solution("Дождаться завершения",
                "Первый запуск модпака может занять 5-15 минут. Последующие запуски будут быстрее.",
                std::nullopt, Easy, 90),
       solution("Перезапустить если зависло",
                "Если игра зависла более 20 минут, попробуйте перезапустить. Кеши сохранятся.", std::nullopt,
                Easy, 70)});
}

std::optional<DetectedProblem> world_io(const Captures&, std::string_view line, std::uint32_t n) {
  return problem("world_io_error_", n, "Ошибка чтения/записи мира",
                 "Ошибка при загрузке или сохранении мира. Иногда это временная проблема.", Warning,
                 CorruptedFile, line,
                 {solution(std::string(kRestart),
                           "Некоторые ошибки загрузки мира временные и исчезают после перезапуска",
                           std::nullopt, Easy, 50),
                  solution("Проверить бэкап", "Если проблема повторяется, восстановите мир из бэкапа",
                           std::nullopt, Medium, 80)});
}

}  // namespace

std::vector<CrashPattern> restart_advice_patterns() {
  return {
      make_pattern(R"((?i)(?:connection|read|connect|socket)\s*(?:timed?\s*out|timeout))", timeout),
      make_pattern(R"((?i)(?:generating|building|creating)\s+(?:cache|index|resources?|assets?))",
                   cache_generation),
      make_pattern(R"((?i)(?:random|unexpected|transient|temporary)\s+(?:error|exception|failure))",
                   transient),
      make_pattern(R"((?i)(?:modpack|pack)\s+(?:initializ|load|start).*(?:slow|long|hang|stuck))",
                   slow_start),
      make_pattern(R"((?i)(?:saving|loading)\s+(?:world|chunks?|region).*(?:error|failed|exception))",
                   world_io),
  };
}

}  // namespace corvane::logs
