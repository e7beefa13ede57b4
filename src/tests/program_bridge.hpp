// SPDX-License-Identifier: MIT
// The real bridge in front of the program's command table, and a command
// call over it the way the page makes one.
#pragma once

#include <fmt/format.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "corvane/platform/shell/bridge.hpp"
#include "dispatch/dispatch.hpp"

namespace corvane::app::testing {

inline std::expected<std::unique_ptr<platform::shell::Bridge>, std::string> start_program_bridge() {
  return platform::shell::Bridge::start(
      {std::nullopt,
       [](CommandCall call) { return program_commands().dispatch(std::move(call)); },
       nullptr,
       "",
       {}});
}

// The answer's status and body; status 0 when no answer came.
inline std::pair<int, std::string> post_command(const platform::shell::Bridge& bridge, std::string_view name,
                                                const std::string& body,
                                                const std::string& type = "application/json") {
  httplib::Client cli("127.0.0.1", bridge.port());
  auto res =
      cli.Post(fmt::format("/ipc/{}", name), {{"Authorization", "Bearer " + bridge.token()}}, body, type);
  if (!res) return {0, ""};
  return {res->status, res->body};
}

}  // namespace corvane::app::testing
