// SPDX-License-Identifier: MIT
// An instance's launch hooks: shell commands the user wants run before the
// game starts and after it has exited, in the instance folder, with variables
// that describe the instance. The hook step of a launch lays the instance's
// hooks over the global ones, runs the pre-launch command and keeps the
// post-exit one for the exit watcher.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"
#include "corvane/instances/host.hpp"
#include "corvane/instances/record.hpp"

namespace corvane::instances {

inline constexpr std::string_view kHooksLogTarget = "corvane_instances::hooks";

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

// The row's `launch_hooks` text; an empty, unreadable or invalid text counts
// as no hooks (a warning names the problem).
LaunchHooksConfig parse_instance_hooks(const std::optional<std::string>& text);

// Field by field: the instance's command when present, else the global one,
// kept only when it is not blank; the environment maps merged with the
// instance's entries winning.
LaunchHooksConfig merge_launch_hooks(const LaunchHooksConfig& instance, const LaunchHooksConfig& global);

// The row's hooks over the global setting; never fails.
LaunchHooksConfig load_effective_hooks(const Instance& instance, InstanceDefaults& defaults);

HookContext build_hook_context(const Instance& instance, const std::filesystem::path& java,
                               const LaunchHooksConfig& hooks);

base::Status run_pre_launch_hook(const LaunchHooksConfig& hooks, const HookContext& context);

// What the exit watcher runs after the game has ended.
struct PostExitHook {
  std::string command;
  HookContext context;
};

std::optional<PostExitHook> prepare_post_exit_hook(const std::optional<std::string>& post_exit,
                                                   const HookContext& context);

}  // namespace corvane::instances
