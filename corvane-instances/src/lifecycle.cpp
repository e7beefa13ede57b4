// SPDX-License-Identifier: MIT
#include "corvane/instances/lifecycle.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <utility>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/time.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/game/java_requirement.hpp"
#include "corvane/instances/events.hpp"
#include "corvane/instances/folder_copy.hpp"
#include "corvane/instances/status.hpp"
#include "corvane/instances/store.hpp"
#include "lifecycle_internal.hpp"

namespace corvane::instances {

namespace fs = std::filesystem;
using base::LauncherError;
using base::Result;
using base::Status;

namespace {

std::mutex& claim_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

base::Result<std::filesystem::path> owned_instance_folder(const std::string& dir) {
  auto refuse = [&] {
    return std::unexpected(base::LauncherError::invalid_config(fmt::format(
        "Папка экземпляра «{}» находится вне папки экземпляров ({}); операция отменена, ничего не удалено",
        dir, base::instances_dir().string())));
  };
  std::filesystem::path path = std::filesystem::path(dir).lexically_normal();
  if (!path.has_filename() && path.has_parent_path()) path = path.parent_path();
  const std::string name = path.filename().string();
  if (!path.is_absolute() || !base::is_plain_file_name(name)) return refuse();
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::weakly_canonical(path.parent_path(), ec);
  if (ec) return refuse();
  const std::filesystem::path instances = std::filesystem::weakly_canonical(base::instances_dir(), ec);
  if (ec || parent != instances) return refuse();
  return parent / path.filename();
}

std::string now_text() { return base::rfc3339_utc(std::chrono::system_clock::now()); }

std::optional<base::rt::CancellationToken> claim_instance_operation(std::string_view prefix,
                                                                    std::string_view instance_id) {
  std::lock_guard lock(claim_mutex());
  for (std::string_view other : {kInstallOperationPrefix, kResetOperationPrefix, kRepairOperationPrefix}) {
    if (base::is_operation_active(fmt::format("{}{}", other, instance_id))) return std::nullopt;
  }
  return base::try_register_cancellation_token(fmt::format("{}{}", prefix, instance_id));
}

Result<Instance> create_instance(const CreateInstanceRequest& request,
                                 std::shared_ptr<base::events::EventSink> events, InstallPipeline pipeline) {
  const std::string id = base::gen_short_id(12);
  const GameType game_type = request.game_type.value_or(GameType::Minecraft);
  const auto loader = db::parse_loader_type(request.loader);
  if (!loader) {
    return std::unexpected(
        LauncherError::invalid_config("Invalid loader: " + base::capped_echo(request.loader)));
  }
  if (auto checked = check_new_instance(request); !checked)
    return std::unexpected(std::move(checked.error()));
  const bool is_server = request.instance_type == "server";
  auto folder = base::instance_dir(id);
  if (!folder) return std::unexpected(std::move(folder.error()));
  if (auto made = base::rt::run_blocking([&] { return base::create_instance_dirs(id, is_server); }); !made) {
    return std::unexpected(std::move(made.error()));
  }
  const std::uint32_t java_major = game::required_java_major_async(request.version);

  Instance record;
  record.id = id;
  record.name = request.name;
  record.game_type = game_type;
  record.version = request.version;
  record.loader = *loader;
  record.loader_version = request.loader_version;
  record.instance_type = is_server ? InstanceType::Server : InstanceType::Client;
  record.java_version = std::to_string(java_major);
  record.memory_min = request.memory_min;
  record.memory_max = request.memory_max;
  record.java_args = request.java_args;
  record.game_args = request.game_args;
  record.dir = base::path_to_string_lossy(*folder);
  record.port = request.port;
  if (request.username && !base::trim_unicode(*request.username).empty()) record.username = request.username;
  record.status = InstanceStatus::Installing;
  record.notes = request.notes;
  record.share_mode = "default";
  record.created_at = record.updated_at = now_text();

  auto inserted = db::run_db([&](db::Connection& conn) -> Status {
    auto done = conn.execute(
        "INSERT INTO instances (id, name, game_type, version, loader, loader_version, instance_type, "
        "java_version, java_path, memory_min, memory_max, java_args, game_args, dir, port, rcon_enabled, "
        "rcon_port, rcon_password, username, status, pid, auto_restart, total_playtime, notes, "
        "installation_step, installation_error, backup_enabled, isolated_settings, created_at, updated_at, "
        "share_mode) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, NULL, ?9, ?10, ?11, ?12, ?13, ?14, 0, NULL, "
        "NULL, "
        "?15, 'installing', NULL, 0, 0, ?16, NULL, NULL, NULL, 0, ?17, ?18, 'default')",
        record.id, record.name, db::to_string(game_type), record.version, request.loader,
        record.loader_version, request.instance_type, record.java_version, record.memory_min,
        record.memory_max, record.java_args, record.game_args, record.dir, record.port, record.username,
        record.notes, record.created_at, record.updated_at);
    if (!done) return std::unexpected(std::move(done.error()));
    return {};
  });
  if (!inserted) return std::unexpected(std::move(inserted.error()));

  const std::string operation_id = fmt::format("{}{}", kInstallOperationPrefix, id);
  auto token = base::register_cancellation_token(operation_id);
  base::events::emit<InstanceCreatingEvent>(*events, {id, record.name, "creating"});
  base::events::emit<InstanceOperationStartedEvent>(*events, {id, operation_id});
  base::rt::spawn([operation_id, record, events, token, pipeline = std::move(pipeline)]() mutable {
    run_background_installation(std::move(operation_id), std::move(record), *events, std::move(token),
                                std::move(pipeline));
  });
  return record;
}

void run_background_installation(std::string operation_id, Instance instance, base::events::EventSink& events,
                                 base::rt::CancellationToken cancel, InstallPipeline pipeline) {
  CancellationGuard guard{operation_id};
  const std::string& id = instance.id;
  base::log::info(kLog, "Starting background installation task for instance {}", id);
  const Status result = pipeline(instance, cancel, operation_id);
  base::log::info(kLog, "Background installation task completed for instance {} with result: {}", id,
                  result.has_value());
  if (result) {
    base::log::info(kLog, "Installation successful for instance {}, setting status to 'stopped'", id);
    change_instance_status_quietly(id, {.status = "stopped",
                                        .only_from = {"installing", "starting", "running"},
                                        .installation_step = cleared<std::string>(),
                                        .installation_error = cleared<std::string>()});
    base::log::info(kLog, "Status updated to 'stopped' in database for instance {}", id);
    base::events::emit<InstanceCreatedEvent>(events, {id, instance.name});
    base::log::info(kLog, "Emitted instance-created event for instance {}", id);
    return;
  }
  const LauncherError& error = result.error();
  if (error.kind == base::ErrorKind::OperationCancelled) {
    base::log::info(kLog, "Instance installation cancelled: {}", id);
    if (auto folder = base::instance_dir(id)) {
      std::error_code ignored;
      fs::remove_all(*folder, ignored);
    }
    if (auto conn = db::get_pooled_conn()) {
      auto removed =
          db::with_transaction(**conn, [&](db::Connection& c) { return delete_instance_rows_in(c, id); });
      if (!removed) {
        base::log::warn(kLog, "Не удалось полностью очистить БД после отмены установки {}: {}", id,
                        removed.error().display());
      }
    }
    base::events::emit<InstanceRemovedEvent>(events, {id});
    return;
  }
  const std::string text = error.display();
  base::log::error(kLog, "Failed to install instance {}: {}", id, text);
  change_instance_status_quietly(
      id, {.status = "error", .only_from = {"installing", "starting"}, .installation_error = set_to(text)});
  base::events::emit<InstanceCreationFailedEvent>(events, {text, id});
}

Status delete_instance_rows_in(db::Connection& conn, const std::string& id) {
  for (std::string_view sql :
       {"DELETE FROM mod_dependencies WHERE mod_id IN (SELECT id FROM mods WHERE instance_id = ?1)",
        "DELETE FROM mods WHERE instance_id = ?1", "DELETE FROM instances WHERE id = ?1"}) {
    if (auto done = conn.execute(sql, id); !done) return std::unexpected(std::move(done.error()));
  }
  return {};
}

}  // namespace corvane::instances
