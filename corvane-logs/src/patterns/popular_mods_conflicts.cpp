// SPDX-License-Identifier: MIT
// Failures around widely used mods: the Sodium/Rubidium renderer, the Iris/Oculus
// shader loaders, the recipe viewers, Create with its Flywheel renderer, the
// accessory APIs and the Patchouli guide books. Every problem here is fixed text;
// the match only decides which one.
#include <array>
#include <span>

#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

struct Advice {
  std::string_view title;
  std::string_view description;
  std::string_view fix_name;  // empty: nothing to download
  std::string_view project_id;
  SolutionDifficulty difficulty;
  std::uint8_t success_rate;
};

struct Conflict {
  std::string_view expression;
  std::string_view id_prefix;
  std::string_view title;
  std::string_view description;
  Severity severity;
  ProblemCategory category;
  std::string_view docs_path;  // empty: no documentation link
  std::span<const std::string_view> related_mods;
  std::span<const Advice> advice;
};

constexpr std::array<Advice, 2> kSodiumAdvice{{
    {"Установить Indium (для Fabric)", "Indium добавляет поддержку Fabric Rendering API для Sodium", "Indium",
     "indium", Easy, 80},
    {"Удалить конфликтующий мод", "Некоторые моды не работают с Sodium", "", "", Medium, 90},
}};
constexpr std::array<Advice, 2> kShaderAdvice{{
    {"Отключить шейдеры", "Отключите шейдерпак в настройках", "", "", Easy, 100},
    {"Обновить шейдерпак", "Скачайте версию шейдерпака для вашей версии Iris/Oculus", "", "", Easy, 70},
}};
constexpr std::array<Advice, 1> kRecipeViewerAdvice{{
    {"Обновить JEI/REI/EMI", "Установите последнюю версию просмотрщика рецептов", "", "", Easy, 70},
}};
constexpr std::array<Advice, 1> kCreateAdvice{{
    {"Обновить Create и зависимости", "Убедитесь что Flywheel и другие зависимости обновлены", "", "", Medium,
     70},
}};
constexpr std::array<Advice, 1> kFlywheelAdvice{{
    {"Установить Flywheel", "Скачайте Flywheel", "Flywheel", "flywheel", Easy, 95},
}};
constexpr std::array<Advice, 1> kCuriosAdvice{{
    {"Установить Curios (Forge) или Trinkets (Fabric)", "Скачайте API для вашего загрузчика", "", "", Easy,
     95},
}};
constexpr std::array<Advice, 1> kPatchouliAdvice{{
    {"Установить Patchouli", "Скачайте Patchouli", "Patchouli", "patchouli", Easy, 95},
}};

constexpr std::array<std::string_view, 1> kSodiumMods{"sodium"};
constexpr std::array<std::string_view, 1> kIrisMods{"iris"};
constexpr std::array<std::string_view, 3> kRecipeViewerMods{"jei", "rei", "emi"};
constexpr std::array<std::string_view, 1> kCreateMods{"create"};
constexpr std::array<std::string_view, 2> kFlywheelMods{"flywheel", "create"};
constexpr std::array<std::string_view, 2> kCuriosMods{"curios", "trinkets"};
constexpr std::array<std::string_view, 1> kPatchouliMods{"patchouli"};

constexpr std::array<Conflict, 7> kConflicts{{
    {R"((?i)(?:sodium|rubidium).*(?:conflict|incompatible|crash))", "sodium_conflict_",
     "Конфликт с Sodium/Rubidium", "Мод несовместим с Sodium/Rubidium оптимизацией рендера", Error,
     ModConflict, "", kSodiumMods, kSodiumAdvice},
    {R"((?i)(?:iris|oculus).*(?:shader.*(?:error|failed|compile)|failed.*load))", "shader_error_",
     "Ошибка шейдера", "Шейдерпак несовместим или повреждён", Error, RenderingError, "", kIrisMods,
     kShaderAdvice},
    {R"((?i)(?:jei|rei|emi).*(?:error|exception|failed).*(?:load|register|plugin))", "recipe_viewer_error_",
     "Ошибка просмотрщика рецептов", "JEI/REI/EMI не смог загрузить плагин мода", Warning, ModConflict, "",
     kRecipeViewerMods, kRecipeViewerAdvice},
    {R"((?i)com\.simibubi\.create.*(?:Exception|Error))", "create_error_", "Ошибка Create",
     "Мод Create столкнулся с ошибкой", Error, ModConflict, "/mod/create", kCreateMods, kCreateAdvice},
    {R"((?i)(?:requires|needs|missing).*flywheel)", "flywheel_missing_", "Требуется Flywheel",
     "Create и другие моды требуют Flywheel для рендера", Error, MissingDependency, "", kFlywheelMods,
     kFlywheelAdvice},
    {R"((?i)(?:requires|needs|missing).*(?:curios|trinkets))", "curios_missing_",
     "Требуется Curios/Trinkets API", "Мод требует API для аксессуаров", Error, MissingDependency, "",
     kCuriosMods, kCuriosAdvice},
    {R"((?i)(?:requires|needs|missing).*patchouli)", "patchouli_missing_", "Требуется Patchouli",
     "Мод требует Patchouli для книг-гайдов", Error, MissingDependency, "", kPatchouliMods, kPatchouliAdvice},
}};

template <std::size_t I>
std::optional<DetectedProblem> build_problem(const Captures&, std::string_view line, std::uint32_t n) {
  const Conflict& c = kConflicts[I];
  std::vector<Solution> solutions;
  for (const Advice& a : c.advice) {
    std::optional<AutoFix> fix;
    if (!a.fix_name.empty()) fix = modrinth_download(std::string(a.fix_name), std::string(a.project_id));
    solutions.push_back(solution(std::string(a.title), std::string(a.description), std::move(fix),
                                 a.difficulty, a.success_rate));
  }
  auto p = problem(c.id_prefix, n, std::string(c.title), std::string(c.description), c.severity, c.category,
                   line, std::move(solutions));
  if (!c.docs_path.empty()) p.docs_links.push_back(docs_link(base::endpoints::kModrinthSite, c.docs_path));
  p.related_mods.assign(c.related_mods.begin(), c.related_mods.end());
  return p;
}

// One named builder per pattern, in list order.
constexpr PatternHandler build_sodium_conflict_problem = build_problem<0>;
constexpr PatternHandler build_shader_error_problem = build_problem<1>;
constexpr PatternHandler build_recipe_viewer_error_problem = build_problem<2>;
constexpr PatternHandler build_create_error_problem = build_problem<3>;
constexpr PatternHandler build_flywheel_missing_problem = build_problem<4>;
constexpr PatternHandler build_curios_missing_problem = build_problem<5>;
constexpr PatternHandler build_patchouli_missing_problem = build_problem<6>;

}  // namespace

std::vector<CrashPattern> popular_mods_conflict_patterns() {
  constexpr std::array<PatternHandler, kConflicts.size()> handlers{
      build_sodium_conflict_problem,   build_shader_error_problem,     build_recipe_viewer_error_problem,
      build_create_error_problem,      build_flywheel_missing_problem, build_curios_missing_problem,
      build_patchouli_missing_problem,
  };
  std::vector<CrashPattern> out;
  out.reserve(kConflicts.size());
  for (std::size_t i = 0; i < kConflicts.size(); ++i)
    out.push_back(make_pattern(kConflicts[i].expression, handlers[i]));
  return out;
}

}  // namespace corvane::logs
