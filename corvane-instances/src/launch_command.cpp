// SPDX-License-Identifier: MIT
// The command line of a launch: pre-flight checks, the JVM options, the
// client's loader part and the server's JAR start.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/game/arguments.hpp"
#include "corvane/game/assets.hpp"
#include "corvane/game/classpath.hpp"
#include "corvane/game/loader_version_texts.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/game/natives.hpp"
#include "corvane/game/version_lookup.hpp"
#include "corvane/game/version_profiles.hpp"
#include "corvane/instances/eula.hpp"
#include "corvane/instances/gpu.hpp"
#include "corvane/instances/installation.hpp"
#include "corvane/instances/jvm_args.hpp"
#include "corvane/instances/launch.hpp"
#include "corvane/instances/log4j.hpp"
#include "corvane/instances/server_start.hpp"
#include "corvane/platform/os.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::instances {
namespace {

namespace fs = std::filesystem;
namespace log = base::log;
using base::LauncherError;
using base::Result;
using base::Status;

constexpr std::string_view kTarget = kExecutionLogTarget;

std::string quoted(const fs::path& path) { return fmt::format("{:?}", base::path_to_string_lossy(path)); }

bool path_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// MemAvailable of /proc/meminfo in megabytes; none when it can't be read.
std::optional<std::uint64_t> available_memory_mb() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  std::string unit;
  while (in >> key >> kib >> unit) {
    if (key == "MemAvailable:") return (kib * 1024) >> 20;
  }
  return std::nullopt;
}

Status run_preflight_checks(const Instance& instance, const fs::path& java, std::uint32_t required_mb) {
  log::info(kTarget, "=== Running pre-flight checks for {} ===", instance.name);
  if (!path_exists(java))
    return std::unexpected(LauncherError::invalid_config("Java executable not found: " + quoted(java)));
  log::info(kTarget, "✓ Java found: {}", quoted(java));
  if (auto available = available_memory_mb()) {
    if (*available < required_mb) {
      log::warn(kTarget, "Low memory warning: Available {}MB < Required {}MB", *available, required_mb);
    } else {
      log::info(kTarget, "✓ Memory available: {}MB (required: {}MB)", *available, required_mb);
    }
  }
  const fs::path dir = instance.dir;
  if (!path_exists(dir)) {
    return std::unexpected(LauncherError::invalid_config("Instance directory not found: " + quoted(dir)));
  }
  log::info(kTarget, "✓ Instance directory exists: {}", quoted(dir));
  const fs::path version_json = dir / "versions" / instance.version / (instance.version + ".json");
  if (path_exists(version_json)) {
    log::info(kTarget, "✓ Version JSON found");
  } else {
    log::warn(kTarget, "Version JSON not found at: {}", quoted(version_json));
  }
  log::info(kTarget, "=== Pre-flight checks completed ===");
  return {};
}

