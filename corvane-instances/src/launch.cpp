// SPDX-License-Identifier: MIT
// The launch sequence, the watcher of a running game and the stop of one.
#include "corvane/instances/launch.hpp"

#include <fmt/format.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <sstream>
#include <thread>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/ids.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/timer.hpp"
#include "corvane/base/time.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/game/java_download.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/instances/argfile.hpp"
#include "corvane/instances/events.hpp"
#include "corvane/instances/generation.hpp"
#include "corvane/instances/hooks.hpp"
#include "corvane/instances/installation.hpp"
#include "corvane/instances/launch_tracker.hpp"
#include "corvane/instances/playtime.hpp"
#include "corvane/instances/process.hpp"
#include "corvane/instances/shared_packs.hpp"
#include "corvane/instances/status.hpp"
#include "corvane/instances/store.hpp"
#include "corvane/instances/utilities.hpp"
#include "corvane/settings/store.hpp"
#include "lifecycle_internal.hpp"

namespace corvane::instances {
namespace {

namespace fs = std::filesystem;
namespace log = base::log;
using base::LauncherError;
using base::Result;
using base::Status;

constexpr std::string_view kTarget = kExecutionLogTarget;
constexpr std::size_t kRecentOutputLines = 501;

std::string now_text() { return base::rfc3339_utc(std::chrono::system_clock::now()); }

// What the watcher of a client's process tells the page; only the fields of
// its kind are set.
void emit_live(base::events::EventSink& events, LiveCrashEvent event) {
  base::events::emit<LiveCrashEventEvent>(events, event);
}

// What the launch and the watcher thread of one process share until the
// launch has decided whether the process counts as started.
struct LaunchShared {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<platform::ExitStatus> exit;  // set once the process has ended
  std::chrono::steady_clock::time_point ended_at;
  bool wait_failed = false;
  enum class Decision { Pending, HandedOver, Abandoned } decision = Decision::Pending;
  std::atomic<bool> started{false};
  std::deque<std::string> recent;  // the latest output lines, oldest first
};

// What the watcher needs for the work after the game's end.
struct MonitorContext {
  std::string id;
  fs::path dir;
  std::optional<PostExitHook> post_exit;
  LaunchRoles roles;
  ChildRegistry* children = nullptr;
  std::unique_ptr<GameSessionGuard> guard;
  std::uint64_t generation = 0;
  bool is_client = true;
  LaunchOptions options;
  std::optional<std::string> snapshot_id;
  std::optional<std::int64_t> play_session;
  // When the game was started; logs written since then belong to this run.
  std::chrono::system_clock::time_point started_at = std::chrono::system_clock::now();
};

// Appends to a log file of the instance; a file that can't be opened loses
// its lines but never the game's output to the other readers.
class LogFile {
 public:
  explicit LogFile(const fs::path& path) : out_(path, std::ios::binary | std::ios::trunc) {}
  void write(std::string_view line) {
    if (!out_) return;
    out_ << line << '\n';
    out_.flush();
  }

