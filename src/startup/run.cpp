// SPDX-License-Identifier: MIT
#include "startup/run.hpp"

#include <fmt/format.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "corvane/base/log.hpp"
#include "corvane/base/net/client.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/platform/credential_cleanup.hpp"
#include "corvane/platform/opener.hpp"
#include "corvane/platform/shell/app_context.hpp"
#include "corvane/platform/shell/bridge.hpp"
#include "corvane/platform/shell/config.hpp"
#include "corvane/platform/shell/desktop.hpp"
#include "corvane/platform/shell/link_scheme.hpp"
#include "corvane/platform/single_instance.hpp"
#include "corvane/server/client_mods.hpp"
#include "dispatch/dispatch.hpp"
#include "handle/app_handle.hpp"
#include "startup/exit.hpp"
#include "startup/setup.hpp"
#include "startup/tray.hpp"

namespace corvane::app {
namespace {

namespace shell = platform::shell;
constexpr std::size_t kContextStack = 8 * 1024 * 1024;

[[noreturn]] void die(std::string_view message) {
  fmt::print(stderr, "{}\n", message);
  std::fflush(stderr);
  std::_Exit(101);
}

struct Options {
  bool headless = false;
  std::optional<std::uint16_t> port;
};

std::optional<Options> parse_options(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--headless") {
      options.headless = true;
    } else if (args[i] == "--port" && i + 1 < args.size()) {
      char* end = nullptr;
      const unsigned long port = std::strtoul(args[++i].c_str(), &end, 10);
      if (*end != '\0' || port == 0 || port > 65535) {
        fmt::print(stderr, "corvane: --port takes a number from 1 to 65535\n");
        return std::nullopt;
      }
      options.port = static_cast<std::uint16_t>(port);
    }
  }
  return options;
}

// Events go to the bridge's streams, which the page listens to in the window
// or in a browser; an exit request wakes the main thread, which waits for
// signals in a headless run and runs the window system's loop otherwise.
class BridgeApp final : public AppHandle {
 public:
  BridgeApp(shell::Bridge& bridge, shell::MainWindow* window, std::function<void()> wake)
      : bridge_(bridge), window_(window), wake_(std::move(wake)) {}
  std::expected<void, std::string> emit(std::string_view event, std::string payload_json) override {
    bridge_.emit(event, std::move(payload_json));
    return {};
  }
  shell::MainWindow* main_window() override { return window_; }
  void exit(int code) override {
    exit_code_.store(code);
    wake_();
  }
  int exit_code() const { return exit_code_.load(); }

 private:
  shell::Bridge& bridge_;
  shell::MainWindow* window_;
  std::function<void()> wake_;
  std::atomic<int> exit_code_{0};
};

#if CORVANE_DESKTOP
// The window system's side of a windowed run, or nothing when the run is
// headless or the display does not answer.
std::unique_ptr<shell::Desktop> open_desktop(bool headless, const std::filesystem::path& data_dir,
                                             shell::Desktop*& loop) {
  if (headless || !shell::display_present()) return nullptr;
  auto desktop =
      shell::Desktop::open({data_dir / "webview",
                            [&loop](std::string_view label) {
                              on_window_destroyed(label);
                              // The main window is the last one: closing it asks for the exit.
                              if (label == shell::kMainWindow && !on_exit_requested(false) && loop)
                                loop->quit();
                            },
                            [](std::string_view url) {
                              if (!shell::opener_permits(url)) return;
                              if (auto opened = platform::open_with_default_handler(url); !opened)
                                base::log::warn("corvane_lib", "Failed to open link: {}", opened.error());
                            }});
  if (!desktop) {
    // Logging starts with the set-up, later than this.
    fmt::print(stderr, "corvane: no window: {}\n", desktop.error());
    return nullptr;
  }
  loop = desktop->get();
  return std::move(*desktop);
}

