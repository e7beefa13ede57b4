// SPDX-License-Identifier: MIT
// Start-up to the first command answered: the real program started headless
// with a private home folder, timed until its bridge answers one command.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "corvane/base/endpoints.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/db/sqlite.hpp"
#include "corvane/platform/shell/config.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Started {
  pid_t pid = -1;
  FILE* out = nullptr;
};

// Points every external service at a closed port on 127.0.0.1 before the start,
// as a user could, so the measured start never reaches out of this machine.
bool seed_local_endpoints(const fs::path& home) {
  const fs::path data = home / ".local/share" / corvane::platform::shell::kIdentifier;
  fs::create_directories(data);
  auto conn = corvane::db::Connection::open((data / "launcher.db").string(), corvane::db::kPoolOpenFlags);
  if (!conn) return false;
  if (!conn->execute_batch("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL, "
                           "updated_at TEXT NOT NULL);")) {
    return false;
  }
  for (const auto& endpoint : corvane::base::endpoints::kEndpoints) {
    if (!conn->execute("INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?1, ?2, ?3)",
                       endpoint.key, "http://127.0.0.1:9", "2026-01-01T00:00:00+00:00")) {
      return false;
    }
  }
  return true;
}

Started start(const fs::path& home) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  const std::string home_var = "HOME=" + home.string();
  char* envp[] = {const_cast<char*>(home_var.c_str()), const_cast<char*>("XDG_RUNTIME_DIR="), nullptr};
  char* argv[] = {const_cast<char*>(CORVANE_EXECUTABLE), const_cast<char*>("--headless"), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    return {};
  }
  return {pid, ::fdopen(pipe_fds[0], "r")};
}

void BM_StartupToFirstCommand(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / fmt::format("corvane-bench-{}", ::getpid());
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path home = root / std::to_string(run++);
    const bool seeded = seed_local_endpoints(home);
    state.ResumeTiming();
    if (!seeded) {
      state.SkipWithError("cannot prepare the data folder");
      break;
    }
    Started program = start(home);
    if (!program.out) {
      state.SkipWithError("cannot start the program");
      break;
    }
    char line[512] = {};
    const bool listening = std::fgets(line, sizeof line, program.out) != nullptr;
    // "Corvane listening on http://127.0.0.1:<port>/?token=<token>"
    const std::string text(line);
    const auto port_at = text.find("127.0.0.1:");
    const auto token_at = text.find("token=");
    bool answered = false;
    if (listening && port_at != std::string::npos && token_at != std::string::npos) {
      const int port = std::stoi(text.substr(port_at + 10));
      std::string token = text.substr(token_at + 6);
      while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
      httplib::Client client("127.0.0.1", port);
      auto res = client.Post("/ipc/get_supported_games", {{"Authorization", "Bearer " + token}}, "{}",
                             "application/json");
      answered = res && res->status == 200;
    }
    state.PauseTiming();
    ::kill(program.pid, SIGTERM);
    int status = 0;
    ::waitpid(program.pid, &status, 0);
    std::fclose(program.out);
    fs::remove_all(home);
    state.ResumeTiming();
    if (!answered) {
      state.SkipWithError("the program did not answer");
      break;
    }
  }
  fs::remove_all(root);
}

BENCHMARK(BM_StartupToFirstCommand)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
