// SPDX-License-Identifier: MIT
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/game/java_requirement.hpp"
#include "corvane/instances/events.hpp"
#include "corvane/instances/lifecycle.hpp"
#include "corvane/instances/status.hpp"
#include "corvane/instances/store.hpp"
#include "lifecycle_internal.hpp"

namespace corvane::instances {

namespace fs = std::filesystem;
using base::LauncherError;
using base::Result;
using base::Status;

namespace {

// Copies a file or a whole folder (following the kind of the source),
// replacing files of the same name.
std::error_code copy_entry(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  if (fs::is_directory(source, ec)) {
    fs::create_directories(target, ec);
    if (!ec) fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  } else {
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  }
  return ec;
}

bool present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::string failure_text(std::string_view name, const std::error_code& ec, const fs::path& path) {
  return fmt::format("{}: {}", name, LauncherError::from_error_code(ec, path.string()).display());
}

// Copies the present keep-entries into the reset copy.
Status backup_user_files(const fs::path& instance_dir, const fs::path& backup_dir) {
  std::vector<std::string> failures;
  for (std::string_view name : RESET_KEEP_ENTRIES) {
    const fs::path source = instance_dir / name;
    if (!present(source)) continue;
    if (auto ec = copy_entry(source, backup_dir / name)) {
      failures.push_back(failure_text(name, ec, source));
    } else {
      base::log::info(kLog, "Backed up: {}", name);
    }
  }
  if (failures.empty()) return {};
  return std::unexpected(LauncherError::invalid_config(fmt::format(
      "Не удалось сохранить пользовательские файлы перед сбросом, сброс отменён (данные не тронуты): {}",
      fmt::join(failures, "; "))));
}

// Puts back from an unfinished reset's copy what the instance folder lacks.
Status recover_interrupted_reset_copy(const fs::path& instance_dir, const fs::path& backup_dir) {
  for (std::string_view name : RESET_KEEP_ENTRIES) {
    const fs::path source = backup_dir / name;
    const fs::path target = instance_dir / name;
    if (!present(source) || present(target)) continue;
    if (auto ec = copy_entry(source, target)) {
      return std::unexpected(LauncherError::invalid_config(fmt::format(
          "Не удалось вернуть {} из копии прерванного сброса ({}): {}. Сброс отменён, копия сохранена.", name,
          backup_dir.string(), LauncherError::from_error_code(ec, source.string()).display())));
    }
  }
  return {};
}

std::vector<std::string> restore_user_files(const fs::path& backup_dir, const fs::path& instance_dir) {
  std::vector<std::string> failures;
  for (std::string_view name : RESET_KEEP_ENTRIES) {
    const fs::path source = backup_dir / name;
    if (!present(source)) continue;
    if (auto ec = copy_entry(source, instance_dir / name)) {
      failures.push_back(failure_text(name, ec, source));
    } else {
      base::log::info(kLog, "Restored: {}", name);
    }
  }
  return failures;
}

void finish_user_files_restore(const fs::path& backup_dir, const fs::path& instance_dir) {
  const auto failures = restore_user_files(backup_dir, instance_dir);
  if (!failures.empty()) {
    base::log::error(
        kLog,
        "Не удалось восстановить пользовательские файлы ({}). Копия СОХРАНЕНА в {} — не удаляйте её "
        "вручную, содержимое можно перенести обратно.",
        fmt::join(failures, "; "), backup_dir.string());
    return;
  }
  std::error_code ignored;
  fs::remove_all(backup_dir, ignored);
}

Status prepare_reset_folder(const fs::path& instance_dir, const std::string& id, const fs::path& backup_dir) {
  std::error_code ec;
  if (!present(instance_dir)) return std::unexpected(LauncherError::instance_not_found(id));
  if (present(backup_dir)) {
    base::log::warn(kLog,
                    "Найдена копия от прерванного сброса ({}) — восстанавливаю перед повторной попыткой",
                    backup_dir.string());
    if (auto recovered = recover_interrupted_reset_copy(instance_dir, backup_dir); !recovered)
      return recovered;
    fs::remove_all(backup_dir, ec);
  }
  fs::create_directories(backup_dir, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, backup_dir.string()));
  if (auto saved = backup_user_files(instance_dir, backup_dir); !saved) {
    fs::remove_all(backup_dir, ec);
    return saved;
  }
  fs::directory_iterator it(instance_dir, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, instance_dir.string()));
  std::vector<fs::path> doomed;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name != ".backups" && name != kResetCopyName) doomed.push_back(it->path());
  }
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, instance_dir.string()));
  for (const auto& path : doomed) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  return {};
}

