// SPDX-License-Identifier: MIT
#include "corvane/instances/process.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/instances/events.hpp"
#include "corvane/instances/generation.hpp"
#include "corvane/instances/launch.hpp"
#include "corvane/instances/shared_packs.hpp"
#include "corvane/instances/status.hpp"
#include "corvane/instances/utilities.hpp"

namespace corvane::instances {
namespace {

namespace fs = std::filesystem;
namespace log = base::log;
using base::LauncherError;
using base::Result;
using base::Status;

constexpr std::string_view kTarget = kExecutionLogTarget;
constexpr std::size_t kMaxRestarts = 3;
constexpr std::chrono::seconds kRestartWindow{600};

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string with_forward_slashes(std::string text) {
  std::ranges::replace(text, '\\', '/');
  return text;
}

// A running process as the process table shows it.
struct ProcessEntry {
  std::uint32_t pid = 0;
  std::string image;         // the executable's file name, lower-cased
  std::string command_line;  // the arguments joined by single spaces
};

// Every process of the system, by ascending pid. The image is the file name of
// the executable; a process of another user hides it, and then its command
// name stands for it.
std::vector<ProcessEntry> process_table() {
  std::vector<ProcessEntry> table;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::uint32_t pid = 0;
    auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (parsed != std::errc{} || end != name.data() + name.size()) continue;
    ProcessEntry entry{pid, {}, {}};
    std::error_code link_ec;
    const fs::path exe = fs::read_symlink(it->path() / "exe", link_ec);
    if (!link_ec) {
      entry.image = exe.filename().string();
    } else {
      std::getline(std::ifstream(it->path() / "comm"), entry.image);
    }
    entry.image = base::to_lower_unicode(entry.image);
    std::string args = read_whole(it->path() / "cmdline");
    while (!args.empty() && args.back() == '\0') args.pop_back();
    std::ranges::replace(args, '\0', ' ');
    entry.command_line = base::to_utf8_lossy(args);
    table.push_back(std::move(entry));
  }
  std::ranges::sort(table, {}, &ProcessEntry::pid);
  return table;
}

// Whether the pid still names a process that runs: an ended process that
// nobody has collected yet (a zombie) no longer counts.
bool process_present(std::uint32_t pid) {
  const std::string stat = read_whole(fs::path("/proc") / std::to_string(pid) / "stat");
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return false;
  const char state = stat[name_end + 2];
  return state != 'Z' && state != 'X';
}

// The stored process id; none when there is no row, no pid or it can't be read.
std::optional<std::uint32_t> stored_pid(db::Connection& conn, const std::string& id) {
  auto pid = conn.query_value<std::int64_t>("SELECT pid FROM instances WHERE id = ?1", id);
  if (!pid || !*pid) return std::nullopt;
  return static_cast<std::uint32_t>(**pid & 0xFFFFFFFF);
}

// The child of this run: the stop request goes to its own launch while the
// registry is locked, so a new launch of the id can't take the request; the
// kill follows. The game's watcher sees the exit.
bool stop_child(ChildRegistry& children, const std::string& id, bool log_stop) {
  auto game = children.take_then(id, [&](const RegisteredChild& taken) {
    if (log_stop) log::info(kTarget, "Stopping instance {} via ChildMap", id);
    launch_generations().mark_stop_requested(id);
    taken.child->kill();
  });
  return game.has_value();
}

enum class StopKind { Plain, Forced };

// Only a forced stop drops the RCON connection, on the pool.
struct Rcon {
  std::shared_ptr<ServerConsole> console;
  base::rt::Pool* pool = nullptr;
};

Status stop_instance(const std::string& id, ChildRegistry& children, base::events::EventSink& events,
                     ServerConsole& console, const Rcon& rcon, StopKind kind) {
  const bool forced = kind == StopKind::Forced;
  if (forced) log::warn(kTarget, "Force killing server {}", id);
  const bool held = stop_child(children, id, !forced);
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  if (!held) {
    const auto pid = stored_pid(**conn, id);
    if (!pid) {
      auto reset = reset_restarting_to_stopped(**conn, id, events);
      if (!reset) return std::unexpected(std::move(reset.error()));
      if (!*reset) return std::unexpected(LauncherError::instance_not_running());
      return {};
    }
    if (forced) {
      log::info(kTarget, "Force killing orphaned process {} for server {}", *pid, id);
    } else {
      log::info(kTarget, "Instance {} not in ChildMap, attempting to kill orphaned process with PID {}", id,
                *pid);
    }
    launch_generations().mark_stop_requested(id);
    const bool killed = kill_orphan_pid(*pid);
    if (killed && !forced) {
      log::info(kTarget, "Successfully killed orphaned Java process {} for instance {}", *pid, id);
    } else if (!killed && forced) {
      log::warn(
          kTarget,
          "PID {} for server {} was not killed (not running or not a Java process). Cleaning up DB state.",
          *pid, id);
    } else if (!killed) {
      log::warn(kTarget, "Did not kill process {} for instance {} (not running, not Java, or already dead)",
                *pid, id);
    }
  }
  StatusChange stopped{.status = "stopped", .pid = cleared<std::uint32_t>()};
  if (!forced) stopped.only_from = {"running", "starting", "restarting", "crashed"};
  auto written = change_instance_status(**conn, id, stopped);
  if (!written) return std::unexpected(std::move(written.error()));
  console.mark_server_stopped_blocking(id);
  if (forced) {
    rcon.pool->post([console = rcon.console, id] { console->disconnect_rcon(id); });
    emit_status(events, id, "stopped");
    if (held) log::info(kTarget, "Server {} force killed successfully", id);
  }
  return {};
}

}  // namespace

