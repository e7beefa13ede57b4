// SPDX-License-Identifier: MIT
#include "corvane/instances/repair.hpp"

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#include "corvane/base/cancellation_registry.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/base/ids.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/game/install.hpp"
#include "corvane/game/java_download.hpp"
#include "corvane/game/java_requirement.hpp"
#include "corvane/game/loader_version_texts.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/instances/events.hpp"
#include "corvane/instances/installation.hpp"
#include "corvane/instances/lifecycle.hpp"
#include "corvane/instances/status.hpp"
#include "corvane/instances/store.hpp"
#include "corvane/settings/store.hpp"
#include "lifecycle_internal.hpp"

namespace corvane::instances {
namespace {

namespace fs = std::filesystem;
namespace log = base::log;
using base::LauncherError;
using base::rt::CancellationToken;

constexpr std::string_view kRepairCancelledText = "Восстановление отменено";

bool path_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) && !ec;
}

Status cancelled_check(const CancellationToken& cancel) {
  if (cancel.is_cancelled()) return std::unexpected(LauncherError::operation_cancelled());
  return {};
}

// Removes the operation id from the registry when the task ends.
class RepairRegistration {
 public:
  explicit RepairRegistration(std::string operation_id) : operation_id_(std::move(operation_id)) {}
  ~RepairRegistration() { base::remove_cancellation_token(operation_id_); }
  RepairRegistration(const RepairRegistration&) = delete;
  RepairRegistration& operator=(const RepairRegistration&) = delete;

 private:
  std::string operation_id_;
};

Result<fs::path> verify_java(const Instance& instance, const download::DownloadManager& downloads,
                             const CancellationToken& cancel, const std::string& operation_id) {
  if (instance.java_path) return base::java_program_path(*instance.java_path);
  const std::uint32_t major = game::required_java_major_async(instance.version);
  auto found = game::find_installed_java(major);
  if (!found) return std::unexpected(std::move(found.error()));
  if (*found) return std::move(**found);
  const game::AdoptiumSource source{settings::endpoint_address(base::endpoints::kAdoptiumApi), {}};
  return game::download_java_runtime(major, downloads, cancel, operation_id, source);
}

// Present, and for a client with a loader version set (other than Forge),
// of that version.
bool loader_intact(const Instance& instance) {
  const fs::path dir = instance.dir;
  const bool server = instance.is_server();
  fs::path marker;
  switch (instance.loader) {
    case LoaderType::Vanilla: return true;
    case LoaderType::Forge:
      return forge_install_present(dir / "versions", instance.version, instance.loader_version);
    case LoaderType::NeoForge: marker = dir / "neoforge-profile.json"; break;
    case LoaderType::Fabric:
      marker = dir / (server ? "fabric-server-launch.jar" : "fabric-profile.json");
      break;
    case LoaderType::Quilt: marker = dir / (server ? "quilt-server-launch.jar" : "quilt-profile.json"); break;
  }
  if (!path_exists(marker)) return false;
  const std::string given = instance.loader_version.value_or("");
  const std::string_view wanted = base::trim_unicode(given);
  if (wanted.empty() || server) return true;
  return read_installed_loader_version(dir, instance.loader, instance.version) == wanted;
}

void run_repair_task(const Instance& instance, const RepairRoles& roles, const CancellationToken& cancel,
                     const std::string& operation_id, const std::string& previous_status) {
  RepairRegistration registration(operation_id);
  base::events::EventSink& events = *roles.events;
  const Status outcome = verify_and_repair_instance(instance, events, *roles.downloads, cancel, operation_id);
  if (outcome) {
    change_instance_status_quietly(instance.id, {.status = "stopped",
                                                 .installation_step = cleared<std::string>(),
                                                 .installation_error = cleared<std::string>()});
    base::events::emit<InstanceRepairedEvent>(events, {instance.id, instance.name});
  } else if (outcome.error().kind == base::ErrorKind::OperationCancelled) {
    log::info(kInstallationLogTarget, "Repair cancelled for instance {}", instance.id);
    change_instance_status_quietly(instance.id, {.status = previous_status});
    base::events::emit<InstanceRepairFailedEvent>(
        events, {std::string(kRepairCancelledText), instance.id, previous_status});
  } else {
    const std::string text = outcome.error().display();
    log::error(kInstallationLogTarget, "Failed to repair instance {}: {}", instance.id, text);
    change_instance_status_quietly(instance.id, {.status = "error",
                                                 .installation_step = set_to(std::string("repair")),
                                                 .installation_error = set_to(text)});
    base::events::emit<InstanceRepairFailedEvent>(events, {text, instance.id, std::nullopt});
  }
}

}  // namespace

bool forge_install_present(const fs::path& versions, std::string_view game_version,
                           const std::optional<std::string>& loader_version) {
  if (!path_exists(versions)) return false;
  auto found = base::rt::run_blocking([&] {
    std::error_code ec;
    fs::directory_iterator it(versions, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const std::string name = base::path_to_string_lossy(it->path().filename());
      if (game::is_forge_jar_for_version(name, game_version, loader_version)) return true;
    }
    return false;
  });
  return found.value_or(false);
}