void reinstall_after_reset(const std::string& operation_id, const Instance& instance,
                           base::events::EventSink& events, const base::rt::CancellationToken& cancel,
                           const InstallPipeline& pipeline) {
  CancellationGuard guard{operation_id};
  const std::string& id = instance.id;
  base::log::info(kLog, "Starting reinstallation for reset instance {}", id);
  const Status result = pipeline(instance, cancel, operation_id);
  if (!result) {
    const std::string text = result.error().display();
    base::log::error(kLog, "Reset installation failed for {}: {}", id, text);
    change_instance_status_quietly(id, {.status = "error", .installation_error = set_to(text)});
    base::events::emit<InstanceCreationFailedEvent>(events, {text, id});
    return;
  }
  base::log::info(kLog, "Reset installation successful for {}", id);
  change_instance_status_quietly(id, {.status = "stopped",
                                      .installation_step = cleared<std::string>(),
                                      .installation_error = cleared<std::string>()});
  base::events::emit<InstanceCreatedEvent>(events, {id, instance.name});
}

}  // namespace

Result<Instance> reset_instance_version(std::shared_ptr<base::events::EventSink> events,
                                        std::string_view id_view, std::string_view new_version,
                                        std::string_view new_loader,
                                        std::optional<std::string> new_loader_version,
                                        InstallPipeline pipeline) {
  const std::string id(id_view);
  // Checked first: an unknown loader or a version that can't name a folder
  // must not cost the instance its game files.
  if (!db::parse_loader_type(new_loader)) {
    return std::unexpected(
        LauncherError::invalid_config(fmt::format("Invalid loader: {}", base::capped_echo(new_loader))));
  }
  if (auto checked = check_version_pair(new_version, new_loader_version); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  base::log::info(kLog, "Resetting instance {} to version {} with loader {}", base::capped_echo(id),
                  new_version, new_loader);
  auto instance = read_instance_by_id(id);
  if (!instance) return std::unexpected(std::move(instance.error()));
  if (auto idle = db::ensure_not_running(instance->status, "сбросом версии"); !idle) {
    return std::unexpected(std::move(idle.error()));
  }
  // Claimed before the folder is touched, so two resets (or a reset and an
  // installation or repair) never work on one folder at once.
  const std::string operation_id = fmt::format("{}{}", kResetOperationPrefix, id);
  auto token = claim_instance_operation(kResetOperationPrefix, id);
  if (!token) {
    return std::unexpected(LauncherError::rejected(
        "INSTALL_RUNNING",
        "Для этого экземпляра уже идёт установка, сброс или починка — дождитесь её окончания",
        "An installation, reset or repair of this instance is already running"));
  }
  CancellationGuard release{operation_id};

  auto owned = owned_instance_folder(instance->dir);
  if (!owned) return std::unexpected(std::move(owned.error()));
  const fs::path folder = *owned;
  const fs::path backup = folder / kResetCopyName;
  if (auto prepared = base::rt::run_blocking([&] { return prepare_reset_folder(folder, id, backup); });
      !prepared) {
    return std::unexpected(std::move(prepared.error()));
  }
  const bool is_server = instance->is_server();
  if (auto made = base::rt::run_blocking([&] { return base::create_instance_dirs(id, is_server); }); !made) {
    return std::unexpected(std::move(made.error()));
  }
  const std::uint32_t java_major = game::required_java_major_async(new_version);
  auto updated = db::run_db([&](db::Connection& conn) -> Status {
    return db::with_transaction(conn, [&](db::Connection& tx) -> Status {
      auto done = tx.execute(
          "UPDATE instances SET version = ?2, loader = ?3, loader_version = ?4, java_version = ?5 WHERE id = "
          "?1",
          id, new_version, new_loader, new_loader_version, std::to_string(java_major));
      if (!done) return std::unexpected(std::move(done.error()));
      auto marked = change_instance_status(tx, id,
                                           {.status = "installing",
                                            .installation_step = cleared<std::string>(),
                                            .installation_error = cleared<std::string>()});
      if (!marked) return std::unexpected(std::move(marked.error()));
      return {};
    });
  });
  if (!updated) return std::unexpected(std::move(updated.error()));
  auto reread = read_instance_by_id(id);
  if (!reread) return reread;
  if (auto restored = base::rt::run_blocking([&] { finish_user_files_restore(backup, folder); }); !restored) {
    return std::unexpected(std::move(restored.error()));
  }
  base::events::emit<InstanceOperationStartedEvent>(*events, {id, operation_id});
  release.armed = false;
  base::rt::spawn([operation_id, instance = *reread, events, token = *token, pipeline = std::move(pipeline)] {
    reinstall_after_reset(operation_id, instance, *events, token, pipeline);
  });
  return reread;
}

}  // namespace corvane::instances
