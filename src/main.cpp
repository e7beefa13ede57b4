// SPDX-License-Identifier: MIT
// Program entry: starts the bridge that serves the interface page and the
// command dispatcher, prints the address to open, and runs until asked to stop.
#include <fmt/format.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "corvane/base/log.hpp"
#include "corvane/platform/shell/bridge.hpp"
#include "corvane/platform/shell/config.hpp"
#include "corvane/platform/shell/embedded_assets.hpp"
#include "lib/dispatch.hpp"

namespace shell = corvane::platform::shell;

namespace {

struct Options {
  bool headless = false;
  std::optional<std::uint16_t> port;
};

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long port = std::strtoul(argv[++i], &end, 10);
      if (*end != '\0' || port == 0 || port > 65535) {
        fmt::print(stderr, "corvane: --port takes a number from 1 to 65535\n");
        return std::nullopt;
      }
      options.port = static_cast<std::uint16_t>(port);
    }
  }
  return options;
}

bool has_display() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(var);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse_options(argc, argv);
  if (!options) return 2;

  // Stop requests are taken by sigwait below; every thread started from here
  // on inherits the blocked set.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  auto bridge = shell::Bridge::start({options->port, &corvane::app::dispatch_command,
                                      &shell::embedded_assets(), shell::content_security_policy()});
  if (!bridge) {
    fmt::print(stderr, "corvane: {}\n", bridge.error());
    return 1;
  }
  if (!options->headless && has_display()) {
    corvane::base::log::info("corvane_lib",
                             "This build opens no window; open the printed address in a browser");
  }
  fmt::print("Corvane listening on {}\n", (*bridge)->address());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stop_signals, &signal);
  (*bridge)->stop();
  return 0;
}
