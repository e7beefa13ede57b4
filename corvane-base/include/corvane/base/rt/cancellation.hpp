// SPDX-License-Identifier: MIT
// CancellationToken: the shared cancellation flag of one long operation.
//
// Rules that keep cancellation free of deadlocks:
// - A token's callbacks run on the cancelling thread, one after another, with
//   none of the token's locks held. They must not block for long and must not
//   throw (an exception a callback throws is dropped so that the remaining
//   callbacks still run).
// - `CancelRegistration::reset` (and so its destructor) waits for its callback
//   when that callback is running on another thread. Never reset a
//   registration while holding a lock that its callback takes.
// - Whoever must cancel while holding a lock of its own uses `cancel_deferred`:
//   the token is marked at once, the callbacks run after the lock is released.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace corvane::base::rt {

namespace detail {
struct CancelState;
}

// Keeps a cancellation callback registered while it lives.
class CancelRegistration {
 public:
  CancelRegistration() = default;
  CancelRegistration(std::weak_ptr<detail::CancelState> state, std::uint64_t id)
      : state_(std::move(state)), id_(id) {}
  CancelRegistration(CancelRegistration&& other) noexcept;
  CancelRegistration& operator=(CancelRegistration&& other) noexcept;
  CancelRegistration(const CancelRegistration&) = delete;
  CancelRegistration& operator=(const CancelRegistration&) = delete;
  ~CancelRegistration() { reset(); }
  // Unregisters the callback; once this returns the callback is not running
  // and will not run. Called from inside the callback itself, it returns at once.
  void reset();
  // Leaves the callback registered for the token's whole life.
  void detach() noexcept {
    state_.reset();
    id_ = 0;
  }

 private:
  std::weak_ptr<detail::CancelState> state_;
  std::uint64_t id_ = 0;
};

// The second half of a cancellation begun by `CancellationToken::cancel_deferred`:
// runs the token's callbacks when `run()` is called or when it is destroyed,
// whichever comes first.
class DeferredCancel {
 public:
  DeferredCancel() = default;
  DeferredCancel(DeferredCancel&& other) noexcept = default;
  DeferredCancel& operator=(DeferredCancel&& other) noexcept;
  DeferredCancel(const DeferredCancel&) = delete;
  DeferredCancel& operator=(const DeferredCancel&) = delete;
  ~DeferredCancel() { run(); }

  void run();
  // True when this cancellation is the one that cancelled the token (false
  // when it was cancelled before).
  explicit operator bool() const noexcept { return state_ != nullptr; }

 private:
  friend class CancellationToken;
  explicit DeferredCancel(std::shared_ptr<detail::CancelState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::CancelState> state_;
};

// Copies share one state: cancelling any copy cancels all of them and wakes
// every waiter. Once cancelled, a token stays cancelled. Releasing a copy never
// cancels. A child token is cancelled with its parent, never the other way.
// A token is never empty: moving one copies it.
class CancellationToken {
 public:
  CancellationToken();
  CancellationToken(const CancellationToken&) = default;
  CancellationToken& operator=(const CancellationToken&) = default;

  void cancel() const;
  // Marks the token cancelled and wakes `wait`/`wait_for`/`wait_until` at once;
  // the `on_cancel` callbacks run when the answer is run or destroyed. For
  // callers that cancel under a lock a callback might want.
  [[nodiscard]] DeferredCancel cancel_deferred() const;
  bool is_cancelled() const noexcept;

  // A new token that is cancelled when this one is (at once if it already is).
  // The parent forgets a child that is no longer used.
  CancellationToken child() const;

  // Blocks until cancelled.
  void wait() const;
  // Blocks until cancelled or the time has passed; true when cancelled.
  bool wait_for(std::chrono::nanoseconds timeout) const;
  bool wait_until(std::chrono::steady_clock::time_point deadline) const;

  // Runs `callback` once when the token is cancelled (right away, on this
  // thread, when it already is). See the rules at the top of this file.
  [[nodiscard]] CancelRegistration on_cancel(std::function<void()> callback) const;

  // True when both copies share one state.
  bool same_as(const CancellationToken& other) const noexcept { return state_ == other.state_; }

 private:
  explicit CancellationToken(std::shared_ptr<detail::CancelState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::CancelState> state_;
};

// Sleeps for the duration; returns false when the token was cancelled first.
bool sleep_for(std::chrono::nanoseconds duration, const CancellationToken& token);
void sleep_for(std::chrono::nanoseconds duration);

}  // namespace corvane::base::rt