// Links of the program's scheme opened on the desktop start this executable.
void register_link_scheme_in_background() {
  base::rt::spawn([] {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    (void)base::rt::run_blocking([self] {
      if (auto registered = shell::register_link_scheme(self); !registered)
        base::log::warn("corvane_lib", "Failed to register the corvane: links: {}", registered.error());
    });
  });
}
#endif

// The bridge's address once it serves; read by the single-instance listener's thread.
class PageAddress {
 public:
  void set(std::string address) {
    std::lock_guard lock(mutex_);
    address_ = std::move(address);
  }
  std::string get() const {
    std::lock_guard lock(mutex_);
    return address_;
  }

 private:
  mutable std::mutex mutex_;
  std::string address_;
};

// Downloads, game processes and the bridge's connections each hold files;
// the usual soft limit of 1024 is far below what the system allows us.
void raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

// One running copy per data folder: runs with their own folders (tests, a
// second profile) never hand their arguments to each other.
std::string instance_name(const std::filesystem::path& data_dir) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : data_dir.string()) hash = (hash ^ c) * 1099511628211ull;
  return fmt::format("corvane-{:016x}", hash);
}

}  // namespace

bool wants_uninstall_cleanup(const std::vector<std::string>& args) {
  return std::any_of(args.begin() + (args.empty() ? 0 : 1), args.end(),
                     [](const std::string& a) { return a == kUninstallSwitch; });
}

template <class T>
T on_large_stack(std::function<std::expected<T, std::string>()> work) {
  struct Job {
    std::function<std::expected<T, std::string>()> work;
    std::optional<std::expected<T, std::string>> result;
  } job{std::move(work), std::nullopt};
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kContextStack) != 0) {
    die("unable to create thread with 8MiB stack");
  }
  auto body = [](void* p) -> void* {
    auto* j = static_cast<Job*>(p);
    j->result = j->work();
    return nullptr;
  };
  const int created = pthread_create(&thread, &attr, body, &job);
  pthread_attr_destroy(&attr);
  if (created != 0) die("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!job.result || !*job.result) {
    die(fmt::format("the generated application context failed during creation: {}",
                    job.result ? job.result->error() : "no result"));
  }
  return std::move(**job.result);
}

template shell::AppContext on_large_stack<shell::AppContext>(
    std::function<std::expected<shell::AppContext, std::string>()>);

