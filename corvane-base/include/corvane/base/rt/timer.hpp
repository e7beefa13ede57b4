// SPDX-License-Identifier: MIT
// Timers: callbacks run on the worker pool after a delay or at an interval.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "corvane/base/rt/cancellation.hpp"

namespace corvane::base::rt {

// Runs `callback` on the worker pool once the delay has passed, unless the
// token is cancelled first. Cancelling the token drops the pending call and
// releases the callback before `cancel` returns. An exception a callback
// throws is dropped.
void run_after(std::chrono::nanoseconds delay, std::function<void()> callback, CancellationToken token = {});

// Runs `callback` on the worker pool every `period` (the first time after one
// period) until the token is cancelled. A run that is still going when the
// next one is due delays it: runs never overlap, and the one after a late run
// is due a period later. Cancelling releases the callback once no run is going.
void run_every(std::chrono::nanoseconds period, std::function<void()> callback, CancellationToken token);

}  // namespace corvane::base::rt