std::optional<std::string> read_installed_loader_version(const fs::path& dir, LoaderType loader,
                                                         std::string_view game_version) {
  std::string_view file;
  switch (loader) {
    case LoaderType::NeoForge: file = "neoforge-profile.json"; break;
    case LoaderType::Fabric: file = "fabric-profile.json"; break;
    case LoaderType::Quilt: file = "quilt-profile.json"; break;
    case LoaderType::Forge:
    case LoaderType::Vanilla: return std::nullopt;
  }
  const fs::path profile = dir / file;
  // A link is not followed and a directory or an oversized file is not read:
  // what such a profile says is not to be trusted.
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(profile, ec);
  if (ec || fs::is_symlink(status) || fs::is_directory(status)) return std::nullopt;
  const std::uintmax_t size = fs::file_size(profile, ec);
  if (ec || size > kMaxLoaderProfileBytes) return std::nullopt;
  std::ifstream in(profile, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded()) return std::nullopt;
  return game::loader_version_from_profile(loader, game_version, document);
}

Status start_instance_repair(const std::string& instance_id, const RepairRoles& roles,
                             const ProcessLookup& process_running) {
  auto instance = read_instance_by_id(instance_id);
  if (!instance) return std::unexpected(std::move(instance.error()));
  if (process_running(instance_id)) {
    return std::unexpected(
        LauncherError::invalid_config("Cannot repair running instance. Please stop it first."));
  }
  if (auto idle = db::ensure_not_running(instance->status, "починкой"); !idle) return idle;
  if (base::is_operation_active(fmt::format("{}{}", kInstallOperationPrefix, instance_id)) ||
      base::is_operation_active(fmt::format("{}{}", kResetOperationPrefix, instance_id))) {
    return std::unexpected(LauncherError::rejected("INSTALL_RUNNING",
                                                   "Сборка ещё устанавливается — дождитесь конца установки",
                                                   "The build is still installing — wait for it to finish"));
  }
  std::string operation_id = fmt::format("{}{}", kRepairOperationPrefix, instance_id);
  // Registered under the same lock as installations and resets, so none of
  // them can start between the check above and this claim.
  auto token = claim_instance_operation(kRepairOperationPrefix, instance_id);
  if (!token) {
    return std::unexpected(LauncherError::rejected("REPAIR_RUNNING", "Эта сборка уже чинится",
                                                   "This build is already being repaired"));
  }
  auto marked = db::run_db([&](db::Connection& conn) -> Status {
    auto changed = change_instance_status(conn, instance_id, {.status = "installing"});
    if (!changed) return std::unexpected(std::move(changed.error()));
    return {};
  });
  if (!marked) {
    base::remove_cancellation_token(operation_id);
    return marked;
  }
  base::events::emit<InstanceRepairingEvent>(*roles.events, {instance_id, "repairing"});
  std::string previous_status = instance->status == InstanceStatus::Error ? "error" : "stopped";
  roles.pool->post([instance = std::move(*instance), roles, cancel = std::move(*token),
                    operation_id = std::move(operation_id), previous_status = std::move(previous_status)] {
    run_repair_task(instance, roles, cancel, operation_id, previous_status);
  });
  return {};
}

Status verify_and_repair_instance(const Instance& instance, base::events::EventSink& events,
                                  Downloads& downloads_role, const CancellationToken& cancel,
                                  const std::string& operation_id) {
  // The stored versions name folders and files below.
  if (auto named = check_version_pair(instance.version, instance.loader_version); !named) return named;
  auto manager = downloads_role.download_manager();
  if (!manager) return std::unexpected(std::move(manager.error()));
  const download::DownloadManager downloads = manager->for_operation(operation_id, instance.id, cancel);
  if (auto live = cancelled_check(cancel); !live) return live;

  emit_install_progress(events, instance.id, "checking", "Проверка файлов...");
  log::info(kInstallationLogTarget, "Repairing instance {} ({})", instance.name, instance.id);

  emit_install_progress(events, instance.id, "java", "Проверка Java...");
  auto java = verify_java(instance, downloads, cancel, operation_id);
  if (!java) return std::unexpected(std::move(java.error()));
  log::info(kInstallationLogTarget, "Java verified at: {}", base::path_to_string_lossy(*java));
  if (auto live = cancelled_check(cancel); !live) return live;

  emit_install_progress(events, instance.id, "minecraft",
                        fmt::format("Проверка Minecraft {}...", instance.version));
  const fs::path dir = instance.dir;
  if (path_exists(dir / "versions" / instance.version / fmt::format("{}.json", instance.version))) {
    log::info(kInstallationLogTarget, "Minecraft files OK");
  } else {
    log::info(kInstallationLogTarget, "Minecraft files missing, repairing...");
    if (auto files = game::install_version_files(instance.version, instance.is_server(), downloads, cancel);
        !files) {
      return files;
    }
    log::info(kInstallationLogTarget, "Minecraft {} repaired", instance.version);
  }

  if (instance.is_server() && instance.loader == LoaderType::Vanilla && !path_exists(dir / "server.jar")) {
    log::info(kInstallationLogTarget, "Instance server.jar missing, copying from shared cache...");
    if (auto copied = copy_shared_server_jar(instance.version, dir); !copied) return copied;
  }
  if (auto live = cancelled_check(cancel); !live) return live;

  if (instance.loader != LoaderType::Vanilla) {
    emit_install_progress(events, instance.id, "loader",
                          fmt::format("Проверка {}...", loader_display_name(instance.loader)));
    if (loader_intact(instance)) {
      log::info(kInstallationLogTarget, "Loader files OK");
    } else {
      log::info(kInstallationLogTarget, "Loader files missing, repairing...");
      if (auto installed = install_loader_for(instance, events, downloads, cancel, *java); !installed) {
        return installed;
      }
      log::info(kInstallationLogTarget, "Loader repaired");
    }
  }
  log::info(kInstallationLogTarget, "Instance {} repair completed", instance.id);
  return {};
}

}  // namespace corvane::instances
