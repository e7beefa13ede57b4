// SPDX-License-Identifier: MIT
// Resources a mod ships that failed to load: textures, models, sounds and
// recipes. The owning mod is the namespace of the resource location.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

struct Resource {
  std::string location;
  std::string mod;
};

Resource resource(const Captures& g) {
  std::string location = group_or(g, 1, "unknown");
  std::string mod = namespace_of(location);
  return {std::move(location), std::move(mod)};
}

Solution reinstall(const std::string& mod, std::uint8_t success_rate) {
  return solution("Переустановить мод", fmt::format("Переустановите мод {}", mod), std::nullopt, Easy,
                  success_rate);
}

DetectedProblem owned_by(DetectedProblem p, const std::string& mod) {
  p.related_mods.push_back(mod);
  return p;
}

std::optional<DetectedProblem> missing_texture(const Captures& g, std::string_view line, std::uint32_t n) {
  const Resource r = resource(g);
  return owned_by(problem("missing_texture_", n, fmt::format("Отсутствует текстура: {}", r.location),
                          fmt::format("Текстура не найдена. Мод {} возможно неполностью установлен.", r.mod),
                          Warning, CorruptedFile, line, {reinstall(r.mod, 90)}),
                  r.mod);
}

std::optional<DetectedProblem> missing_model(const Captures& g, std::string_view line, std::uint32_t n) {
  const Resource r = resource(g);
  return owned_by(problem("missing_model_", n, fmt::format("Отсутствует модель: {}", r.location),
                          fmt::format("3D модель не найдена. Проверьте мод {}.", r.mod), Warning,
                          CorruptedFile, line, {reinstall(r.mod, 90)}),
                  r.mod);
}

std::optional<DetectedProblem> missing_sound(const Captures& g, std::string_view line, std::uint32_t n) {
  const Resource r = resource(g);
  return owned_by(problem("missing_sound_", n, fmt::format("Отсутствует звук: {}", r.location),
                          "Звуковой файл не найден. Игра может работать без него.", Info, AudioError, line,
                          {reinstall(r.mod, 80)}),
                  r.mod);
}

std::optional<DetectedProblem> recipe_error(const Captures& g, std::string_view line, std::uint32_t n) {
  const Resource r = resource(g);
  return owned_by(
      problem("recipe_error_", n, fmt::format("Ошибка рецепта: {}", r.location),
              fmt::format("Проблема с рецептом из мода {}.", r.mod), Warning, ConfigError, line,
              {solution("Обновить мод", fmt::format("Обновите мод {}", r.mod), std::nullopt, Easy, 70),
               solution("Проверить KubeJS/CraftTweaker", "Скрипты рецептов могут вызывать конфликты",
                        std::nullopt, Medium, 60)}),
      r.mod);
}

}  // namespace

std::vector<CrashPattern> resource_loading_patterns() {
  return {
      make_pattern(R"((?i)(?:missing|unable to load).*texture.*?([a-z0-9_]+:[a-z0-9_/]+))", missing_texture),
      make_pattern(R"((?i)(?:missing|unable to load).*model.*?([a-z0-9_]+:[a-z0-9_/]+))", missing_model),
      make_pattern(R"((?i)(?:missing|unable to load).*sound.*?([a-z0-9_]+:[a-z0-9_/\.]+))", missing_sound),
      make_pattern(R"((?i)recipe.*?([a-z0-9_]+:[a-z0-9_/]+).*(?:conflict|duplicate|error|invalid))",
                   recipe_error),
  };
}

}  // namespace corvane::logs
