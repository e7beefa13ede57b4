// SPDX-License-Identifier: MIT
// The loader, library, content and restart-advice pattern modules: one
// realistic line per pattern (and the near misses each must refuse), run
// through the module's own list the way the registry tries its entries.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../src/patterns/build.hpp"
#include "corvane/logs/analysis.hpp"

namespace corvane::logs {
namespace {

using Module = std::vector<CrashPattern> (*)();
using enum ProblemCategory;

constexpr std::uint32_t kLine = 12;

// The first problem a handler of `module` yields for `line`, entries tried in order.
std::optional<DetectedProblem> first_problem(Module module, std::string_view line) {
  for (const auto& pattern : module()) {
    if (auto groups = pattern.captures(line)) {
      if (auto p = pattern.handler(*groups, line, kLine)) return p;
    }
  }
  return std::nullopt;
}

struct Case {
  Module module;
  std::string_view line;
  std::string_view id;  // empty: the module yields nothing for the line
  std::string_view title = {};
  ProblemCategory category = Unknown;
};

TEST(PatternModulesTest, EachPatternYieldsItsProblem) {
  const std::vector<Case> cases{
      // Fabric API and general crashes.
      {fabric_api_patterns, "Mod 'Foo' requires any version of fabric-networking-api", "fabric_api_module_12",
       "Fabric API: Требуется модуль networking", MissingDependency},
      {fabric_api_patterns, "Mod 'Foo' requires fabric-key-binding-api-v1", "fabric_api_module_12",
       "Fabric API: Требуется модуль key-binding", MissingDependency},
      {fabric_api_patterns, "Mod 'Foo' requires fabric-api", ""},
      {crash_patterns, "Ticking entity minecraft:zombie", "ticking_entity_12",
       "Краш при обработке: minecraft:zombie", CrashDuringGameplay},
      {crash_patterns, "Ticking entity: minecraft:zombie", "ticking_entity_12",
       "Краш при обработке: :", CrashDuringGameplay},
      {crash_patterns, "Description: Ticking entity", ""},
      {crash_patterns, "java.lang.stackoverflowerror", "stack_overflow_12", "Переполнение стека",
       ModConflict},
      {crash_patterns, "java.util.ConcurrentModificationException", "concurrent_mod_12",
       "Ошибка многопоточности", ModConflict},
      // Restart advice.
      {restart_advice_patterns, "java.net.SocketTimeoutException: Read timed out", "timeout_error_12",
       "Ошибка тайм-аута", NetworkError},
      {restart_advice_patterns, "readtimeout", "timeout_error_12", "Ошибка тайм-аута", NetworkError},
      {restart_advice_patterns, "Building index...", ""},
      {restart_advice_patterns, "ERROR: building assets", "cache_generation_12", "Ошибка генерации кеша",
       CorruptedFile},
      {restart_advice_patterns, "Unexpected error while loading world: exception", "transient_error_12",
       "Временная ошибка", Unknown},
      {restart_advice_patterns, "Modpack loading is slow", "modpack_slow_start_12",
       "Медленный запуск модпака", Unknown},
      {restart_advice_patterns, "Slow modpack loading", ""},
      {restart_advice_patterns, "Saving chunks for level 'ServerLevel' failed", "world_io_error_12",
       "Ошибка чтения/записи мира", CorruptedFile},
      // Fabric loader.
      {fabric_specific_patterns,
       "Could not execute entrypoint stage 'main' due to errors, provided by 'sodium'!",
       "fabric_entrypoint_12", "Fabric: sodium не смог запуститься", CrashDuringStartup},
      {fabric_specific_patterns,
       "Could not execute entrypoint stage 'main' due to errors, provided by 'Foo Bar'!", ""},
      {fabric_specific_patterns, "Incompatible mod set! sodium conflicts with optifabric",
       "fabric_incompatible_12", "Несовместимые моды: sodium и with", ModConflict},
      // Resource loading.
      {resource_loading_patterns, "Unable to load texture minecraft:block/stone", "missing_texture_12",
       "Отсутствует текстура: minecraft:block/stone", CorruptedFile},
      {resource_loading_patterns, "Missing model for mymod:textures/block/ore.png", "missing_model_12",
       "Отсутствует модель: mymod:textures/block/ore", CorruptedFile},
      {resource_loading_patterns, "Missing sound mymod:ambient.cave.drip", "missing_sound_12",
       "Отсутствует звук: mymod:ambient.cave.drip", AudioError},
      {resource_loading_patterns, "Recipe mymod:gear has a duplicate", "recipe_error_12",
       "Ошибка рецепта: mymod:gear", ConfigError},
      {resource_loading_patterns, "Duplicate recipe mymod:gear", ""},
      // Fabric dependencies.
      {fabric_dependency_patterns, "Mod 'Sodium Extra' (sodium-extra) requires any version of mod 'Sodium'",
       "missing_dep_Sodium Extra_12", "Отсутствует зависимость: Sodium", MissingDependency},
      {fabric_dependency_patterns, "mod 'a' (b) requires mod 'c'", ""},
      {fabric_dependency_patterns, "requires mod minecraft", ""},
      {fabric_dependency_patterns, "requires mod Minecraft", "fabric_missing_12",
       "Отсутствует мод: Minecraft", MissingDependency},
      {fabric_dependency_patterns, "requires any version of mod sodium, which is missing",
       "fabric_missing_12", "Отсутствует мод: sodium", MissingDependency},
      {fabric_dependency_patterns,
       "net.fabricmc.loader.impl.FormattedException: Mod resolution encountered an incompatible mod set!",
       "fabric_resolution_error_12", "Конфликт зависимостей Fabric", MissingDependency},
      {fabric_dependency_patterns, "\t - Mod 'sodium' (Sodium) 0.5.3", ""},
      {fabric_dependency_patterns, "\t - Mod 'sodium' (Sodium) 0.5.3 requires fabric-api",
       "fabric_mod_issue_sodium_12", "Проблема с модом: Sodium", MissingDependency},
      {fabric_dependency_patterns, "Quilt mod 'x' depends on quilted_fabric_api", ""},
      {fabric_dependency_patterns, "Quilt mod 'x' depends on quilted_fabric_api_base", "quilt_missing_12",
       "Quilt: Отсутствует quilted_fabric_api_base", MissingDependency},
      // Tech mods.
      {popular_tech_mods_patterns, "[Mekanism] Error loading recipes", "mekanism_error_12", "Ошибка Mekanism",
       ModConflict},
      {popular_tech_mods_patterns, "Exception in thread main: mekanism", ""},
      {popular_tech_mods_patterns, "cofh.core init threw NullPointerException", "thermal_error_12",
       "Ошибка Thermal", ModConflict},
      {popular_tech_mods_patterns, "blusunrize.immersiveengineering.common.Blocks threw an exception",
       "ie_error_12", "Ошибка Immersive Engineering", ModConflict},
      // KubeJS.
      {kubejs_patterns, "[KubeJS] script requires mod 'create' which is not loaded",
       "kubejs_requires_mod_create_12", "KubeJS: Требуется мод create", MissingDependency},
      {kubejs_patterns, "KubeJS loaded modpack scripts with errors", "kubejs_requires_mod_pack_12",
       "KubeJS: Требуется мод pack", MissingDependency},
      {kubejs_patterns, "KubeJS requires mod create", ""},
      {kubejs_patterns, "ReferenceError: JEIPlugin is not defined", "kubejs_undefined_j_e_i_plugin_12",
       "KubeJS: JEIPlugin не определён", MissingDependency},
      {kubejs_patterns, "[KJS] 'create' mod is missing", "mod_not_loaded_create_12", "Мод create не загружен",
       MissingDependency},
      {kubejs_patterns, "[KJS] 'create' is missing", ""},
      {kubejs_patterns, "Mod 'create' is not loaded", ""},
      {kubejs_patterns, "[main/WARN]: mod extras is not loaded", "mod_not_loaded_extras_12",
       "Мод extras не загружен", MissingDependency},
      {kubejs_patterns, "[main/WARN]: mod mixinextras is not loaded", ""},
      {kubejs_patterns, "Dependency cloth-config is missing", "generic_missing_mod_12",
       "Возможно отсутствует мод: cloth-config", MissingDependency},
      {kubejs_patterns, "Dependency jei is missing", ""},
      {kubejs_patterns, "[create/ERROR]: failed to load", "mod_error_create_12", "[create] Error detected",
       ModConflict},
      {kubejs_patterns, "[create/ERROR]: Failed to load", ""},
      {kubejs_patterns, "[minecraft/ERROR]: failed to load", ""},
      // Popular libraries.
      {popular_libraries_patterns, "Missing dependency: balm", "balm_missing_12", "Требуется Balm",
       MissingDependency},
      {popular_libraries_patterns, "balm is missing", ""},
      {popular_libraries_patterns, "Mod x requires ClothConfig", "cloth_config_missing_12",
       "Требуется Cloth Config", MissingDependency},
      {popular_libraries_patterns, "requires cloth config", ""},
      {popular_libraries_patterns, "requires kotlinforforge", "kotlin_missing_12", "Требуется Kotlin",
       MissingDependency},
      {popular_libraries_patterns, "requires kotlin 1.9", ""},
      {popular_libraries_patterns, "needs puzzles lib", "puzzleslib_missing_12", "Требуется Puzzles Lib",
       MissingDependency},
      // Forge.
      {forge_specific_patterns, "COREMOD LOADER EXCEPTION: my-core", "coremod_error_12",
       "Ошибка Coremod: my-core", ModConflict},
      {forge_specific_patterns, "Coremod FooCore crashed with error: BadHook", "coremod_error_12",
       "Ошибка Coremod: BadHook", ModConflict},
      {forge_specific_patterns, "Coremod FooCore crash: 7", "coremod_error_12", "Ошибка Coremod: unknown",
       ModConflict},
      {forge_specific_patterns, "AccessTransformer error: net.minecraft.world.level.Level",
       "access_transformer_12", "Ошибка Access Transformer", ModConflict},
      {forge_specific_patterns, "Registry: failed to load data for mymod:items/gear", "registry_error_12",
       "Ошибка Registry: mymod:items/gear", ModConflict},
      {forge_specific_patterns, "Registry error", ""},
      {forge_specific_patterns, "Event bus 2 crashed", "event_bus_error_12", "Ошибка Event Bus", ModConflict},
      {forge_specific_patterns, "error in EventBus", ""},
      // Explicit mod ids.
      {explicit_mod_id_patterns, "Unknown registry entry: mymod:fancy_block", "missing_registry_mymod_12",
       "Missing registry: mymod:fancy_block", MissingDependency},
      {explicit_mod_id_patterns, "Missing item minecraft:stone", ""},
      {explicit_mod_id_patterns,
       "Missing or unsupported mandatory dependencies: Mod ID: 'jei', Requested by: 'mymod'",
       "forge_missing_dep_12", "Missing mod: jei", MissingDependency},
      {explicit_mod_id_patterns, "[neoforge] Mod create requires mod flywheel 1.0",
       "neoforge_missing_flywheel_12", "NeoForge: Отсутствует flywheel", MissingDependency},
      {explicit_mod_id_patterns, "[FML]: mod foo requires forge", ""},
      {explicit_mod_id_patterns, "Mod mymod requires 'geckolib' which is missing",
       "waiting_for_mod_geckolib_12", "Ожидание мода: geckolib", MissingDependency},
      {explicit_mod_id_patterns, "Waiting for mod jei", ""},
      {explicit_mod_id_patterns, "Exception: requires fabric-api", "waiting_for_mod_fabric-api_12",
       "Ожидание мода: fabric-api", MissingDependency},
      // World generation.
      {world_generation_patterns, "Biome conflict detected between mods", "biome_conflict_12",
       "Конфликт биомов", ModConflict},
      {world_generation_patterns, "Error in worldgen", ""},
      {world_generation_patterns, "DimensionType twilight:forest failed to load", "dimension_error_12",
       "Ошибка измерения", ModConflict},
      {world_generation_patterns, "Missing dimension: mymod:void", ""},
      {world_generation_patterns, "structure village couldn't generate", "structure_gen_12",
       "Ошибка генерации структуры", ConfigError},
      {world_generation_patterns, "Couldn't generate structure", ""},
      // Known conflicts and content errors.
      {known_mod_conflicts_patterns, "Loaded mods: optifine-1.20.1 sodium-0.5.3",
       "optifine_sodium_conflict_12", "Конфликт OptiFine и Sodium", ModConflict},
      {known_mod_conflicts_patterns, "Missing mod: 'jei'", "missing_mod_jei_12", "Отсутствует мод: jei",
       MissingDependency},
      {known_mod_conflicts_patterns, "not found mod: ae", ""},
      {known_mod_conflicts_patterns, "Mod requires mod mod", ""},
      {known_mod_conflicts_patterns, "Unregistered tag: forge:ingots/tin", "unknown_registry_forge_12",
       "Неизвестный предмет: forge:ingots/tin", MissingDependency},
      {known_mod_conflicts_patterns, "Missing block minecraft:stone", ""},
      {known_mod_conflicts_patterns, "Failed to load function mypack:load", "unknown_function_mypack_12",
       "Не найдена функция датапака: mypack:load", ConfigError},
      {known_mod_conflicts_patterns, "Environment: CLIENT but running on SERVER", "client_mod_on_server_12",
       "Клиентский мод на сервере", ModConflict},
      {known_mod_conflicts_patterns, "Error parsing recipe create:crushing/ore", "recipe_error_create_12",
       "Ошибка рецепта: create:crushing/ore", ConfigError},
      {known_mod_conflicts_patterns,
       "Missing or unsupported mandatory dependencies: Mod ID:'a', depends on 'b'", "forge_missing_dep_a_12",
       "Отсутствует зависимость для a", MissingDependency},
      {known_mod_conflicts_patterns, "Mod foo requires fabric loader version >=0.15.0", "loader_version_12",
       "Несовместимая версия загрузчика", VersionMismatch},
      {known_mod_conflicts_patterns, "requires fabric-api", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto p = first_problem(c.module, c.line);
    if (c.id.empty()) {
      EXPECT_FALSE(p) << p->id;
      continue;
    }
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, c.id);
    EXPECT_EQ(p->title, c.title);
    EXPECT_EQ(p->category, c.category);
    EXPECT_EQ(p->status, ProblemStatus::Detected);
    EXPECT_EQ(p->log_line, c.line);
    EXPECT_EQ(p->line_number, kLine);
  }
}

TEST(PatternModulesTest, FixesLinksAndRelatedMods) {
  const auto fabric_api = first_problem(fabric_api_patterns, "Mod 'Foo' requires fabric-networking-api");
  ASSERT_TRUE(fabric_api);
  EXPECT_EQ(fabric_api->description, "Мод Foo требует Fabric API модуль: fabric-networking-api");
  EXPECT_EQ(fabric_api->related_mods, (std::vector<std::string>{"Foo", "fabric-api"}));
  EXPECT_EQ(fabric_api->docs_links, std::vector<std::string>{"https://modrinth.com/mod/fabric-api"});

  const auto overflow = first_problem(crash_patterns, "java.lang.StackOverflowError");
  ASSERT_TRUE(overflow);
  ASSERT_EQ(overflow->solutions.size(), 2u);
  EXPECT_FALSE(overflow->solutions[0].auto_fix);
  const auto* jvm_arg = std::get_if<ChangeJvmArg>(&*overflow->solutions[1].auto_fix);
  ASSERT_NE(jvm_arg, nullptr);
  EXPECT_FALSE(jvm_arg->old_arg);
  EXPECT_EQ(jvm_arg->new_arg, "-Xss2M");

  const auto thermal = first_problem(popular_tech_mods_patterns, "cofh.core init threw NullPointerException");
  ASSERT_TRUE(thermal);
  const auto* download = std::get_if<DownloadMod>(&*thermal->solutions[0].auto_fix);
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(download->source, "modrinth");
  EXPECT_EQ(download->project_id, "cofh-core");
  EXPECT_EQ(thermal->related_mods, (std::vector<std::string>{"thermal", "cofh_core"}));

  const auto bookshelf = first_problem(popular_libraries_patterns, "requires bookshelf");
  ASSERT_TRUE(bookshelf);
  EXPECT_EQ(std::get<DownloadMod>(*bookshelf->solutions[0].auto_fix).project_id, "bookshelf-lib");
  EXPECT_EQ(bookshelf->related_mods, std::vector<std::string>{"bookshelf"});
  EXPECT_TRUE(bookshelf->docs_links.empty());

  const auto incompatible =
      first_problem(fabric_specific_patterns, "Incompatible mod set: a conflicts with b");
  ASSERT_TRUE(incompatible);
  EXPECT_EQ(incompatible->solutions[0].description, "Удалите a если with важнее");
  EXPECT_EQ(incompatible->solutions[1].description, "Удалите with если a важнее");

  const auto loader = first_problem(known_mod_conflicts_patterns, "needs quilt 0.20.x");
  ASSERT_TRUE(loader);
  EXPECT_EQ(loader->description, "Мод требует версию Fabric/Quilt Loader 0.20.x. Обновите загрузчик.");

  const auto sodium = first_problem(known_mod_conflicts_patterns, "Iris detected alongside OptiFabric");
  ASSERT_TRUE(sodium);
  EXPECT_EQ(sodium->docs_links,
            std::vector<std::string>{"https://github.com/CaffeineMC/sodium-fabric/wiki/FAQ"});
  EXPECT_EQ(sodium->related_mods, (std::vector<std::string>{"optifine", "sodium", "iris"}));
}

TEST(PatternModulesTest, EarlierModuleTakesTheLine) {
  // Both the explicit-mod-id module and the known-conflicts module recognise
  // this line; the earlier one in the registry wins.
  std::atomic<std::size_t> counter{0};
  const auto p = match_log_line(counter, 3, "[main/ERROR]: Unknown item: create:brass_ingot");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->id, "missing_registry_create_3");
}

}  // namespace
}  // namespace corvane::logs
