// SPDX-License-Identifier: MIT
// Telemetry's work off the command workers.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "corvane/base/rt/pool.hpp"

namespace corvane::telemetry {

// Runs `job` on the blocking pool and answers its value, or none when the job
// died by throwing: telemetry never lets its own failures reach the user.
template <class F>
auto run_telemetry_job(F&& job) -> std::optional<std::invoke_result_t<std::decay_t<F>>> {
  auto future = base::rt::blocking_pool().submit(std::forward<F>(job));
  try {
    return future.get();
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace corvane::telemetry
