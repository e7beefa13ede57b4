// SPDX-License-Identifier: MIT
// Counting semaphores and channels. Every blocking wait has a form that a
// CancellationToken ends; once the token is cancelled that form gives up, even
// when what it waits for is there, and passes its wake-up on to the others.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "corvane/base/rt/cancellation.hpp"

namespace corvane::base::rt {

namespace detail {
// Wakes every waiter of `cv` when the token is cancelled. Taking the mutex
// before notifying closes the gap between a waiter's check of the token and
// its sleep. The registration must be dropped after `mutex` is released.
[[nodiscard]] inline CancelRegistration notify_on_cancel(const CancellationToken& token, std::mutex& mutex,
                                                         std::condition_variable& cv) {
  return token.on_cancel([&mutex, &cv] {
    std::lock_guard lock(mutex);
    cv.notify_all();
  });
}
}  // namespace detail

class Semaphore;

// One acquired permit; released when destroyed.
class Permit {
 public:
  Permit() = default;
  explicit Permit(Semaphore* owner) : owner_(owner) {}
  Permit(Permit&& o) noexcept : owner_(o.owner_) { o.owner_ = nullptr; }
  Permit& operator=(Permit&& o) noexcept {
    if (this != &o) {
      release();
      owner_ = o.owner_;
      o.owner_ = nullptr;
    }
    return *this;
  }
  Permit(const Permit&) = delete;
  Permit& operator=(const Permit&) = delete;
  ~Permit() { release(); }
  void release();
  explicit operator bool() const { return owner_ != nullptr; }

 private:
  Semaphore* owner_ = nullptr;
};

// A counting semaphore. It must outlive its permits.
class Semaphore {
 public:
  explicit Semaphore(std::size_t permits) : available_(permits) {}

  Permit acquire();
  // None when the token is cancelled before a permit is taken (also when it
  // already is, even with permits free).
  std::optional<Permit> acquire(const CancellationToken& token);
  std::optional<Permit> try_acquire();

  void release(std::size_t n = 1);
  std::size_t available() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::size_t available_;
};

inline void Permit::release() {
  if (owner_) {
    owner_->release();
    owner_ = nullptr;
  }
}

inline Permit Semaphore::acquire() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return available_ > 0; });
  --available_;
  return Permit(this);
}

inline std::optional<Permit> Semaphore::acquire(const CancellationToken& token) {
  // Registered before taking the lock: an already cancelled token runs the
  // callback right here.
  auto reg = detail::notify_on_cancel(token, mutex_, cv_);
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return available_ > 0 || token.is_cancelled(); });
  if (token.is_cancelled()) {
    // The wake-up of a `release` may have reached this waiter instead of one
    // that still wants the permit: pass it on.
    if (available_ > 0) cv_.notify_one();
    return std::nullopt;
  }
  --available_;
  return Permit(this);
}

inline std::optional<Permit> Semaphore::try_acquire() {
  std::lock_guard lock(mutex_);
  if (available_ == 0) return std::nullopt;
  --available_;
  return Permit(this);
}

inline void Semaphore::release(std::size_t n) {
  // Notified under the lock: once it is released, the woken holder may be
  // the last user and destroy the semaphore.
  std::lock_guard lock(mutex_);
  available_ += n;
  if (n == 1) {
    cv_.notify_one();
  } else {
    cv_.notify_all();
  }
}

inline std::size_t Semaphore::available() const {
  std::lock_guard lock(mutex_);
  return available_;
}

// A multi-producer, multi-consumer queue. Capacity 0 means unbounded. After
// `close()`, sends fail and receivers drain what is left, then get none.
template <class T>
class Channel {
 public:
  explicit Channel(std::size_t capacity = 0) : capacity_(capacity) {}

  // Blocks while the channel is full; false when it is closed.
  bool send(T value) {
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [&] { return closed_ || has_room(); });
    return push(lock, std::move(value));
  }

  // False also when the token is cancelled before the value is queued.
  bool send(T value, const CancellationToken& token) {
    auto reg = detail::notify_on_cancel(token, mutex_, not_full_);
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [&] { return closed_ || has_room() || token.is_cancelled(); });
    if (!closed_ && token.is_cancelled()) {
      // Pass on a wake-up meant for a sender that still wants to send.
      if (has_room()) not_full_.notify_one();
      return false;
    }
    return push(lock, std::move(value));
  }

  // False when full or closed.
  bool try_send(T value) {
    std::unique_lock lock(mutex_);
    if (!closed_ && !has_room()) return false;
    return push(lock, std::move(value));
  }

  // Blocks for the next value; none once the channel is closed and empty.
  std::optional<T> recv() {
    std::unique_lock lock(mutex_);
    not_empty_.wait(lock, [&] { return closed_ || !queue_.empty(); });
    return pop(lock);
  }

  // None also when the token is cancelled first.
  std::optional<T> recv(const CancellationToken& token) {
    auto reg = detail::notify_on_cancel(token, mutex_, not_empty_);
    std::unique_lock lock(mutex_);
    not_empty_.wait(lock, [&] { return closed_ || !queue_.empty() || token.is_cancelled(); });
    if (token.is_cancelled()) {
      // Pass on a wake-up meant for a receiver that still wants the value.
      if (!queue_.empty()) not_empty_.notify_one();
      return std::nullopt;
    }
    return pop(lock);
  }

  // None also when nothing arrives within the time-out.
  std::optional<T> recv_for(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(mutex_);
    not_empty_.wait_for(lock, timeout, [&] { return closed_ || !queue_.empty(); });
    return pop(lock);
  }

  std::optional<T> try_recv() {
    std::unique_lock lock(mutex_);
    return pop(lock);
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    not_empty_.notify_all();
    not_full_.notify_all();
  }

  bool is_closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }

 private:
  bool has_room() const { return capacity_ == 0 || queue_.size() < capacity_; }

  // Both helpers are called with the lock held.
  bool push(std::unique_lock<std::mutex>&, T value) {
    if (closed_) return false;
    queue_.push_back(std::move(value));
    not_empty_.notify_one();
    return true;
  }

  std::optional<T> pop(std::unique_lock<std::mutex>&) {
    if (queue_.empty()) return std::nullopt;
    T value = std::move(queue_.front());
    queue_.pop_front();
    not_full_.notify_one();
    return value;
  }

  mutable std::mutex mutex_;
  std::condition_variable not_empty_;
  std::condition_variable not_full_;
  std::deque<T> queue_;
  std::size_t capacity_;
  bool closed_ = false;
};

}  // namespace corvane::base::rt
