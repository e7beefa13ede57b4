// SPDX-License-Identifier: MIT
#include "corvane/base/rt/cancellation.hpp"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace corvane::base::rt {
namespace detail {

struct CancelState {
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  // Wakes the token's waiters, and unregistering threads waiting for a
  // running callback to finish.
  std::condition_variable cv;
  std::uint64_t next_id = 1;
  // Ordered by id, so callbacks run in the order they were registered.
  std::map<std::uint64_t, std::function<void()>> callbacks;
  // The callback being run by the cancelling thread, so that unregistering
  // can wait for it to finish.
  std::uint64_t running_id = 0;
  std::thread::id running_thread;
  // A child's callback in its parent; removed from the parent with the child.
  CancelRegistration parent_link;
};

}  // namespace detail

using detail::CancelState;

namespace {

// Callbacks must not throw; one that does must not keep the others from running.
void invoke_callback(const std::function<void()>& callback) {
  try {
    callback();
  } catch (...) {
  }
}

// Runs the callbacks registered so far, one at a time and unlocked. Only the
// thread that set the flag gets here, so there is one runner per token.
void run_callbacks(CancelState& s) {
  std::unique_lock lock(s.mutex);
  while (!s.callbacks.empty()) {
    auto node = s.callbacks.extract(s.callbacks.begin());
    s.running_id = node.key();
    s.running_thread = std::this_thread::get_id();
    lock.unlock();
    invoke_callback(node.mapped());
    // The callback's captures may hold tokens whose release takes locks.
    node = {};
    lock.lock();
    s.running_id = 0;
    s.cv.notify_all();
  }
}

}  // namespace

CancelRegistration::CancelRegistration(CancelRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(other.id_) {
  other.id_ = 0;
}

CancelRegistration& CancelRegistration::operator=(CancelRegistration&& other) noexcept {
  if (this != &other) {
    reset();
    state_ = std::move(other.state_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void CancelRegistration::reset() {
  if (id_ == 0) return;
  if (auto s = state_.lock()) {
    decltype(s->callbacks)::node_type node;
    {
      std::unique_lock lock(s->mutex);
      node = s->callbacks.extract(id_);
      // A callback that is running right now on another thread finishes first.
      s->cv.wait(lock,
                 [&] { return s->running_id != id_ || s->running_thread == std::this_thread::get_id(); });
    }
    // Destroyed unlocked: its captures may release tokens.
  }
  state_.reset();
  id_ = 0;
}

DeferredCancel& DeferredCancel::operator=(DeferredCancel&& other) noexcept {
  if (this != &other) {
    run();
    state_ = std::move(other.state_);
  }
  return *this;
}

void DeferredCancel::run() {
  if (auto s = std::move(state_)) run_callbacks(*s);
}

CancellationToken::CancellationToken() : state_(std::make_shared<CancelState>()) {}

void CancellationToken::cancel() const { cancel_deferred().run(); }

DeferredCancel CancellationToken::cancel_deferred() const {
  // A woken waiter may destroy this very token object at once, so nothing of
  // `*this` is touched after the notify.
  auto state = state_;
  {
    std::lock_guard lock(state->mutex);
    if (state->cancelled.exchange(true, std::memory_order_acq_rel)) return {};
    state->cv.notify_all();
  }
  return DeferredCancel(std::move(state));
}

bool CancellationToken::is_cancelled() const noexcept {
  return state_->cancelled.load(std::memory_order_acquire);
}

CancellationToken CancellationToken::child() const {
  CancellationToken c;
  // The parent holds only a weak reference, and the child's state removes the
  // callback from the parent when it goes, so short-lived children of a
  // long-lived token leave nothing behind.
  std::weak_ptr<CancelState> weak = c.state_;
  c.state_->parent_link = on_cancel([weak] {
    if (auto s = weak.lock()) CancellationToken(std::move(s)).cancel();
  });
  return c;
}

void CancellationToken::wait() const {
  std::unique_lock lock(state_->mutex);
  state_->cv.wait(lock, [&] { return state_->cancelled.load(); });
}

bool CancellationToken::wait_for(std::chrono::nanoseconds timeout) const {
  auto now = std::chrono::steady_clock::now();
  // "Forever" time-outs would overflow the deadline.
  if (timeout >= std::chrono::steady_clock::time_point::max() - now) {
    wait();
    return true;
  }
  return wait_until(now + timeout);
}

bool CancellationToken::wait_until(std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(state_->mutex);
  return state_->cv.wait_until(lock, deadline, [&] { return state_->cancelled.load(); });
}

CancelRegistration CancellationToken::on_cancel(std::function<void()> callback) const {
  std::unique_lock lock(state_->mutex);
  if (state_->cancelled.load()) {
    lock.unlock();
    invoke_callback(callback);
    return {};
  }
  auto id = state_->next_id++;
  state_->callbacks.emplace(id, std::move(callback));
  return CancelRegistration(state_, id);
}

bool sleep_for(std::chrono::nanoseconds duration, const CancellationToken& token) {
  return !token.wait_for(duration);
}

void sleep_for(std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace corvane::base::rt
