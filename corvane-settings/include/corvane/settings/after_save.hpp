// SPDX-License-Identifier: MIT
// What follows a successful save or reset of the settings record. The running
// parts that must follow a change register their reaction here when they
// start; a step without a registered reaction does nothing.
#pragma once

#include <cstdint>
#include <functional>

namespace corvane::settings {

// The download manager: the number of downloads allowed to run at once.
void set_download_concurrency_reaction(std::function<void(std::int32_t)> reaction);
// The peer-to-peer service: ends hosted and joined co-op rooms and stops
// watches. Runs to its end before the saving command answers.
void set_experimental_shutdown_reaction(std::function<void()> reaction);
// The telemetry task's wake-up.
void set_telemetry_wake_reaction(std::function<void()> reaction);

// Step 1 (save only): hands the saved `max_concurrent_downloads` on.
void apply_download_concurrency(std::int32_t count);
// Step 2: shuts the experimental features down when they were just switched off.
void apply_experimental_features_change(bool old_state, bool new_state);
// Step 3: wakes the telemetry task.
void wake_telemetry();

}  // namespace corvane::settings
