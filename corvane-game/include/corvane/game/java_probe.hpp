// SPDX-License-Identifier: MIT
// Asks a Java executable for its version banner. Reading the version out of
// the banner is the runtime lookup's business (java_detect.hpp); this only
// runs the process under the caller's deadline.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

#include "corvane/base/error.hpp"
#include "corvane/platform/process.hpp"

namespace corvane::game {

// What a probed runtime printed, and how it ended (a non-zero code included).
struct JavaVersionOutput {
  platform::ExitStatus status;
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// Why a probe gave no output: the process could not be started, read or
// waited for (`io`), or it had not ended by the deadline (`timed_out`).
struct JavaProbeError {
  bool timed_out = false;
  base::IoError io;
};

// Runs `java_path -version` (the path as it is, never split into words or
// looked up in PATH) and waits until the deadline for it to end and both
// output streams to close. A runtime still running at the deadline is left to
// finish on its own; the process facility reaps it later.
std::expected<JavaVersionOutput, JavaProbeError> run_java_version_command(
    const std::filesystem::path& java_path, std::chrono::steady_clock::time_point deadline);

}  // namespace corvane::game
