// SPDX-License-Identifier: MIT
#include "corvane/game/java_probe.hpp"

namespace corvane::game {

std::expected<JavaVersionOutput, JavaProbeError> run_java_version_command(
    const std::filesystem::path& java_path, std::chrono::steady_clock::time_point deadline) {
  platform::ProcessSpec spec;
  // The process facility looks a bare name up in PATH; a probe checks the
  // file it was given, so a bare name stays relative to the working folder.
  spec.program = java_path.has_parent_path() ? java_path : std::filesystem::path(".") / java_path;
  spec.args = {"-version"};
  spec.stdout_mode = platform::Stdio::Pipe;
  spec.stderr_mode = platform::Stdio::Pipe;
  auto child = platform::Child::spawn(spec);
  if (!child) return std::unexpected(JavaProbeError{false, std::move(child.error())});
  auto output = child->wait_with_output(deadline);
  if (!output) return std::unexpected(JavaProbeError{false, std::move(output.error())});
  if (!output->status) return std::unexpected(JavaProbeError{true, {}});
  return JavaVersionOutput{*output->status, std::move(output->stdout_bytes), std::move(output->stderr_bytes)};
}

}  // namespace corvane::game
