// SPDX-License-Identifier: MIT
#include "corvane/platform/opener.hpp"

#include <fmt/format.h>

#include <chrono>

#include "corvane/platform/open_path.hpp"
#include "corvane/platform/process.hpp"

namespace corvane::platform {
namespace {

bool scheme_text(std::string_view scheme) {
  if (scheme.empty()) return false;
  for (char c : scheme) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::expected<void, std::string> open_with_default_handler(std::string_view target) {
  auto started = start_detached({"xdg-open", std::string(target)});
  if (!started) return std::unexpected(started.error().display());
  return {};
}

bool is_scheme_handler_registered(std::string_view scheme) {
  if (!scheme_text(scheme)) return false;
  ProcessSpec spec;
  spec.program = "xdg-mime";
  spec.args = {"query", "default", fmt::format("x-scheme-handler/{}", scheme)};
  spec.stdout_mode = Stdio::Pipe;
  spec.stderr_mode = Stdio::Null;
  auto child = Child::spawn(spec);
  if (!child) return false;
  // A desktop database that does not answer within seconds is as good as none.
  auto output = child->wait_with_output(Child::Clock::now() + std::chrono::seconds(5));
  if (!output || !output->status) {
    child->kill();
    return false;
  }
  if (!output->status->success()) return false;
  return output->stdout_bytes.find_first_not_of(" \t\r\n") != std::string::npos;
}

}  // namespace corvane::platform
