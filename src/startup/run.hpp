// SPDX-License-Identifier: MIT
// The program's run: uninstall clean-up or a normal start (single instance,
// context, bridge, set-up), then the event loop until the exit.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "corvane/platform/shell/assets.hpp"

namespace corvane::app {

inline constexpr std::string_view kUserAgent = "VelmoraDev/corvane/0.0.23";
inline constexpr std::string_view kUninstallSwitch = "--uninstall-cleanup";

// True when an argument after the program path is exactly the switch.
bool wants_uninstall_cleanup(const std::vector<std::string>& args);

// Runs `work` on a thread with an 8 MiB stack and waits for it. A thread that
// can't be made, or work that fails, ends the process with exit code 101.
template <class T>
T on_large_stack(std::function<std::expected<T, std::string>()> work);

// `assets` is the page the bridge serves (empty in builds without it).
int run(int argc, char** argv, const platform::shell::AssetTable& assets);

}  // namespace corvane::app
