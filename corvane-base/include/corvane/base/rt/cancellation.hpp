// SPDX-License-Identifier: MIT
// CancellationToken: the shared cancellation flag of one long operation.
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
  // and will not run.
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

// Copies share one state: cancelling any copy cancels all of them and wakes
// every waiter. Once cancelled, a token stays cancelled. Releasing a copy never
// cancels. A child token is cancelled with its parent, never the other way.
class CancellationToken {
 public:
  CancellationToken();

  void cancel() const;
  bool is_cancelled() const noexcept;

  // A new token that is cancelled when this one is (at once if it already is).
  CancellationToken child() const;

  // Blocks until cancelled.
  void wait() const;
  // Blocks until cancelled or the time has passed; true when cancelled.
  bool wait_for(std::chrono::nanoseconds timeout) const;
  bool wait_until(std::chrono::steady_clock::time_point deadline) const;

  // Runs `callback` once when the token is cancelled (right away, on this
  // thread, when it already is). The callback runs on the cancelling thread
  // without any of the token's locks held and must not block for long.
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