std::optional<std::uint32_t> to_mb(std::optional<std::int32_t> value) {
  if (!value || *value < 0) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

void apply_log4j_mitigation(platform::ProcessSpec& command, std::string_view version) {
  if (!needs_log4j_mitigation(version)) return;
  command.args.emplace_back("-Dlog4j2.formatMsgNoLookups=true");
  if (auto config = log4j_legacy_config_for(version)) {
    auto file =
        ensure_log4j_legacy_config(*config, settings::endpoint_address(base::endpoints::kGameLauncherFiles));
    if (file) command.args.push_back("-Dlog4j.configurationFile=" + base::path_to_string_lossy(*file));
  }
}

// The Java major of the launch, and whether it came from the table of known
// Java installations (only then is an instance's own Java trusted with ZGC).
std::pair<std::uint32_t, bool> java_major(const Instance& instance) {
  if (instance.java_path) {
    if (auto conn = db::get_pooled_conn()) {
      auto row = (*conn)->query_value<std::string>("SELECT version FROM java_installations WHERE path = ?1",
                                                   *instance.java_path);
      if (row && *row) {
        if (auto major = parse_java_major(**row)) return {*major, true};
      }
    }
  }
  return {instance.java_version ? parse_java_major(*instance.java_version).value_or(0) : 0, false};
}

void append_jvm_arguments(platform::ProcessSpec& command, const Instance& instance,
                          InstanceDefaults& defaults) {
  std::optional<std::string> text = instance.java_args;
  if (!text) text = defaults.java_args_for_version(instance.version).value_or(std::nullopt);
  if (!text) return;
  const auto [major, from_table] = java_major(instance);
  const bool allowed = major >= 15 && (!instance.java_path || from_table);
  GcChoice choice = choose_gc_arguments(*text, major, allowed);
  if (choice.zgc_java_major) {
    log::info(kTarget, "JVM args (авто-GC: Java {} → ZGC): {}", *choice.zgc_java_major, choice.args);
  } else {
    log::info(kTarget, "Custom JVM args: {}", *text);
  }
  for (auto& arg : choice.args) {
    if (is_jvm_arg_allowed(arg)) {
      command.args.push_back(std::move(arg));
    } else {
      log::warn(kTarget, "Blocked unsafe JVM argument: {}", arg);
    }
  }
}

std::vector<std::string> split_colons(std::string_view text) {
  std::vector<std::string> pieces;
  for (std::size_t start = 0;;) {
    const auto end = text.find(':', start);
    pieces.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

struct LaunchSpec {
  std::string main_class;
  std::string classpath;
  std::vector<std::string> game_args;
};

Result<std::vector<std::string>> client_game_arguments(const Instance& instance, const fs::path& dir,
                                                       LaunchAccounts& accounts) {
  auto account = accounts.resolve_launch_account(instance.username);
  if (!account) return std::unexpected(std::move(account.error()));
  return game::get_game_arguments(instance.version, account->username, account->uuid, account->access_token,
                                  dir, base::assets_dir());
}

// The version's natives unpacked into the instance's natives folder, the
// legacy `resources` folder of old versions, and the version's own JVM
// arguments. Trouble here is only logged: the game may still start. Runs
// before the game arguments are made, which point the game at `resources`
// only when the folder is there.
void prepare_natives_and_jvm_args(platform::ProcessSpec& command, const game::VersionJson& version,
                                  std::string_view classpath, const fs::path& dir) {
  const fs::path natives = dir / "natives";
  std::error_code ec;
  fs::create_directories(natives, ec);
  if (ec) log::warn(kTarget, "Failed to create natives directory {}: {}", quoted(natives), ec.message());
  game::extract_version_natives(version, natives);
  if (auto resources = game::materialize_legacy_resources(version, dir); !resources) {
    log::warn(kTarget, "Failed to materialize legacy resources dir: {}", resources.error().display());
  }
  append_version_jvm_arguments(command.args, version, classpath, natives);
}

std::size_t classpath_entry_count(std::string_view classpath) {
  return static_cast<std::size_t>(
      std::count(classpath.begin(), classpath.end(), platform::game_os().classpath_separator[0]) + 1);
}

// A loader's profile file as text; Io when it can't be read.
Result<std::string> read_profile_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(LauncherError::from_errno(errno, base::path_to_string_lossy(path)));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Result<LaunchSpec> prepare_vanilla_launch(platform::ProcessSpec& command, const Instance& instance,
                                          const fs::path& dir, LaunchAccounts& accounts) {
  constexpr std::string_view target = "corvane_instances::execution::vanilla";
  log::info(target, "Loading Vanilla version: {}", instance.version);
  auto version = game::load_version_json_async(instance.version);
  if (!version) return std::unexpected(std::move(version.error()));
  auto classpath = game::build_classpath(*version, std::nullopt, true);
  if (!classpath) return std::unexpected(std::move(classpath.error()));
  prepare_natives_and_jvm_args(command, *version, *classpath, dir);
  auto game_args = client_game_arguments(instance, dir, accounts);
  if (!game_args) return std::unexpected(std::move(game_args.error()));
  log::info(target, "Vanilla main class: {}", version->main_class);
  log::info(target, "Classpath entries: {}", classpath_entry_count(*classpath));
  return LaunchSpec{version->main_class, std::move(*classpath), std::move(*game_args)};
}

// Fabric and Quilt: the loader's profile names the main class and the
// libraries that go before the game's own classpath.
Result<LaunchSpec> prepare_profile_launch(platform::ProcessSpec& command, const Instance& instance,
                                          const fs::path& dir, LaunchAccounts& accounts,
                                          std::string_view name, std::string_view key) {
  const std::string target = fmt::format("corvane_instances::execution::{}", key);
  log::info(target, "Loading {} profile", name);
  const fs::path profile_path = dir / fmt::format("{}-profile.json", key);
  if (!path_exists(profile_path)) {
    return std::unexpected(LauncherError::invalid_config(
        fmt::format("{} profile not found. Please reinstall the instance.", name)));
  }
  auto body = read_profile_text(profile_path);
  if (!body) return std::unexpected(std::move(body.error()));
  auto profile = game::FabricProfile::from_json_slice(as_bytes(*body));
  if (!profile) return std::unexpected(LauncherError::json(profile.error()));
  std::vector<std::string> entries;
  for (const auto& library : profile->libraries) {
    auto pieces = split_colons(library.name);
    if (pieces.size() < 3) continue;
    std::string group = pieces[0];
    std::replace(group.begin(), group.end(), '.', '/');
    const fs::path jar = base::libraries_dir() / group / pieces[1] / pieces[2] /
                         fmt::format("{}-{}.jar", pieces[1], pieces[2]);
    if (path_exists(jar)) entries.push_back(base::path_to_string_lossy(jar));
  }
  auto vanilla = game::classpath_for_version(instance.version);
  if (!vanilla) return std::unexpected(std::move(vanilla.error()));
  entries.push_back(std::move(*vanilla));
  const std::string classpath =
      fmt::format("{}", fmt::join(entries, platform::game_os().classpath_separator));
  auto version = game::load_version_json_async(instance.version);
  if (!version) return std::unexpected(std::move(version.error()));
  prepare_natives_and_jvm_args(command, *version, classpath, dir);
  auto game_args = client_game_arguments(instance, dir, accounts);
  if (!game_args) return std::unexpected(std::move(game_args.error()));
  log::info(target, "{} main class: {}", name, profile->main_class);
  return LaunchSpec{profile->main_class, classpath, std::move(*game_args)};
}

// NeoForge: its installer's version record, named by the profile the
// installation wrote, started on the module path without the game JAR.
Result<LaunchSpec> prepare_neoforge_launch(platform::ProcessSpec& command, const Instance& instance,
                                           const fs::path& dir, LaunchAccounts& accounts) {
  constexpr std::string_view target = "corvane_instances::execution::neoforge";
  log::info(target, "Loading NeoForge profile");
  const fs::path profile_path = dir / "neoforge-profile.json";
  if (!path_exists(profile_path)) {
    log::error(target, "NeoForge profile not found at: {}", quoted(profile_path));
    return std::unexpected(
        LauncherError::invalid_config("NeoForge profile not found. Please reinstall the instance."));
  }
  auto body = read_profile_text(profile_path);
  if (!body) return std::unexpected(std::move(body.error()));
  auto profile = game::NeoForgeProfile::from_json_slice(as_bytes(*body));
  if (!profile) return std::unexpected(LauncherError::json(profile.error()));
  log::info(target, "NeoForge version from profile: {}", profile->id);
  auto version = game::load_version_json_async(profile->id);
  if (!version) {
    log::error(target, "Failed to load NeoForge version JSON: {}", version.error().display());
    return std::unexpected(std::move(version.error()));
  }
  log::info(target, "Successfully loaded NeoForge version JSON");
  log::info(target, "Main class: {}", version->main_class);
  log::info(target, "Inherits from: {}",
            version->inherits_from ? fmt::format("Some({:?})", *version->inherits_from) : "None");
  log::info(target, "Libraries count: {}", version->libraries.size());
  auto classpath = game::build_classpath(*version, dir, false);
  if (!classpath) {
    log::error(target, "Failed to generate classpath: {}", classpath.error().display());
    return std::unexpected(std::move(classpath.error()));
  }
  log::info(target, "Generated classpath with {} entries", classpath_entry_count(*classpath));
  auto account = accounts.resolve_launch_account(instance.username);
  if (!account) return std::unexpected(std::move(account.error()));
  auto game_args = game::get_game_arguments(profile->id, account->username, account->uuid,
                                            account->access_token, dir, base::assets_dir());
  if (!game_args) {
    log::error(target, "Failed to generate game arguments: {}", game_args.error().display());
    return std::unexpected(std::move(game_args.error()));
  }
  log::info(target, "Generated {} game arguments", game_args->size());
  add_critical_jvm_arguments(command.args, "NeoForge", profile->id, *classpath, dir);
  return LaunchSpec{version->main_class, std::move(*classpath), std::move(*game_args)};
}

// The Forge version record of the instance: a folder of its `versions` whose
// name carries the game and the loader version (else the first one for the
// game version alone), else the id the installation recorded in
// forge-profile.json; none when neither names one.
Result<std::optional<std::string>> find_forge_version_id(const Instance& instance, const fs::path& dir,
                                                         std::string_view target) {
  const fs::path versions = dir / "versions";
  std::optional<std::string> fallback;
  if (path_exists(versions)) {
    std::error_code ec;
    fs::directory_iterator it(versions, ec);
    if (ec) return std::unexpected(LauncherError::from_error_code(ec, base::path_to_string_lossy(versions)));
    const std::optional<std::string_view> loader_version =
        instance.loader_version ? std::optional<std::string_view>(*instance.loader_version) : std::nullopt;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code type_ec;
      const auto status = it->symlink_status(type_ec);
      if (type_ec || !fs::is_directory(status)) continue;
      const std::string name = base::path_to_string_lossy(it->path().filename());
      if (game::is_forge_jar_for_version(name, instance.version, loader_version)) return name;
      if (!fallback && game::is_forge_jar_for_version(name, instance.version, std::nullopt)) fallback = name;
    }
    if (ec) return std::unexpected(LauncherError::from_error_code(ec, base::path_to_string_lossy(versions)));
  }
  if (fallback) return fallback;
  const fs::path profile_path = dir / "forge-profile.json";
  if (!path_exists(profile_path)) return std::nullopt;
  auto body = read_profile_text(profile_path);
  if (!body) return std::nullopt;
  const auto profile = nlohmann::json::parse(*body, nullptr, false);
  if (!profile.is_object()) return std::nullopt;
  const auto id = profile.find("forge_version_id");
  if (id == profile.end() || !id->is_string()) return std::nullopt;
  log::info(target, "Found forge_version_id in profile: {}", id->get<std::string>());
  return id->get<std::string>();
}

// Forge: its version record found by name or by profile; a LaunchWrapper
// Forge runs like the game it wraps (game JAR, natives, the record's JVM
// arguments), a later one on the module path. Without any Forge version the
// game starts as plain vanilla.
Result<LaunchSpec> prepare_forge_launch(platform::ProcessSpec& command, const Instance& instance,
                                        const fs::path& dir, LaunchAccounts& accounts) {
  constexpr std::string_view target = "corvane_instances::execution::forge";
  constexpr std::string_view kLaunchWrapper = "net.minecraft.launchwrapper.Launch";
  log::info(target, "Loading Forge profile");
  auto id = find_forge_version_id(instance, dir, target);
  if (!id) return std::unexpected(std::move(id.error()));
  if (!*id) {
    log::error(target, "Forge version not found! Checked:");
    log::error(target, "  - versions directory: {}", quoted(dir / "versions"));
    log::error(target, "  - forge-profile.json: {}", quoted(dir / "forge-profile.json"));
    log::error(target, "Falling back to vanilla - Forge installation may have failed.");
    log::error(target, "Try repairing the instance or reinstalling Forge.");
    auto vanilla = game::load_version_json_async(instance.version);
    if (!vanilla) return std::unexpected(std::move(vanilla.error()));
    auto classpath = game::classpath_for_version(instance.version);
    if (!classpath) return std::unexpected(std::move(classpath.error()));
    auto game_args = client_game_arguments(instance, dir, accounts);
    if (!game_args) return std::unexpected(std::move(game_args.error()));
    return LaunchSpec{vanilla->main_class, std::move(*classpath), std::move(*game_args)};
  }
  const std::string& forge_id = **id;
  log::info(target, "Found Forge version: {}", forge_id);
  auto version = game::load_version_json_async(forge_id);
  if (!version) return std::unexpected(std::move(version.error()));
  const bool launchwrapper = version->main_class == kLaunchWrapper;
  auto classpath = game::build_classpath(*version, dir, launchwrapper);
  if (!classpath) return std::unexpected(std::move(classpath.error()));
  if (launchwrapper) {
    prepare_natives_and_jvm_args(command, *version, *classpath, dir);
  } else {
    add_critical_jvm_arguments(command.args, "Forge", forge_id, *classpath, dir);
  }
  auto account = accounts.resolve_launch_account(instance.username);
  if (!account) return std::unexpected(std::move(account.error()));
  auto game_args = game::get_game_arguments(forge_id, account->username, account->uuid, account->access_token,
                                            dir, base::assets_dir());
  if (!game_args) return std::unexpected(std::move(game_args.error()));
  return LaunchSpec{version->main_class, std::move(*classpath), std::move(*game_args)};
}

Status configure_client_command(platform::ProcessSpec& command, const Instance& instance, const fs::path& dir,
                                InstanceDefaults& defaults, LaunchAccounts& accounts) {
  auto agent = accounts.ensure_authlib_injector();
  if (!agent) return std::unexpected(std::move(agent.error()));
  if (*agent) command.args.push_back(**agent);
  Result<LaunchSpec> spec = [&]() -> Result<LaunchSpec> {
    switch (instance.loader) {
      case LoaderType::Forge: return prepare_forge_launch(command, instance, dir, accounts);
      case LoaderType::NeoForge: return prepare_neoforge_launch(command, instance, dir, accounts);
      case LoaderType::Fabric:
        return prepare_profile_launch(command, instance, dir, accounts, "Fabric", "fabric");
      case LoaderType::Quilt:
        return prepare_profile_launch(command, instance, dir, accounts, "Quilt", "quilt");
      case LoaderType::Vanilla: break;
    }
    return prepare_vanilla_launch(command, instance, dir, accounts);
  }();
  if (!spec) return std::unexpected(std::move(spec.error()));
  log::info(kTarget, "=== Launch Command Details ===");
  log::info(kTarget, "Main class: {}", spec->main_class);
  log::info(kTarget, "Game arguments count: {}", spec->game_args.size());
  command.args.insert(command.args.end(), {"-cp", spec->classpath, spec->main_class});
  command.args.insert(command.args.end(), spec->game_args.begin(), spec->game_args.end());
  log::info(kTarget, "Game arguments: {}", mask_launch_args(spec->game_args));
  std::optional<std::string> custom = instance.game_args;
  if (!custom) custom = defaults.default_game_args().value_or(std::nullopt);
  if (custom) {
    log::info(kTarget, "Adding custom game args: {}", *custom);
    for (auto word : base::split_unicode_whitespace(*custom)) command.args.emplace_back(word);
  }
  log::info(kTarget, "=== End Launch Command ===");
  return {};
}

// A server started from its JAR: the EULA accepted, the game port free and
// the server JAR in the folder.
Status spawn_server_jar(platform::ProcessSpec& command, const fs::path& dir) {
  if (auto eula = check_eula(dir); !eula) return eula;
  auto port = server_properties_port(dir);
  if (!port) return std::unexpected(std::move(port.error()));
  if (auto free = probe_server_port(*port); !free) return free;
  const fs::path jar = dir / "server.jar";
  if (!path_exists(jar)) {
    return std::unexpected(LauncherError::invalid_config("Server JAR not found: " + quoted(jar)));
  }
  command.args.insert(command.args.end(), {"-jar", base::path_to_string_lossy(jar), "nogui"});
  return {};
}

}  // namespace

std::vector<std::string> mask_launch_args(const std::vector<std::string>& args) {
  constexpr std::string_view flag = "--accessToken";
  std::vector<std::string> out;
  out.reserve(args.size());
  bool hide_next = false;
  for (const auto& arg : args) {
    if (hide_next) {
      out.emplace_back("<скрыто>");
      hide_next = false;
    } else if (arg == flag) {
      out.push_back(arg);
      hide_next = true;
    } else if (arg.starts_with(flag) && arg.size() > flag.size() && arg[flag.size()] == '=') {
      out.push_back(std::string(flag) + "=<скрыто>");
    } else {
      out.push_back(arg);
    }
  }
  return out;
}

Result<platform::ProcessSpec> build_launch_command(const Instance& instance, const fs::path& java,
                                                   InstanceDefaults& defaults, LaunchAccounts& accounts) {
  const std::uint32_t memory_min = effective_memory_min(to_mb(instance.memory_min), defaults);
  const std::uint32_t memory_max = effective_memory_max(to_mb(instance.memory_max), defaults);
  if (auto checked = run_preflight_checks(instance, java, memory_max); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  log::info(kTarget, "=== Starting instance: {} ===", instance.name);
  log::info(kTarget, "Java path: {}", quoted(java));
  log::info(kTarget, "Instance type: {}", instance.is_server() ? "Server" : "Client");
  log::info(kTarget, "Loader: {}", loader_display_name(instance.loader));
  log::info(kTarget, "Version: {}", instance.version);
  const fs::path dir = instance.dir;
  if (instance.is_server() &&
      (instance.loader == LoaderType::Forge || instance.loader == LoaderType::NeoForge)) {
    log::info(kTarget, "Checking for run script (Forge/NeoForge server)...");
    auto script = prepare_run_script_command(
        java, dir, instance.loader == LoaderType::Forge ? ServerLoader::Forge : ServerLoader::NeoForge,
        memory_min, memory_max);
    if (!script) {
      log::error(kTarget, "Error checking run script: {}", script.error().display());
      return std::unexpected(std::move(script.error()));
    }
    if (*script) {
      log::info(kTarget, "Using run script for server launch");
      (*script)->working_dir = dir;
      return std::move(**script);
    }
    log::info(kTarget, "No run script found or argfiles not present, using JAR launch");
  }
  platform::ProcessSpec command;
  command.program = java;
  if (auto selected = defaults.selected_gpu(); selected && *selected) {
    log::info(kTarget, "Selected GPU: {}", **selected);
    auto variables = gpu_environment(**selected, detect_gpus().devices);
    if (!variables.empty()) {
      log::info(kTarget, "GPU environment variables: {}", variables);
      command.env.insert(variables.begin(), variables.end());
    }
  }
  command.args.push_back(fmt::format("-Xms{}M", memory_min));
  command.args.push_back(fmt::format("-Xmx{}M", memory_max));
  if (instance.is_server()) {
    command.args.insert(command.args.end(),
                        {"-Dfile.encoding=UTF-8", "-Dstdout.encoding=UTF-8", "-Dstderr.encoding=UTF-8"});
  }
  log::info(kTarget, "Memory: {}M - {}M", memory_min, memory_max);
  apply_log4j_mitigation(command, instance.version);
  append_jvm_arguments(command, instance, defaults);
  const Status part = instance.is_server()
                          ? spawn_server_jar(command, dir)
                          : configure_client_command(command, instance, dir, defaults, accounts);
  if (!part) return std::unexpected(std::move(part.error()));
  command.working_dir = dir;
  log::info(kTarget, "Working directory: {}", instance.dir);
  return command;
}

}  // namespace corvane::instances
