// SPDX-License-Identifier: MIT
// What the application does when a client crashed: the problems of its logs,
// for the crash event the game monitor sends.
#pragma once

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace corvane::logs {

// The problems of the instance's logs when the game wrote them since
// `started_at` (a fresh analysis, stored in the cache and the crash history);
// when that finds nothing or fails, the problems of the recent output lines.
// A JSON array of problem objects.
nlohmann::json analyze_crash(const std::string& instance_id, const std::filesystem::path& instance_dir,
                             std::chrono::system_clock::time_point started_at,
                             const std::string& recent_output);

}  // namespace corvane::logs
