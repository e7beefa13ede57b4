// SPDX-License-Identifier: MIT
#include "corvane/instances/utilities.hpp"

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "corvane/base/log.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/instances/status.hpp"
#include "corvane/platform/os.hpp"
#include "lifecycle_internal.hpp"

namespace corvane::instances {

namespace fs = std::filesystem;
using base::Result;

namespace {
constexpr std::string_view kUtilLog = "corvane_instances::utilities";
}  // namespace

bool is_process_alive(std::uint32_t pid) {
  if (pid == 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool is_java_process(std::uint32_t pid) {
  const std::string java = fs::path(platform::game_os().java_executable).filename().string();
  const fs::path proc = fs::path("/proc") / std::to_string(pid);
  std::error_code ec;
  const fs::path exe = fs::read_symlink(proc / "exe", ec);
  if (!ec) return exe.filename() == java;
  // Another user's process hides its executable; its command name still shows.
  std::string comm;
  std::getline(std::ifstream(proc / "comm"), comm);
  return comm == java;
}

Result<std::vector<AdoptedSession>> adopt_running_sessions() {
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  db::Connection& c = **conn;
  const std::string now = now_text();
  struct Row {
    std::string id, name, type;
    std::uint32_t pid;
  };
  auto rows = c.query_all(
      "SELECT id, name, pid, instance_type FROM instances WHERE status IN ('running', 'starting', "
      "'stopping') "
      "AND pid IS NOT NULL",
      [](const db::Row& row) -> Result<Row> {
        Row r;
        if (auto ok = row.read(r.id, r.name, r.pid, r.type); !ok)
          return std::unexpected(std::move(ok.error()));
        return r;
      });
  if (!rows) return std::unexpected(std::move(rows.error()));
  std::vector<AdoptedSession> adopted;
  for (const auto& r : *rows) {
    const bool alive = is_process_alive(r.pid);
    if (alive && is_java_process(r.pid)) {
      base::log::info(kUtilLog, "Adopting running session for instance '{}' (PID {}), keeping status=running",
                      r.name, r.pid);
      if (auto ok = c.execute("UPDATE instances SET updated_at = ?2 WHERE id = ?1", r.id, now); !ok) {
        return std::unexpected(std::move(ok.error()));
      }
      adopted.push_back({r.id, r.name, r.pid, r.type == "client"});
      continue;
    }
    if (alive) {
      base::log::warn(
          kUtilLog,
          "PID {} for instance '{}' is alive but is NOT a Java process — OS reused the PID. Marking "
          "stopped without killing (won't harm an unrelated process).",
          r.pid, r.name);
    } else {
      base::log::info(kUtilLog, "Instance '{}' has dead process (PID {}), marking stopped", r.name, r.pid);
    }
    if (auto ok = change_instance_status(c, r.id,
                                         {.status = "stopped", .pid = cleared<std::uint32_t>(), .at = now});
        !ok) {
      return std::unexpected(std::move(ok.error()));
    }
  }
  auto stuck_ids = c.query_all(
      "SELECT id FROM instances WHERE status IN ('stopping', 'starting', 'restarting') AND pid IS NULL",
      [](const db::Row& row) { return row.get<std::string>(0); });
  if (!stuck_ids) return std::unexpected(std::move(stuck_ids.error()));
  std::size_t stuck = 0;
  for (const auto& id : *stuck_ids) {
    auto reset = change_instance_status(
        c, id, {.status = "stopped", .only_from = {"stopping", "starting", "restarting"}, .at = now});
    if (!reset) return std::unexpected(std::move(reset.error()));
    if (*reset) ++stuck;
  }
  if (stuck > 0)
    base::log::info(kUtilLog, "Reset {} instance(s) stuck in stopping/starting without PID", stuck);

  auto installing = c.query_all(
      "SELECT id, name, installation_step FROM instances WHERE status = 'installing'",
      [](const db::Row& row) -> Result<std::tuple<std::string, std::string, std::optional<std::string>>> {
        std::tuple<std::string, std::string, std::optional<std::string>> t;
        if (auto ok = row.read(std::get<0>(t), std::get<1>(t), std::get<2>(t)); !ok) {
          return std::unexpected(std::move(ok.error()));
        }
        return t;
      });
  if (!installing) return std::unexpected(std::move(installing.error()));
  for (const auto& [id, name, step] : *installing) {
    const std::string message =
        fmt::format("Установка была прервана на этапе '{}'", step.value_or("unknown"));
    base::log::warn(kUtilLog, "Instance {} ('{}') was left in 'installing' state, marking as error", id,
                    name);
    if (auto ok = change_instance_status(c, id, {.status = "error", .installation_error = set_to(message)});
        !ok) {
      return std::unexpected(std::move(ok.error()));
    }
  }
  return adopted;
}

}  // namespace corvane::instances
