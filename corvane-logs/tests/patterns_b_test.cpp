// SPDX-License-Identifier: MIT
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../src/patterns/build.hpp"
#include "corvane/logs/analysis.hpp"

namespace corvane::logs {
namespace {

using Module = std::vector<CrashPattern> (*)();
using enum ProblemCategory;

// What the registry does for one line, limited to one module: the first
// pattern whose handler yields a problem wins.
std::optional<DetectedProblem> first_problem(Module module, std::string_view line) {
  for (const auto& pattern : module()) {
    if (auto groups = pattern.captures(line)) {
      if (auto found = pattern.handler(*groups, line, 5)) return found;
    }
  }
  return std::nullopt;
}

// Fixes compare by their stored form.
std::string fix_json(AutoFix fix) { return base::codec::to_json(fix); }
std::string fix_of(const DetectedProblem& p, std::size_t i) {
  const auto& fix = p.solutions.at(i).auto_fix;
  return fix ? fix_json(*fix) : "none";
}

struct Case {
  Module module;
  std::string_view line;
  std::string_view id;
  std::string_view title;
  ProblemCategory category;
  std::string_view in_description = {};
};

TEST(PatternModulesTest, EachPatternYieldsItsProblem) {
  const std::vector<Case> cases{
      // Versions, files and environment.
      {version_dependency_patterns,
       "[main/ERROR]: Mod 'a' (1.0) requires version 2.0 of mod 'b', but 1.5 is loaded", "version_mismatch_5",
       "Несовместимая версия: b", VersionMismatch, "a требует b версии 2.0, но загружена версия 1.5"},
      {version_dependency_patterns,
       "Mixin apply failed: could not inject into target method 'tick' in 'net.minecraft.world.World'",
       "mixin_conflict_5", "Конфликт Mixin", ModConflict, "к методу tick в net.minecraft.world.World"},
      {version_dependency_patterns,
       "java.lang.UnsupportedClassVersionError: a/B has been compiled by a more recent version of the Java "
       "Runtime "
       "(class file version 61.0), this version only recognizes class file versions up to 52.0",
       "java_version_5", "Требуется Java 17", JavaIssue},
      {version_dependency_patterns, "UnsupportedClassVersionError: class file version 51.0", "java_version_5",
       "Требуется Java 8", JavaIssue},
      {version_dependency_patterns, "UnsupportedClassVersionError: class file version 4294967340.0",
       "java_version_5", "Требуется Java 8", JavaIssue},
      {version_dependency_patterns, "java.util.zip.ZipException: invalid LOC header in mods/sodium-0.5.jar",
       "corrupt_jar_5", "Повреждённый файл: 5.jar", CorruptedFile},
      {version_dependency_patterns, "Error reading jar file mods/sodium_fabric.jar", "corrupt_jar_5",
       "Повреждённый файл: sodium_fabric.jar", CorruptedFile},
      {version_dependency_patterns, "net.fabricmc.loader.impl.FormattedException: Mod resolution failed",
       "fabric_error_5", "Ошибка Fabric Loader", CrashDuringStartup, "Mod resolution failed"},
      {version_dependency_patterns,
       "net.minecraftforge.fml.common.LoaderExceptionModCrash: Caught exception from Mod Gizmo (gizmo) "
       "crashed",
       "forge_mod_crash_5", "Мод Gizmo вызвал краш", CrashDuringStartup},
      {version_dependency_patterns,
       "[Render thread/ERROR]: GLFW error 65542: WGL: driver does not support OpenGL", "opengl_error_5",
       "Ошибка графики (OpenGL)", RenderingError},
      {version_dependency_patterns, "Duplicate mod sodium found", "duplicate_mod_5",
       "Дублирующийся мод: sodium", ModConflict},
      {version_dependency_patterns, "Found duplicate mods: x", "duplicate_mod_5",
       "Дублирующийся мод: unknown", ModConflict},
      {version_dependency_patterns, "Duplicate mod 1234", "duplicate_mod_5", "Дублирующийся мод: unknown",
       ModConflict},
      {version_dependency_patterns, "Error loading config: config/sodium-options.json", "config_error_5",
       "Ошибка конфигурации: sodium-options.json", ConfigError},
      {version_dependency_patterns, "java.net.ConnectException: Connection refused", "network_error_5",
       "Сетевая ошибка", NetworkError},
      {version_dependency_patterns, "Failed to load class com.example.integration.Foo: integration disabled",
       "integration_disabled_5", "Интеграция отключена: example", ModConflict},
      {version_dependency_patterns,
       "[KubeJS] Could not find class 'me.flashyreese.mods.reeses_sodium_options.Gui'",
       "kubejs_missing_class_5", "Missing mod: reeses sodium options", MissingDependency},
      {version_dependency_patterns, "Failed to load Java class: ab.CoreUtil", "kubejs_missing_class_5",
       "KubeJS: Class not found", MissingDependency, "The mod 'unknown' is probably missing."},
      {version_dependency_patterns, "[KubeJS] Error in server_scripts/recipes.js#42", "kubejs_script_error_5",
       "Ошибка скрипта KubeJS: server_scripts/recipes.js", ConfigError, "на строке 42"},
      {version_dependency_patterns, "java.lang.ClassNotFoundException: net.minecraft.client.Minecraft",
       "minecraft_class_missing_5", "Повреждён Minecraft", CorruptedFile},
      {version_dependency_patterns,
       "Mixin target java.lang.NoClassDefFoundError: net.fabricmc.api.ModInitializer",
       "loader_mixin_warning_5", "Mixin: попытка использовать fabric API", ModConflict},
      {version_dependency_patterns, "java.lang.NoClassDefFoundError: net.fabricmc.api.ModInitializer",
       "loader_mismatch_5", "Несовместимый загрузчик: fabric", VersionMismatch},
      {version_dependency_patterns, "MIXIN apply: ClassNotFoundException: com.simibubi.create.foundation.Foo",
       "mixin_version_mismatch_5", "Несовместимая версия: create", VersionMismatch},
      {version_dependency_patterns,
       "java.lang.ClassNotFoundException: me.flashyreese.mods.reeses_sodium_options.X", "class_not_found_5",
       "Отсутствует мод: reeses sodium options", MissingDependency},
      {version_dependency_patterns, "java.lang.ClassNotFoundException: org.abc.client.AB",
       "class_not_found_5", "Класс не найден: AB", MissingDependency},
      // Java linkage.
      {java_linkage_patterns, "JAVA.LANG.NOSUCHMETHODERROR: a.b.C.m(I)V", "no_such_method_5",
       "Метод не найден", VersionMismatch, "Метод 'a.b.C.m' не существует"},
      {java_linkage_patterns, "java.lang.NoSuchFieldError: Outer$Inner.FIELD", "no_such_field_5",
       "Поле не найдено", VersionMismatch, "Поле 'Outer$Inner.FIELD'"},
      {java_linkage_patterns, "Caused by: java.lang.AbstractMethodError: Receiver class x does not define",
       "abstract_method_5", "Несовместимость API", VersionMismatch},
      {java_linkage_patterns, "java.lang.IncompatibleClassChangeError: Found interface a.B",
       "incompatible_class_5", "Несовместимое изменение класса", ModConflict},
      // Forge and NeoForge loading.
      {forge_neoforge_patterns,
       "Missing or unsupported mandatory dependencies: Mod ID: 'gizmo' requires Mod 'create' 0.5 or above",
       "forge_missing_dep_5", "Forge: Отсутствует create", MissingDependency, "Мод gizmo требует create"},
      {forge_neoforge_patterns, "net.minecraftforge.fml.ModLoadingException: Gizmo has failed to load",
       "forge_mod_loading_5", "Ошибка загрузки мода: Gizmo", ModConflict},
      {neoforge_specific_patterns, "net.neoforged.fml.loading.ModuleLayerHandler: ModuleLayer build failed",
       "neoforge_module_5", "NeoForge: Ошибка модульной системы", ModConflict},
      // Server overload and connections.
      {server_specific_patterns, "Can't keep up! Is the server overloaded? Running 2005ms or 40 ticks behind",
       "server_overload_5", "Сервер перегружен (?ms)", MemoryIssue},
      {server_specific_patterns, "[Server thread/WARN]: RUNNING 350ms BEHIND", "server_overload_5",
       "Сервер перегружен (350ms)", MemoryIssue},
      {server_specific_patterns, "Lost connection: Timed out", "connection_timeout_5", "Таймаут соединения",
       NetworkError},
      // Rendering mods and translations.
      {performance_mods_conflicts_patterns, "sodium cannot run next to OptiFine", "optifine_sodium_5",
       "Конфликт OptiFine и Sodium", ModConflict},
      {performance_mods_conflicts_patterns, "Rubidium renderer crash", "embeddium_error_5",
       "Ошибка Embeddium/Rubidium", ModConflict},
      {language_localization_patterns, "Missing translation key: item.foo.bar", "missing_lang_5",
       "Отсутствует перевод", ConfigError, "'item.foo.bar'"},
      // World errors.
      {world_errors_patterns, "Region file r.0.0.mca is corrupt", "world_corrupt_5", "World file corruption",
       CorruptedFile},
      {world_errors_patterns, "net.minecraft.nbt.NbtException: bad tag", "nbt_error_5", "NBT data error",
       CorruptedFile},
      // Mixin and friends.
      {mixin_errors_patterns, "Mixin [create.mixins.json:MixinFoo] FAILED during APPLY",
       "mixin_failed_create_5", "Mixin ошибка: create (APPLY)", ModConflict, "Mixin 'MixinFoo'"},
      {mixin_errors_patterns, "mixin [a.b.mixins.json:X] from mod flywheel failed during preinject",
       "mixin_failed_flywheel_5", "Mixin ошибка: flywheel (preinject)", ModConflict},
      {mixin_errors_patterns,
       "org.spongepowered.asm.mixin.transformer.MixinTransformerError: unexpected error",
       "mixin_transform_error_5", "Mixin MixinTransformerError от unknown", ModConflict},
      {mixin_errors_patterns,
       "org.spongepowered.asm.mixin.transformer.MixinApplyError in sodium.mixins.json: boom",
       "mixin_transform_error_5", "Mixin MixinApplyError от unknown", ModConflict},
      {mixin_errors_patterns, "MixinTargetAlreadyLoadedException: mixin target net.minecraft.Foo was loaded",
       "mixin_already_loaded_5", "Mixin конфликт: класс уже загружен", ModConflict, "'net.minecraft.Foo'"},
      {mixin_errors_patterns, "Mixin config gizmo.json could not be loaded: error", "mixin_generic_5",
       "Ошибка Mixin", ModConflict},
      {mixin_errors_patterns, "Mod x requires mod: 'sodium'", "generic_dep_5", "Требуется мод: sodium",
       MissingDependency},
      {mixin_errors_patterns, "[ae2] grid channel limit reached", "ae2_channels_5",
       "AE2: Проблема с каналами", ConfigError},
      {mixin_errors_patterns, "java.lang.OutOfMemoryError: Metaspace", "metaspace_oom_5",
       "OutOfMemoryError: Metaspace", MemoryIssue},
      {mixin_errors_patterns, "java.lang.OutOfMemoryError: GC overhead limit exceeded", "gc_overhead_5",
       "GC Overhead Limit Exceeded", MemoryIssue},
      {mixin_errors_patterns, "data_pack error in world", "datapack_error_5", "Ошибка DataPack", ConfigError},
      // Magic mods.
      {magic_mods_patterns, "at VAZKII.BOTANIA.common.block.Spreader.tick -> NullPointerException",
       "botania_error_5", "Ошибка Botania", ModConflict},
      {magic_mods_patterns, "arsnouveau.api.SpellErrorHandler", "ars_nouveau_error_5", "Ошибка Ars Nouveau",
       ModConflict},
      // Additional libraries.
      {additional_popular_libraries_patterns, "Mod examplemod requires Resourceful-Lib",
       "resourcefullib_missing_5", "Требуется Resourceful Lib", MissingDependency},
      {additional_popular_libraries_patterns, "Mod gizmo needs azurelib", "azurelib_missing_5",
       "Требуется AzureLib", MissingDependency},
      {additional_popular_libraries_patterns, "Missing PlayerAnimator", "playeranimator_missing_5",
       "Требуется PlayerAnimator", MissingDependency},
      {additional_popular_libraries_patterns, "Mod gizmo requires citadel", "citadel_missing_5",
       "Требуется Citadel", MissingDependency},
      {additional_popular_libraries_patterns, "Mod wings requires caelus", "caelus_missing_5",
       "Требуется Caelus API", MissingDependency},
      {additional_popular_libraries_patterns, "needs midnight_lib", "midnightlib_missing_5",
       "Требуется MidnightLib", MissingDependency},
      {additional_popular_libraries_patterns, "requires forgeconfigapiport", "forge_config_port_5",
       "Требуется Forge Config API Port", MissingDependency},
      {additional_popular_libraries_patterns, "ConnectorEarlyLocatorBootstrap failed",
       "sinytra_connector_bootstrap_5", "Sinytra Connector не смог запуститься", CrashDuringStartup},
      {additional_popular_libraries_patterns, "Failed to start the connector thread", "sinytra_error_5",
       "Ошибка Sinytra Connector", ModConflict},
  };
  for (const auto& c : cases) {
    const auto p = first_problem(c.module, c.line);
    ASSERT_TRUE(p) << c.line;
    EXPECT_EQ(p->id, c.id) << c.line;
    EXPECT_EQ(p->title, c.title) << c.line;
    EXPECT_EQ(p->category, c.category) << c.line;
    EXPECT_NE(p->description.find(c.in_description), std::string::npos) << p->description;
    EXPECT_EQ(p->log_line, c.line);
    EXPECT_EQ(p->line_number, 5u);
    EXPECT_EQ(p->status, ProblemStatus::Detected);
  }
}

TEST(PatternModulesTest, LinesThePatternsMustNotTake) {
  const std::vector<std::pair<Module, std::string_view>> cases{
      {version_dependency_patterns, "error reading mods/sodium_fabric.jar"},
      {version_dependency_patterns, "Error loading config file foo.yaml"},
      {version_dependency_patterns, "java.lang.ClassNotFoundException: 42"},
      {version_dependency_patterns, "java.lang.ClassNotFoundException: java.util.Foo"},
      {java_linkage_patterns, "NoSuchMethodError: a.b.C.m"},
      {java_linkage_patterns, "java.lang.NoSuchFieldError:"},
      {forge_neoforge_patterns, "Mod ID: 'gizmo' requires mod 'create'"},
      {forge_neoforge_patterns, "net.neoforged.fml.ModLoadingException: Gizmo"},
      {neoforge_specific_patterns, "an error in the module layer of neoforge"},
      {server_specific_patterns, "Running 2005ms or 40 ticks behind"},
      {server_specific_patterns, "server  overloaded"},
      {server_specific_patterns, "Disconnected client"},
      {language_localization_patterns, "missing lang key"},
      {world_errors_patterns, "Failed to load level.dat"},
      {mixin_errors_patterns, "Failed to load datapack"},
      {magic_mods_patterns, "Error in vazkii.botania.Foo"},
      {magic_mods_patterns, "ars  nouveau error"},
      {additional_popular_libraries_patterns, "resourcefullib is missing"},
  };
  for (const auto& [module, line] : cases) EXPECT_FALSE(first_problem(module, line)) << line;
}

TEST(PatternModulesTest, FixesCarryTheCapturedNames) {
  const auto mismatch = first_problem(version_dependency_patterns,
                                      "Mod 'a' (1.0) requires version 2.0 of mod 'b', but 1.5 is loaded");
  ASSERT_TRUE(mismatch);
  EXPECT_EQ(mismatch->related_mods, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(fix_of(*mismatch, 0), fix_json(DownloadMod{"b", "modrinth", "b"}));

  const auto jar =
      first_problem(version_dependency_patterns, "java.util.zip.ZipException: in mods/sodium-0.5.jar");
  ASSERT_TRUE(jar);
  EXPECT_EQ(fix_of(*jar, 0), fix_json(ReinstallMod{"5.jar"}));

  const auto mixin =
      first_problem(mixin_errors_patterns, "Mixin [mods/create.mixins.json:MixinFoo] FAILED during APPLY");
  ASSERT_TRUE(mixin);
  EXPECT_EQ(fix_of(*mixin, 2), fix_json(RemoveMod{"create.jar"}));
  EXPECT_EQ(mixin->related_mods, std::vector<std::string>{"create"});

  const auto citadel = first_problem(additional_popular_libraries_patterns, "Mod gizmo requires citadel");
  ASSERT_TRUE(citadel);
  EXPECT_EQ(citadel->related_mods, (std::vector<std::string>{"citadel", "alexsmobs"}));
}

TEST(PatternModulesTest, CodeOwnerLabels) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"net.minecraft.client.Minecraft", "__minecraft__"},
      {"NET.MinecraftForge.fml.X", "__loader_forge__"},
      {"net.minecraft.carryon.X", "__minecraft__"},
      {"java.lang.NullPointerException", "__library__"},
      {"Java.lang.Math", "java"},
      {"javax", "unknown"},
      {"", "unknown"},
      {"com.example.mods.coolmod.Thing", "coolmod"},
      {"com.example.mods.api.Thing", "example"},
      {"com.example.mymod.client.Foo", "example"},
      {"com.Foo.bar", "bar"},
      {"abc.CoreUtil", "unknown"},
      {"org.abc.xy.CoreUtil", "coreutil"},
      {"org.abc.xy.Ab", "xy"},
      {"org.abc.client.AB", "unknown"},
      {"a.b..c", ""},
      {"com.google.gson.Gson", "__library__"},
      {"net.neoforged.fml.ModLoader", "__loader_neoforge__"},
  };
  for (const auto& [name, label] : cases) EXPECT_EQ(code_owner_label(name), label) << name;
}

TEST(PatternModulesTest, NewerClassFileAsksForItsJava) {
  const std::string log = fmt::format(
      "[12:00:00] [main/INFO]: Setting user: Player\n"
      "Exception in thread \"main\" java.lang.UnsupportedClassVersionError: com/example/Gizmo has been "
      "compiled "
      "by a more recent version of the Java Runtime (class file version 65.0), this version of the Java "
      "Runtime "
      "only recognizes class file versions up to 61.0\n");
  const auto result = analyze_log_text(log);
  const auto it = std::find_if(result.problems.begin(), result.problems.end(),
                               [](const DetectedProblem& p) { return p.id == "java_version_2"; });
  ASSERT_NE(it, result.problems.end());
  EXPECT_EQ(it->title, "Требуется Java 21");
  EXPECT_EQ(it->category, JavaIssue);
  EXPECT_EQ(it->severity, Severity::Critical);
  EXPECT_EQ(fix_of(*it, 0), fix_json(InstallJava{21}));
}

}  // namespace
}  // namespace corvane::logs
