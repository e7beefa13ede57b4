// SPDX-License-Identifier: MIT
// Runs "<java> -version" under a deadline and hands back what it printed.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace corvane::game {

struct JavaProbeOutput {
  int exit_code = 0;
  std::string standard_output;
  std::string standard_error;
};

struct JavaProbeFailure {
  bool timed_out = false;
  std::string message;  // the start, read or wait error; empty on time-out
};

// Starts the executable itself (no shell, no search) with the single argument
// "-version" and collects both output streams until it exits. When the
// deadline passes first the answer is a time-out and the child keeps running
// to its own end; it is reaped by a later probe.
std::expected<JavaProbeOutput, JavaProbeFailure> run_java_version_command(
    const std::filesystem::path& java_path, std::chrono::steady_clock::time_point deadline);

}  // namespace corvane::game
