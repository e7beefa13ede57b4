// SPDX-License-Identifier: MIT
// A mod that needs one of ten widely used library mods; each library has its
// own fixed texts and a download of it from the catalogue.
#include <array>

#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

struct Library {
  std::string_view expression;
  std::string_view id_prefix;
  std::string_view title;
  std::string_view description;
  std::string_view solution_title;
  std::string_view solution_description;
  std::string_view fix_name;
  std::string_view project_id;
  std::string_view docs_path;  // empty: no documentation link
  std::string_view related_mod;
};

constexpr std::array<Library, 10> kLibraries{{
    {R"((?i)(?:requires|needs).*architectury)", "architectury_missing_", "Требуется Architectury API",
     "Мод требует библиотеку Architectury API", "Установить Architectury API",
     "Скачайте Architectury API для вашего загрузчика", "Architectury API", "architectury-api",
     "/mod/architectury-api", "architectury"},
    {R"((?i)(?:requires|needs).*cloth[_\-]?config)", "cloth_config_missing_", "Требуется Cloth Config",
     "Мод требует библиотеку Cloth Config для настроек", "Установить Cloth Config",
     "Скачайте Cloth Config API", "Cloth Config", "cloth-config", "/mod/cloth-config", "cloth-config"},
    {R"((?i)(?:requires|needs|missing).*geckolib)", "geckolib_missing_", "Требуется GeckoLib",
     "Мод требует библиотеку GeckoLib для анимаций", "Установить GeckoLib",
     "Скачайте GeckoLib для вашей версии", "GeckoLib", "geckolib", "/mod/geckolib", "geckolib"},
    {R"((?i)(?:requires|needs|missing).*kotlin.*(?:forge|fabric|language\s*provider))", "kotlin_missing_",
     "Требуется Kotlin", "Мод написан на Kotlin и требует языковой провайдер",
     "Установить Kotlin for Forge/Fabric", "Скачайте Kotlin Language Provider", "Kotlin for Forge",
     "kotlin-for-forge", "", "kotlin"},
    {R"((?i)(?:requires|needs|missing).*iceberg)", "iceberg_missing_", "Требуется Iceberg",
     "Мод требует библиотеку Iceberg", "Установить Iceberg", "Скачайте Iceberg", "Iceberg", "iceberg", "",
     "iceberg"},
    {R"((?i)(?:requires|needs|missing).*balm)", "balm_missing_", "Требуется Balm",
     "Мод требует библиотеку Balm", "Установить Balm", "Скачайте Balm", "Balm", "balm", "", "balm"},
    {R"((?i)(?:requires|needs|missing).*bookshelf)", "bookshelf_missing_", "Требуется Bookshelf",
     "Мод требует библиотеку Bookshelf", "Установить Bookshelf", "Скачайте Bookshelf", "Bookshelf",
     "bookshelf-lib", "", "bookshelf"},
    {R"((?i)(?:requires|needs|missing).*puzzles[\s_\-]?lib)", "puzzleslib_missing_", "Требуется Puzzles Lib",
     "Мод требует библиотеку Puzzles Lib", "Установить Puzzles Lib", "Скачайте Puzzles Lib", "Puzzles Lib",
     "puzzles-lib", "", "puzzles-lib"},
    {R"((?i)(?:requires|needs|missing).*moonlight)", "moonlight_missing_", "Требуется Moonlight Lib",
     "Мод требует библиотеку Moonlight", "Установить Moonlight Lib", "Скачайте Moonlight Lib",
     "Moonlight Lib", "moonlight", "", "moonlight"},
    {R"((?i)(?:requires|needs|missing).*collective)", "collective_missing_", "Требуется Collective",
     "Мод требует библиотеку Collective", "Установить Collective", "Скачайте Collective", "Collective",
     "collective", "", "collective"},
}};

template <std::size_t I>
std::optional<DetectedProblem> library_missing(const Captures&, std::string_view line, std::uint32_t n) {
  const Library& lib = kLibraries[I];
  auto p = problem(lib.id_prefix, n, std::string(lib.title), std::string(lib.description), Severity::Error,
                   ProblemCategory::MissingDependency, line,
                   {solution(std::string(lib.solution_title), std::string(lib.solution_description),
                             modrinth_download(std::string(lib.fix_name), std::string(lib.project_id)),
                             SolutionDifficulty::Easy, 95)});
  if (!lib.docs_path.empty())
    p.docs_links.push_back(docs_link(base::endpoints::kModrinthSite, lib.docs_path));
  p.related_mods.emplace_back(lib.related_mod);
  return p;
}

template <std::size_t... I>
std::vector<CrashPattern> library_patterns(std::index_sequence<I...>) {
  return {make_pattern(kLibraries[I].expression, library_missing<I>)...};
}

}  // namespace

std::vector<CrashPattern> popular_libraries_patterns() {
  return library_patterns(std::make_index_sequence<kLibraries.size()>{});
}

}  // namespace corvane::logs
