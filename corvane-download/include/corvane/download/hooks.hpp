// SPDX-License-Identifier: MIT
// An instance's launch hooks: shell commands the user wants run before the
// game starts and after it has exited, in the instance folder, with variables
// that describe the instance.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"

namespace corvane::download {

enum class HookKind { PreLaunch, PostExit };

// "pre-launch", "post-exit".
std::string_view hook_kind_text(HookKind kind);

// What a hook needs of its instance; built by the launch code.
struct HookContext {
  std::string id;
  std::string name;
  std::filesystem::path dir;
  std::optional<std::filesystem::path> java_path;
  // The hooks' own variables from the instance's configuration.
  std::map<std::string, std::string> env;
};

// INST_ID, INST_NAME, INST_DIR, INST_MC_DIR and (with a Java path) INST_JAVA,
// then the context's own variables, which replace those of the same name.
std::map<std::string, std::string> build_hook_env(const HookContext& context);

// The end of what a failed hook printed, for its error text: a colon, a line
// break and at most the last 2000 characters of the trimmed standard error
// (of the standard output when the error stream is empty); empty when the
// hook printed nothing.
std::string hook_output_tail(std::string_view stderr_bytes, std::string_view stdout_bytes);

inline constexpr std::chrono::seconds kHookTimeLimit{300};

// Runs one hook command through the system shell in the instance folder. An
// empty command succeeds without running anything. A hook still running at
// the time limit is stopped together with everything it started.
base::Status run_launch_hook(HookKind kind, std::string_view command, const HookContext& context,
                             std::chrono::seconds time_limit = kHookTimeLimit);

}  // namespace corvane::download
