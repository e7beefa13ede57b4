// SPDX-License-Identifier: MIT
// The hook step of a launch: the instance's hooks laid over the global ones,
// the context a hook command sees, the pre-launch run and the post-exit
// command kept for the exit watcher.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "corvane/base/error.hpp"
#include "corvane/download/hooks.hpp"
#include "corvane/instances/host.hpp"
#include "corvane/instances/record.hpp"

namespace corvane::instances {

inline constexpr std::string_view kHooksLogTarget = "corvane_instances::hooks";

// The row's `launch_hooks` text; an empty, unreadable or invalid text counts
// as no hooks (a warning names the problem).
LaunchHooksConfig parse_instance_hooks(const std::optional<std::string>& text);

// Field by field: the instance's command when present, else the global one,
// kept only when it is not blank; the environment maps merged with the
// instance's entries winning.
LaunchHooksConfig merge_launch_hooks(const LaunchHooksConfig& instance, const LaunchHooksConfig& global);

// The row's hooks over the global setting; never fails.
LaunchHooksConfig load_effective_hooks(const Instance& instance, InstanceHost& host);

download::HookContext build_hook_context(const Instance& instance, const std::filesystem::path& java,
                                         const LaunchHooksConfig& hooks);

base::Status run_pre_launch_hook(const LaunchHooksConfig& hooks, const download::HookContext& context);

// What the exit watcher runs after the game has ended.
struct PostExitHook {
  std::string command;
  download::HookContext context;
};

std::optional<PostExitHook> prepare_post_exit_hook(const std::optional<std::string>& post_exit,
                                                   const download::HookContext& context);

}  // namespace corvane::instances