Status kill_instance_process(const std::string& id, ChildRegistry& children, base::events::EventSink& events,
                             ServerConsole& console) {
  return stop_instance(id, children, events, console, {}, StopKind::Plain);
}

Status force_kill_server_process(const std::string& id, ChildRegistry& children,
                                 base::events::EventSink& events, std::shared_ptr<ServerConsole> console,
                                 base::rt::Pool& pool) {
  ServerConsole& held = *console;
  return stop_instance(id, children, events, held, {std::move(console), &pool}, StopKind::Forced);
}

void stop_registered_child(ChildRegistry& children, const std::string& id) { stop_child(children, id, true); }

Result<bool> reset_restarting_to_stopped(db::Connection& conn, const std::string& id,
                                         base::events::EventSink& events) {
  auto changed = change_instance_status(conn, id, {.status = "stopped", .only_from = {"restarting"}});
  if (!changed) return std::unexpected(std::move(changed.error()));
  if (*changed) emit_status(events, id, "stopped");
  return *changed;
}

bool kill_orphan_pid(std::uint32_t pid) {
  if (!is_process_alive(pid)) {
    log::info(kTarget, "Orphaned PID {} is no longer running, nothing to kill", pid);
    return false;
  }
  if (!is_java_process(pid)) {
    log::warn(
        kTarget,
        "PID {} is running but is NOT a Java process — likely PID reuse by the OS. Skipping kill to avoid "
        "harming an unrelated process.",
        pid);
    return false;
  }
  log::info(kTarget, "PID {} confirmed as Java process, proceeding with kill", pid);
  // Games are started as leaders of their own process group; the group goes
  // with them so that nothing the game started lingers.
  const auto target = static_cast<pid_t>(pid);
  if (::getpgid(target) == target) return ::kill(-target, SIGKILL) == 0;
  return ::kill(target, SIGKILL) == 0;
}

void sync_game_settings_back(SharedGameOptions& game_options, const std::string& id,
                             const std::filesystem::path& dir) {
  if (auto conn = db::get_pooled_conn()) {
    auto isolated = (*conn)->query_value<std::int64_t>(
        "SELECT COALESCE(isolated_settings, 0) FROM instances WHERE id = ?1", id);
    if (isolated && *isolated && **isolated != 0) return;
  }
  if (auto captured = game_options.capture_game_settings(dir); !captured) {
    log::warn(kTarget, "Failed to sync game settings back to shared: {}", captured.error().display());
  }
}

bool follow_child_jvm(const std::string& id, const fs::path& dir, std::chrono::milliseconds delay,
                      std::chrono::milliseconds poll) {
  std::this_thread::sleep_for(delay);
  const std::string pattern = with_forward_slashes(base::path_to_string_lossy(dir));
  std::optional<ProcessEntry> found;
  for (auto& entry : process_table()) {
    if (entry.image.find("java") != std::string::npos &&
        with_forward_slashes(entry.command_line).find(pattern) != std::string::npos) {
      found = std::move(entry);
      break;
    }
  }
  if (!found) return false;
  log::info(kTarget, "Found child JVM for instance {} with PID {} (name: {})", id, found->pid, found->image);
  if (auto conn = db::get_pooled_conn()) {
    (void)(*conn)->execute("UPDATE instances SET pid = ?1 WHERE id = ?2 AND status = 'running'",
                           static_cast<std::int64_t>(found->pid), id);
  }
  log::info(kTarget, "Monitoring child JVM PID {} for instance {}", found->pid, id);
  do {
    std::this_thread::sleep_for(poll);
  } while (process_present(found->pid));
  log::info(kTarget, "Child JVM PID {} for instance {} has exited", found->pid, id);
  return true;
}

void detach_packs_after_game(const std::filesystem::path& dir) {
  auto removed = detach_shared_packs(dir);
  if (!removed) {
    log::warn(kTarget, "Не удалось убрать общие пакеты: {}", removed.error().display());
  } else if (*removed > 0) {
    log::info(kTarget, "Общих пакетов убрано из сборки: {}", *removed);
  }
}

bool allow_auto_restart(const std::string& id, std::chrono::steady_clock::time_point now) {
  static std::mutex mutex;
  static std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> history;
  std::lock_guard lock(mutex);
  auto& restarts = history[id];
  while (!restarts.empty() &&
         std::chrono::duration_cast<std::chrono::seconds>(now - restarts.front()) >= kRestartWindow) {
    restarts.pop_front();
  }
  if (restarts.size() >= kMaxRestarts) {
    history.erase(id);
    return false;
  }
  restarts.push_back(now);
  return true;
}

}  // namespace corvane::instances