int run(int argc, char** argv, const shell::AssetTable& assets) {
  std::vector<std::string> args(argv, argv + argc);
  if (wants_uninstall_cleanup(args)) {
    args.clear();
    platform::remove_stored_credentials();
    return 0;
  }
  base::net::set_user_agent(kUserAgent);
  auto options = parse_options(args);
  if (!options) return 2;

  raise_open_file_limit();
  // Stop requests are taken by sigwait below; every thread started from here
  // on inherits the blocked set.
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGINT, SIGTERM, SIGUSR1}) sigaddset(&signals, s);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  auto data_dir = resolve_data_dir();
  if (!data_dir) {
    fmt::print(stderr, "Failed to get app data directory: {} - check system permissions\n", data_dir.error());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(*data_dir, ec);
  std::error_code cwd_ec;
  const std::string cwd = std::filesystem::current_path(cwd_ec).string();
  // A later start is told where this copy serves the page, once it does.
  PageAddress page_address;
  auto claim = platform::InstanceClaim::claim(
      platform::instance_socket_path(instance_name(*data_dir), *data_dir), args, cwd,
      [&page_address](std::vector<std::string> second, std::string) {
        on_second_instance(app_handle(), second);
        return page_address.get();
      });
  if (!claim) {
    fmt::print(stderr, "corvane: {}\n", claim.error());
    return 1;
  }
  if (!claim->listener) {
    // The running copy has the arguments now; say where it is, so a start
    // without a window is not a silent no-op.
    if (!claim->reply.empty()) fmt::print("Corvane is already running on {}\n", claim->reply);
    return 0;
  }

  ChildMap children;
  manage_child_map(&children);
  connect_libraries(children);
  auto context =
      on_large_stack<shell::AppContext>([&assets]() -> std::expected<shell::AppContext, std::string> {
        return shell::AppContext{&assets, shell::content_security_policy()};
      });

  shell::MainWindow* window = nullptr;
#if CORVANE_DESKTOP
  shell::Desktop* loop = nullptr;
  auto desktop = open_desktop(options->headless, *data_dir, loop);
  if (desktop) window = &desktop->main_window();
#endif

  shell::FileScope files(shell::application_folders(shell::kIdentifier), {*data_dir / "webview"});
  BridgeApp* app_ptr = nullptr;
  shell::ServiceHost services{.window = window,
                              .files = &files,
                              .open_url = &platform::open_with_default_handler,
                              .exit = [&app_ptr](int code) {
                                if (app_ptr) app_ptr->exit(code);
                              }};
#if CORVANE_DESKTOP
  if (desktop) {
    services.windows = &desktop->windows();
    services.dialogs = desktop->dialogs();
  }
#endif
  auto bridge =
      shell::Bridge::start({options->port, &dispatch_command, context.assets, context.policy, services});
  if (!bridge) {
    fmt::print(stderr, "corvane: {}\n", bridge.error());
    return 1;
  }
  std::function<void()> wake = [] { ::kill(::getpid(), SIGUSR1); };
  SetupOptions setup_options{*data_dir, args, {}};
#if CORVANE_DESKTOP
  if (desktop) {
    wake = [&desktop] {
      desktop->post([&desktop] {
        if (!on_exit_requested(true)) desktop->quit();
      });
    };
    desktop->create_main_window((*bridge)->address());
  }
#endif
  BridgeApp app(**bridge, window, std::move(wake));
  app_ptr = &app;
#if CORVANE_TRAY
  std::unique_ptr<shell::Tray> tray;
  if (desktop) {
    setup_options.init_tray = [&tray, &app]() -> std::expected<void, std::string> {
      std::vector<shell::TrayItem> items;
      for (const auto& item : tray_menu_items())
        items.push_back({std::string(item.id), std::string(item.text)});
      auto built =
          shell::build_tray(std::move(items), [&app](std::string_view id) { on_tray_menu_event(&app, id); });
      if (!built) return std::unexpected(built.error());
      tray = std::move(*built);
      return {};
    };
  }
#endif
  add_setup_task(server::load_side_cache);
  if (auto ready = setup(&app, setup_options); !ready) {
    fmt::print(stderr, "corvane: {}\n", ready.error());
    return 1;
  }
  if (!window && !options->headless) {
    base::log::info("corvane_lib", "No window in this run; open the printed address in a browser");
  }
  start_gate().open();
  page_address.set((*bridge)->address());
  fmt::print("Corvane listening on {}\n", (*bridge)->address());
  std::fflush(stdout);

  int code = 0;
#if CORVANE_DESKTOP
  if (desktop) {
    register_link_scheme_in_background();
    // A signal is an explicit exit, so it is never cancelled for a game.
    auto watched = desktop->watch_signals(signals, [&desktop](int) {
      if (!on_exit_requested(true)) desktop->quit();
    });
    if (!watched) base::log::warn("corvane_lib", "Stop signals are not watched: {}", watched.error());
    desktop->run();
    code = app.exit_code();
  }
#endif
  if (!window) {
    int signal = 0;
    // A signal is an explicit exit, so it is never cancelled for a game.
    do {
      sigwait(&signals, &signal);
    } while (on_exit_requested(true));
    code = signal == SIGUSR1 ? app.exit_code() : 0;
  }
  run_exit_sequence();
  claim->listener->stop();
  (*bridge)->stop();
  // Work left on the runtime's pools is never joined: it ends with the
  // process. It still reaches the bridge, the window and the other objects of
  // this frame through the application's hooks, so the process ends here,
  // with its output flushed, instead of destroying them under that work.
  base::log::flush();
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace corvane::app
