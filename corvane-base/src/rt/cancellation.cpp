// SPDX-License-Identifier: MIT
#include "corvane/base/rt/cancellation.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane::base::rt {
namespace detail {

struct CancelState : std::enable_shared_from_this<CancelState> {
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::condition_variable cv;
  std::uint64_t next_id = 1;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
  // The callback being run by the cancelling thread, so that unregistering
  // can wait for it to finish.
  std::uint64_t running_id = 0;
  std::thread::id running_thread;
  std::condition_variable callback_done;
};

}  // namespace detail

using detail::CancelState;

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
    std::unique_lock lock(s->mutex);
    std::erase_if(s->callbacks, [&](const auto& c) { return c.first == id_; });
    // A callback that is running right now on another thread finishes first.
    s->callback_done.wait(lock, [&] {
      return s->running_id != id_ || s->running_thread == std::this_thread::get_id();
    });
  }
  state_.reset();
  id_ = 0;
}

CancellationToken::CancellationToken() : state_(std::make_shared<CancelState>()) {}

void CancellationToken::cancel() const {
  std::unique_lock lock(state_->mutex);
  if (state_->cancelled.exchange(true)) return;
  state_->cv.notify_all();
  while (!state_->callbacks.empty()) {
    auto [id, callback] = std::move(state_->callbacks.front());
    state_->callbacks.erase(state_->callbacks.begin());
    state_->running_id = id;
    state_->running_thread = std::this_thread::get_id();
    lock.unlock();
    callback();
    lock.lock();
    state_->running_id = 0;
    state_->callback_done.notify_all();
  }
}

bool CancellationToken::is_cancelled() const noexcept {
  return state_->cancelled.load(std::memory_order_acquire);
}

CancellationToken CancellationToken::child() const {
  CancellationToken c;
  // The parent keeps only a weak reference, so a dropped child costs nothing
  // but a stale callback, which runs as a no-op.
  std::weak_ptr<CancelState> weak = c.state_;
  auto reg = on_cancel([weak] {
    if (auto s = weak.lock()) CancellationToken(std::move(s)).cancel();
  });
  reg.detach();
  return c;
}

void CancellationToken::wait() const {
  std::unique_lock lock(state_->mutex);
  state_->cv.wait(lock, [&] { return state_->cancelled.load(); });
}

bool CancellationToken::wait_for(std::chrono::nanoseconds timeout) const {
  return wait_until(std::chrono::steady_clock::now() + timeout);
}

bool CancellationToken::wait_until(std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(state_->mutex);
  return state_->cv.wait_until(lock, deadline, [&] { return state_->cancelled.load(); });
}

CancelRegistration CancellationToken::on_cancel(std::function<void()> callback) const {
  std::unique_lock lock(state_->mutex);
  if (state_->cancelled.load()) {
    lock.unlock();
    callback();
    return {};
  }
  auto id = state_->next_id++;
  state_->callbacks.emplace_back(id, std::move(callback));
  return CancelRegistration(state_, id);
}

bool sleep_for(std::chrono::nanoseconds duration, const CancellationToken& token) {
  return !token.wait_for(duration);
}

void sleep_for(std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace corvane::base::rt
