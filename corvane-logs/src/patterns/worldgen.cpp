// SPDX-License-Identifier: MIT
// World generation by mods: biome conflicts, dimensions and structures.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

std::optional<DetectedProblem> biome_conflict(const Captures&, std::string_view line, std::uint32_t n) {
  auto p = problem("biome_conflict_", n, "Конфликт биомов", "Конфликт генерации мира между модами.", Warning,
                   ModConflict, line,
                   {solution("Проверить TerraBlender", "Моды с биомами часто требуют TerraBlender",
                             modrinth_download("TerraBlender", "terrablender"), Easy, 70)});
  p.related_mods.emplace_back("terrablender");
  return p;
}

std::optional<DetectedProblem> dimension_error(const Captures&, std::string_view line, std::uint32_t n) {
  return problem("dimension_error_", n, "Ошибка измерения",
                 "Проблема с регистрацией или загрузкой измерения.", Error, ModConflict, line,
                 {solution("Проверить моды измерений", "Убедитесь что моды добавляющие измерения обновлены",
                           std::nullopt, Medium, 70)});
}

std::optional<DetectedProblem> structure_generation(const Captures&, std::string_view line, std::uint32_t n) {
  return problem(
      "structure_gen_", n, "Ошибка генерации структуры",
      "Не удалось сгенерировать структуру. Обычно не критично.", Warning, ConfigError, line,
      {solution("Игнорировать", "Обычно это предупреждение не влияет на игру", std::nullopt, Easy, 90)});
}

}  // namespace

std::vector<CrashPattern> world_generation_patterns() {
  return {
      make_pattern(R"((?i)(?:biome|worldgen).*(?:conflict|duplicate|overlap|error))", biome_conflict),
      make_pattern(R"((?i)(?:dimension|DimensionType).*(?:error|fail|missing|invalid))", dimension_error),
      make_pattern(
          R"((?i)(?:structure|feature|Structure\w+).*(?:failed to place|generation.*error|couldn't generate))",
          structure_generation),
  };
}

}  // namespace corvane::logs