 private:
  std::ofstream out_;
};

std::string exit_text(const LaunchShared& shared) {
  if (shared.wait_failed || !shared.exit) return "wait failed";
  if (shared.exit->code) return fmt::format("exit status: {}", *shared.exit->code);
  return fmt::format("signal: {}", shared.exit->signal.value_or(0));
}

// "stopped" or "crashed", written only over the statuses of a live launch, so
// a late watcher never overwrites what a newer action wrote.
void write_final_status(const std::string& id, std::string_view status) {
  auto conn = db::get_pooled_conn();
  if (!conn) {
    log::warn(kTarget, "Failed to update status for {}: {}", id, conn.error().display());
    return;
  }
  auto updated = change_instance_status(**conn, id,
                                        {.status = status,
                                         .only_from = {"running", "restarting", "starting", "stopping"},
                                         .pid = cleared<std::uint32_t>()});
  if (!updated) log::warn(kTarget, "Failed to update status for {}: {}", id, updated.error().display());
}

enum class RestartDecision { None, Restart, GaveUp };

// A crashed server restarts when its instance asks for it and the rate limit
// allows it.
RestartDecision decide_restart(const std::string& id) {
  auto conn = db::get_pooled_conn();
  if (!conn) return RestartDecision::None;
  auto wanted = (*conn)->query_value<std::int64_t>("SELECT auto_restart FROM instances WHERE id = ?1", id);
  if (!wanted || !*wanted || **wanted != 1) return RestartDecision::None;
  return allow_auto_restart(id, std::chrono::steady_clock::now()) ? RestartDecision::Restart
                                                                  : RestartDecision::GaveUp;
}

// Starts a crashed server again after the delay, unless a stop or a newer
// launch came in meanwhile.
void restart_server(const MonitorContext& context) {
  base::events::EventSink& events = *context.roles.events;
  const std::int64_t delay =
      std::chrono::duration_cast<std::chrono::seconds>(context.options.restart_delay).count();
  log::info(kTarget, "Auto-restart enabled for server {}, restarting in {} seconds...", context.id, delay);
  base::events::emit<ServerAutoRestartEvent>(events, {delay, false, context.id});
  std::this_thread::sleep_for(context.options.restart_delay);
  {
    auto conn = db::get_pooled_conn();
    if (!conn) return;
    auto status = (*conn)->query_value<std::string>("SELECT status FROM instances WHERE id = ?1", context.id);
    if (!status || !*status || **status != "restarting") return;
  }
  if (!launch_generations().is_current_launch(context.id, context.generation)) return;
  auto restarted = launch_instance(context.id, context.roles, *context.children, context.options);
  if (restarted) {
    log::info(kTarget, "Server {} restarted after a crash", context.id);
    return;
  }
  log::error(kTarget, "Auto-restart of server {} failed: {}", context.id, restarted.error().display());
  if (auto conn = db::get_pooled_conn()) {
    (void)change_instance_status(
        **conn, context.id,
        {.status = "crashed", .only_from = {"restarting"}, .pid = cleared<std::uint32_t>()});
  }
  emit_status(events, context.id, "crashed");
}

void monitor_game_exit(MonitorContext context, LaunchShared& shared) {
  const LaunchRoles& roles = context.roles;
  base::events::EventSink& events = *roles.events;
  context.children->take(context.id, context.generation);
  log::info(kTarget, "Process exited for {}: {}", context.id, exit_text(shared));
  // A client that ended well may have been a wrapper: the game then lives on
  // in a Java process of its own, and ends only when that one does.
  auto ended_at = shared.ended_at;
  bool followed = false;
  if (context.is_client && !shared.wait_failed && shared.exit && shared.exit->success() &&
      follow_child_jvm(context.id, context.dir, context.options.follow_child_delay,
                       context.options.follow_child_poll)) {
    ended_at = std::chrono::steady_clock::now();
    followed = true;
  }
  const bool user_stop = launch_generations().take_stop_request(context.id, context.generation);
  const bool current = launch_generations().is_current_launch(context.id, context.generation);
  const bool crashed =
      !followed && !user_stop && (shared.wait_failed || !shared.exit || !shared.exit->success());
  if (context.snapshot_id) {
    if (auto marked = mark_launch_result(context.dir, *context.snapshot_id, !crashed); !marked) {
      log::warn(kTarget, "Failed to mark the launch result: {}", marked.error().display());
    }
  }
  if (context.play_session) {
    // The session ends as the game did: stopped by the user, else crashed, else exited.
    const PlayOutcome outcome =
        user_stop ? PlayOutcome::Stopped : (crashed ? PlayOutcome::Crashed : PlayOutcome::Exited);
    end_playtime_session(events, *context.play_session, outcome, ended_at);
  }
  if (current) {
    roles.session->clear_now_playing(context.id);
    detach_packs_after_game(context.dir);
  }
  RestartDecision restart = RestartDecision::None;
  if (crashed && context.is_client) {
    log::warn(kTarget, "Instance {} crashed, analyzing...", context.id);
    std::string output;
    {
      std::lock_guard lock(shared.mutex);
      for (const auto& line : shared.recent) output += line + "\n";
    }
    nlohmann::json problems =
        roles.crashes->crash_problems(context.id, context.dir, context.started_at, output);
    const std::size_t found = problems.size();
    emit_live(events, {.instance_id = context.id,
                       .output = output,
                       .problems = std::move(problems),
                       .timestamp = now_text(),
                       .type = "crash"});
    log::info(kTarget, "Crash analysis complete for {}: {} problems found", context.id, found);
  } else if (crashed) {
    log::warn(kTarget, "Server {} crashed with non-zero exit code", context.id);
    if (current) restart = decide_restart(context.id);
  }
  const std::string_view status =
      restart == RestartDecision::Restart ? "restarting" : (crashed ? "crashed" : "stopped");
  if (current) write_final_status(context.id, status);
  sync_game_settings_back(*roles.game_options, context.id, context.dir);
  if (!context.is_client && current) roles.console->mark_server_stopped_blocking(context.id);
  if (current) emit_status(events, context.id, status);
  if (context.post_exit) {
    if (auto ran =
            run_launch_hook(HookKind::PostExit, context.post_exit->command, context.post_exit->context);
        !ran) {
      log::warn(kTarget, "Post-exit хук завершился с ошибкой: {}", ran.error().display());
    }
  }
  if (restart == RestartDecision::GaveUp) {
    log::warn(kTarget, "Server {} keeps crashing, auto-restart stopped after {} attempts", context.id, 3);
    base::events::emit<ServerAutoRestartEvent>(events, {0, true, context.id});
  }
  if (restart == RestartDecision::Restart) restart_server(context);
  if (current && context.is_client) {
    emit_live(events, {.instance_id = context.id, .type = "stopped"});
    roles.session->on_game_stopped();
  }
  log::info(kTarget, "Instance {} {} with status: {}", context.id, crashed ? "crashed" : "stopped",
            exit_text(shared));
}

// The body of a launch's watcher thread: drains both output streams into the
// log files (and a server's console), keeps the latest lines, reports error
// lines of a running client, and after the end hands over to the exit work
// when the launch has handed the process over.
void watch_process(std::shared_ptr<platform::Child> child, std::shared_ptr<LaunchShared> shared,
                   std::shared_ptr<MonitorContext> context, fs::path logs_dir, bool is_server) {
  LogFile out(logs_dir / "latest-stdout.log");
  LogFile err(logs_dir / "latest-stderr.log");
  const LaunchRoles& roles = context->roles;
  std::uint32_t line_number = 0;
  platform::OutputHandling handling;
  handling.capture_limit = 0;
  handling.on_stdout_line = [&](std::string_view line) {
    ++line_number;
    out.write(line);
    if (is_server) roles.console->handle_server_output(context->id, std::string(line));
    {
      std::lock_guard lock(shared->mutex);
      shared->recent.emplace_back(line);
      if (shared->recent.size() > kRecentOutputLines) shared->recent.pop_front();
    }
    if (!is_server && shared->started.load() && contains_crash_marker(line)) {
      emit_live(*roles.events, {.instance_id = context->id,
                                .line_number = line_number,
                                .message = std::string(line),
                                .timestamp = now_text(),
                                .type = "warning"});
    }
  };
  handling.on_stderr_line = [&](std::string_view line) {
    err.write(line);
    if (is_server) roles.console->handle_server_output(context->id, std::string(line));
  };
  log::info(kTarget, "Monitoring thread started for instance {}", context->id);
  auto result = child->wait_with_output(std::nullopt, handling);
  std::unique_lock lock(shared->mutex);
  shared->ended_at = std::chrono::steady_clock::now();
  if (result && result->status) {
    shared->exit = *result->status;
  } else {
    shared->wait_failed = true;
  }
  shared->changed.notify_all();
  shared->changed.wait(lock, [&] { return shared->decision != LaunchShared::Decision::Pending; });
  if (shared->decision == LaunchShared::Decision::Abandoned) return;
  lock.unlock();
  monitor_game_exit(std::move(*context), *shared);
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string out = text.str();
  return base::is_valid_utf8(out) ? out : std::string();
}

LauncherError immediate_exit_error(const LaunchShared& shared, const fs::path& logs_dir) {
  log::error(kTarget, "Process exited immediately with status: {}", exit_text(shared));
  const std::string err = read_text(logs_dir / "latest-stderr.log");
  const std::string out = read_text(logs_dir / "latest-stdout.log");
  if (!err.empty()) log::error(kTarget, "STDERR output:\n{}", err);
  if (!out.empty()) log::error(kTarget, "STDOUT output:\n{}", out);
  const std::string& source = base::trim_unicode(err).empty() ? out : err;
  std::vector<std::string> excerpt;
  std::istringstream lines(source);
  for (std::string line; excerpt.size() < 6 && std::getline(lines, line);) {
    if (!base::trim_unicode(line).empty()) excerpt.push_back(line);
  }
  const std::string code = shared.exit && shared.exit->code ? std::to_string(*shared.exit->code)
                                                            : "неизвестен (процесс завершён сигналом)";
  const std::string logs = base::path_to_string_lossy(logs_dir);
  if (excerpt.empty()) {
    return LauncherError::invalid_config(
        fmt::format("Minecraft завершился сразу после запуска (код выхода: {}). Процесс не вывел ни строки в "
                    "stdout/stderr — "
                    "возможно, java-исполняемый файл повреждён или заблокирован антивирусом. Полные логи: {}",
                    code, logs));
  }
  return LauncherError::invalid_config(
      fmt::format("Minecraft завершился сразу после запуска (код выхода: {}):\n{}\n\nПолные логи: {}", code,
                  fmt::join(excerpt, "\n"), logs));
}

Status check_stored_status(const Instance& instance) {
  switch (instance.status) {
    case InstanceStatus::Starting:
      log::warn(kTarget, "Cannot start instance {} - already starting", instance.name);
      return std::unexpected(LauncherError::invalid_config("Экземпляр уже запускается."));
    case InstanceStatus::Running:
      log::warn(kTarget, "Cannot start instance {} - already running", instance.name);
      return std::unexpected(LauncherError::instance_already_running());
    case InstanceStatus::Stopping:
      log::warn(kTarget, "Cannot start instance {} - currently stopping", instance.name);
      return std::unexpected(
          LauncherError::invalid_config("Экземпляр останавливается. Подождите завершения."));
    case InstanceStatus::Installing:
      log::warn(kTarget, "Cannot start instance {} - installation in progress", instance.name);
      return std::unexpected(LauncherError::invalid_config(
          "Невозможно запустить экземпляр: идёт установка. Дождитесь завершения установки."));
    default: return {};
  }
}

void log_full_command(const platform::ProcessSpec& command) {
  log::info(kTarget, "=== Full Launch Command ===");
  log::info(kTarget, "Program: {:?}", base::path_to_string_lossy(command.program));
  std::string list = "[]";
  if (!command.args.empty()) {
    list = "[\n";
    for (const auto& arg : mask_launch_args(command.args)) list += fmt::format("    {:?},\n", arg);
    list += "]";
  }
  log::info(kTarget, "Arguments ({}): {}", command.args.size(), list);
  log::info(kTarget, "=== End Full Launch Command ===");
  log::info(kTarget, "Spawning process...");
}

// The hooks' environment and wrapper, and the piped streams.
Status apply_launch_hooks(platform::ProcessSpec& command, const LaunchHooksConfig& hooks, bool is_server) {
  if (hooks.env) {
    for (const auto& [name, value] : *hooks.env) command.env[name] = value;
  }
  if (hooks.wrapper) {
    auto words = base::split_unicode_whitespace(*hooks.wrapper);
    if (words.empty()) {
      return std::unexpected(LauncherError::invalid_config("Команда-обёртка пуста — нечего запускать"));
    }
    std::vector<std::string> args(words.begin() + 1, words.end());
    args.push_back(base::path_to_string_lossy(command.program));
    args.insert(args.end(), command.args.begin(), command.args.end());
    command.program = std::string(words.front());
    command.args = std::move(args);
    log::info(kHooksLogTarget, "Команда обёрнута: {}", base::path_to_string_lossy(command.program));
  }
  command.stdout_mode = platform::Stdio::Pipe;
  command.stderr_mode = platform::Stdio::Pipe;
  command.stdin_mode = is_server ? platform::Stdio::Pipe : platform::Stdio::Null;
  return {};
}

Result<std::shared_ptr<platform::Child>> spawn_instance_process(const Instance& instance,
                                                                const fs::path& java,
                                                                const LaunchHooksConfig& hooks,
                                                                const LaunchRoles& roles) {
  auto command = build_launch_command(instance, java, *roles.defaults, *roles.accounts);
  if (!command) return std::unexpected(std::move(command.error()));
  remove_stale_argfiles(instance.dir);
  std::optional<LaunchArgfile> argfile;
  const std::size_t length = estimate_command_line_length(*command);
  if (length > kSafeCommandLineLimit) {
    auto written = LaunchArgfile::write(*command, instance.dir);
    if (!written) return std::unexpected(std::move(written.error()));
    argfile.emplace(std::move(*written));
  } else {
    log::info(kTarget, "Estimated command line length ~{} within safe Windows limit, launching directly",
              length);
  }
  if (auto applied = apply_launch_hooks(*command, hooks, instance.is_server()); !applied) {
    return std::unexpected(std::move(applied.error()));
  }
  log_full_command(*command);
  auto child = platform::Child::spawn(*command);
  if (argfile) argfile->release(child.has_value());
  if (!child) {
    log::error(kTarget, "Failed to spawn process: {}", child.error().message);
    return std::unexpected(LauncherError::io_error(child.error().kind, child.error().message));
  }
  log::info(kTarget, "Process spawned successfully");
  return std::make_shared<platform::Child>(std::move(*child));
}

// The launch between its claim and the hand-over; the caller gives the claim
// back when this fails.
Status run_launch(const std::string& id, const LaunchRoles& roles, ChildRegistry& children,
                  const LaunchOptions& options) {
  auto instance = read_instance_by_id(id);
  if (!instance) return std::unexpected(std::move(instance.error()));
  if (auto allowed = check_stored_status(*instance); !allowed) return allowed;
  // From here the stored version and loader version name folders and files,
  // and hooks may run: a row written before the checks at entry, or by hand,
  // stops here.
  if (auto named = check_version_pair(instance->version, instance->loader_version); !named) return named;
  log::info(kTarget, "Starting instance: {} ({})", instance->name, instance->id);
  log::info(kTarget, "Instance loader: {}, version: {}", loader_display_name(instance->loader),
            instance->version);
  log::info(kTarget, "Instance dir: {}", instance->dir);
  if (!instance->isolated_settings) {
    if (auto synced = roles.game_options->apply_game_settings(instance->dir); !synced) {
      log::warn(kTarget, "Failed to sync shared game settings to instance: {}", synced.error().display());
    }
  }
  log::info(kTarget, "Ensuring Java availability...");
  fs::path java;
  if (instance->java_path) {
    auto own = base::java_program_path(*instance->java_path);
    if (!own) return std::unexpected(std::move(own.error()));
    log::info(kTarget, "Using custom Java path: {}", *instance->java_path);
    java = std::move(*own);
  } else {
    auto downloads = roles.downloads->download_manager();
    if (!downloads) return std::unexpected(std::move(downloads.error()));
    log::info(kTarget, "Auto-detecting Java for version: {}", instance->version);
    const game::AdoptiumSource source{settings::endpoint_address(base::endpoints::kAdoptiumApi), {}};
    auto found = game::ensure_java_for_version(instance->version, *downloads, base::rt::CancellationToken(),
                                               instance->id, source);
    if (!found) return std::unexpected(std::move(found.error()));
    java = std::move(*found);
  }
  log::info(kTarget, "Java path resolved: {}", base::path_to_string_lossy(java));
  const LaunchHooksConfig hooks = load_effective_hooks(*instance, *roles.defaults);
  const HookContext hook_context = build_hook_context(*instance, java, hooks);
  if (auto ran = run_pre_launch_hook(hooks, hook_context); !ran) return ran;
  std::optional<std::string> snapshot_id;
  if (auto snapshot = capture_launch_snapshot(*instance)) {
    log::info(kLaunchTrackerLogTarget, "Launch snapshot saved for instance {}", id);
    snapshot_id = std::move(*snapshot);
  } else {
    log::warn(kLaunchTrackerLogTarget, "Failed to save launch snapshot: {}", snapshot.error().display());
  }
  const std::uint64_t generation = launch_generations().register_launch(id);
  roles.session->clear_now_playing(id);
  auto dir = base::instance_dir(id);
  if (!dir) return std::unexpected(std::move(dir.error()));
  auto logs_dir = base::instance_logs_dir(id);
  if (!logs_dir) return std::unexpected(std::move(logs_dir.error()));
  std::error_code ec;
  fs::create_directories(*logs_dir, ec);
  const bool is_client = !instance->is_server();
  if (is_client) {
    auto attached = attach_shared_packs_async(*dir);
    if (!attached) {
      log::warn(kTarget, "Не удалось подключить общие пакеты: {}", attached.error().display());
    } else if (*attached > 0) {
      log::info(kTarget, "Общих пакетов подключено к сборке: {}", *attached);
    }
  }
  // A client start that fails from here on takes the packs out again; what
  // the detach answers changes nothing about the failure reported.
  auto detach_after_failed_start = [&] {
    if (is_client)
      (void)base::rt::run_blocking([d = *dir]() mutable { return detach_shared_packs_job(std::move(d)); });
  };
  log::info(kTarget, "Spawning instance process...");
  auto child = spawn_instance_process(*instance, java, hooks, roles);
  if (!child) {
    detach_after_failed_start();
    return std::unexpected(std::move(child.error()));
  }
  const pid_t pid = (*child)->id();
  log::info(kTarget, "Process started with PID: {}", pid);
  auto shared = std::make_shared<LaunchShared>();
  auto context = std::make_shared<MonitorContext>();
  context->id = id;
  context->dir = *dir;
  context->roles = roles;
  context->children = &children;
  context->generation = generation;
  context->is_client = is_client;
  context->options = options;
  context->snapshot_id = snapshot_id;
  std::thread(watch_process, *child, shared, context, *logs_dir, instance->is_server()).detach();

  auto abandon = [&] {
    std::lock_guard lock(shared->mutex);
    shared->decision = LaunchShared::Decision::Abandoned;
    shared->changed.notify_all();
  };
  {
    std::unique_lock lock(shared->mutex);
    shared->changed.wait_for(lock, options.settle,
                             [&] { return shared->exit.has_value() || shared->wait_failed; });
    if (shared->exit) {
      lock.unlock();
      abandon();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      LauncherError failure = immediate_exit_error(*shared, *logs_dir);
      detach_after_failed_start();
      return std::unexpected(std::move(failure));
    }
  }
  log::info(kTarget, "Process is running");
  const auto started_at = std::chrono::system_clock::now();
  auto marked = base::rt::run_blocking([&] {
    return mark_instance_running(id, instance->name, started_at, static_cast<std::uint32_t>(pid),
                                 std::chrono::steady_clock::now(), is_client);
  });
  if (!marked) {
    abandon();
    return std::unexpected(std::move(marked.error()));
  }
  context->play_session = *marked;
  base::events::EventSink& events = *roles.events;
  emit_status(events, id, "running");
  if (context->play_session) emit_playtime_started(events, id, *context->play_session, started_at);
  if (is_client) {
    context->guard = roles.session->game_session_guard();
    emit_live(events, {.instance_id = id, .type = "started"});
    roles.session->on_game_started();
  }
  shared->started = true;
  if (!is_client) {
    // The console owns the server's input from here; the launch keeps no
    // copy of it.
    if (ServerStdin input((*child)->take_stdin()); input) {
      roles.pool->post(
          [console = roles.console, id, input = std::make_shared<ServerStdin>(std::move(input))] {
            console->register_server_stdin(id, std::move(*input));
          });
    }
    roles.console->register_server(id);
    roles.pool->post([console = roles.console, id, pid] {
      run_server_metrics(id, static_cast<std::uint32_t>(pid), *console);
    });
  }
  children.insert(id, RegisteredChild{*child, pid, generation, !is_client});
  if (is_client) roles.session->set_now_playing(*instance);
  context->post_exit = prepare_post_exit_hook(hooks.post_exit, hook_context);
  std::lock_guard lock(shared->mutex);
  shared->decision = LaunchShared::Decision::HandedOver;
  shared->changed.notify_all();
  return {};
}

// A stop request for the current launch and the status "stopping". The row
// changes only while the game is live: a watcher that has already written the
// final status keeps it.
void announce_stopping(const std::string& id, base::events::EventSink& events) {
  launch_generations().mark_stop_requested(id);
  if (auto conn = db::get_pooled_conn()) {
    auto updated = change_instance_status(
        **conn, id, {.status = "stopping", .only_from = {"running", "starting", "restarting"}});
    if (updated && *updated) emit_status(events, id, "stopping");
  }
}

}  // namespace

bool contains_crash_marker(std::string_view line) {
  for (std::string_view marker : {"/FATAL]", "/ERROR]", "Exception in thread", "Caused by:", "Game crashed!",
                                  "A fatal error has been detected"}) {
    if (line.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

void run_server_metrics(std::string instance_id, std::uint32_t pid, ServerConsole& console,
                        std::chrono::milliseconds interval) {
  console.start_server_metrics(instance_id, pid);
  while (true) {
    std::this_thread::sleep_for(interval);
    if (!is_process_alive(pid)) break;
    console.collect_server_metrics(instance_id);
  }
  console.stop_server_metrics(instance_id);
}

Status launch_instance(std::string id, const LaunchRoles& roles, ChildRegistry& children,
                       const LaunchOptions& options) {
  if (!children.reserve(id)) return std::unexpected(LauncherError::instance_already_running());
  auto launched = run_launch(id, roles, children, options);
  children.release_reservation(id);
  return launched;
}

std::expected<void, std::string> graceful_stop_server(const std::string& id, base::events::EventSink& events,
                                                      ServerConsole& console) {
  log::info(kTarget, "Attempting graceful stop for server {}", id);
  const CommandOutcome sent = console.send_server_command(id, "stop");
  if (!sent.success) {
    return std::unexpected(sent.error.value_or("Failed to send stop command"));
  }
  log::info(kTarget, "Stop command sent to server {} via {}", id, sent.channel);
  announce_stopping(id, events);
  return {};
}

}  // namespace corvane::instances
