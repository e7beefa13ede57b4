// SPDX-License-Identifier: MIT
// Seven widely used library mods a mod may report missing, and failures of
// Sinytra Connector, the layer that runs Fabric mods on Forge and NeoForge.
#include <array>

#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

struct Library {
  std::string_view id_prefix;
  std::string_view name;
  std::string_view project_id;
  std::string_view description;
  std::string_view extra_related_mod;  // empty when the library has no companion mod
};

// In pattern order; the handler of pattern i reads row i.
constexpr std::array<Library, 7> kLibraries{{
    {"resourcefullib_missing_", "Resourceful Lib", "resourceful-lib",
     "Мод требует библиотеку Resourceful Lib", ""},
    {"azurelib_missing_", "AzureLib", "azurelib", "Мод требует AzureLib (форк GeckoLib).", ""},
    {"playeranimator_missing_", "PlayerAnimator", "playeranimator", "Мод требует библиотеку PlayerAnimator.",
     ""},
    {"citadel_missing_", "Citadel", "citadel", "Мод (вероятно Alex's Mobs) требует библиотеку Citadel.",
     "alexsmobs"},
    {"caelus_missing_", "Caelus API", "caelus", "Мод требует Caelus API для работы с полётом/элитрами.", ""},
    {"midnightlib_missing_", "MidnightLib", "midnightlib", "Мод требует библиотеку MidnightLib.", ""},
    {"forge_config_port_", "Forge Config API Port", "forge-config-api-port",
     "Fabric мод требует Forge Config API Port.", ""},
}};

template <std::size_t I>
std::optional<DetectedProblem> library_missing(const Captures&, std::string_view line, std::uint32_t n) {
  const Library& lib = kLibraries[I];
  const std::string name(lib.name);
  auto p = problem(lib.id_prefix, n, "Требуется " + name, std::string(lib.description), Error,
                   MissingDependency, line,
                   {solution("Установить " + name, "Скачайте " + name,
                             DownloadMod{name, "modrinth", std::string(lib.project_id)}, Easy, 95)});
  p.related_mods.emplace_back(lib.project_id);
  if (!lib.extra_related_mod.empty()) p.related_mods.emplace_back(lib.extra_related_mod);
  return p;
}

std::optional<DetectedProblem> connector_bootstrap(const Captures&, std::string_view line, std::uint32_t n) {
  auto p = problem(
      "sinytra_connector_bootstrap_", n, "Sinytra Connector не смог запуститься",
      "Ранняя загрузка Sinytra Connector (ConnectorEarlyLocatorBootstrap) упала — игра не запускается "
      "вообще. "
      "Обычно это несовместимость установленной версии Connector с версией NeoForge/Forge.",
      Critical, CrashDuringStartup, line,
      {solution("Обновить Sinytra Connector",
                "Скачайте версию Connector, совместимую с установленной версией загрузчика.", std::nullopt,
                Easy, 70),
       solution(
           "Проверить версию загрузчика",
           "Убедитесь, что версия NeoForge/Forge поддерживается этой версией Connector — при необходимости "
           "смените версию загрузчика.",
           std::nullopt, Medium, 60)});
  p.docs_links.push_back(docs_link(base::endpoints::kSinytraSite, "/"));
  p.related_mods.emplace_back("connector");
  return p;
}

std::optional<DetectedProblem> connector_error(const Captures&, std::string_view line, std::uint32_t n) {
  auto p = problem(
      "sinytra_error_", n, "Ошибка Sinytra Connector",
      "Sinytra Connector (мост совместимости Fabric/Forge/NeoForge) столкнулся с ошибкой при загрузке мода.",
      Error, ModConflict, line,
      {solution("Использовать нативную версию мода",
                "Не все моды работают через Connector. Найдите версию под ваш загрузчик напрямую.",
                std::nullopt, Medium, 80),
       solution("Обновить Connector", "Обновите Sinytra Connector и Forgified Fabric API.", std::nullopt,
                Easy, 60)});
  p.docs_links.push_back(docs_link(base::endpoints::kSinytraSite, "/"));
  p.related_mods.emplace_back("connector");
  return p;
}

}  // namespace

std::vector<CrashPattern> additional_popular_libraries_patterns() {
  return {
      make_pattern(R"((?i)(?:requires|needs|missing).*resourceful[\s_-]?lib)", library_missing<0>),
      make_pattern(R"((?i)(?:requires|needs|missing).*azurelib)", library_missing<1>),
      make_pattern(R"((?i)(?:requires|needs|missing).*player[\s_-]?animator)", library_missing<2>),
      make_pattern(R"((?i)(?:requires|needs|missing).*citadel)", library_missing<3>),
      make_pattern(R"((?i)(?:requires|needs|missing).*caelus)", library_missing<4>),
      make_pattern(R"((?i)(?:requires|needs|missing).*midnight[\s_-]?lib)", library_missing<5>),
      make_pattern(R"((?i)(?:requires|needs|missing).*forge[\s_-]?config[\s_-]?api[\s_-]?port)",
                   library_missing<6>),
      make_pattern(R"((?i)connectorearlylocatorbootstrap)", connector_bootstrap),
      make_pattern(
          R"((?i)(?:(?:sinytra|connector).*(?:error|fail|incompatible)|(?:error|fail|incompatible).*(?:sinytra|connector)))",
          connector_error),
  };
}

}  // namespace corvane::logs
