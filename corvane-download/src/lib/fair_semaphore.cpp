// SPDX-License-Identifier: MIT
#include "lib/fair_semaphore.hpp"

#include <algorithm>

namespace corvane::download {

bool FairSemaphore::acquire(const std::optional<base::rt::CancellationToken>& abandon) {
  std::unique_lock lock(mutex_);
  if (waiters_.empty() && available_ > 0) {
    --available_;
    return true;
  }
  Waiter me;
  auto pos = waiters_.insert(waiters_.end(), &me);
  base::rt::CancelRegistration reg;
  if (abandon) {
    lock.unlock();
    reg = abandon->on_cancel([this, &me] {
      std::lock_guard l(mutex_);
      me.cv.notify_all();
    });
    lock.lock();
  }
  me.cv.wait(lock, [&] { return me.granted || (abandon && abandon->is_cancelled()); });
  bool granted = me.granted;
  if (!granted) waiters_.erase(pos);
  // The callback takes the mutex: unregister it only once the mutex is free.
  lock.unlock();
  reg.reset();
  return granted;
}

void FairSemaphore::release() {
  std::lock_guard lock(mutex_);
  if (waiters_.empty()) {
    ++available_;
    return;
  }
  Waiter* next = waiters_.front();
  waiters_.pop_front();
  next->granted = true;
  next->cv.notify_all();
}

void FairSemaphore::add_permits(std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) release();
}

std::size_t FairSemaphore::withdraw_available(std::size_t n) {
  std::lock_guard lock(mutex_);
  std::size_t w = std::min(n, available_);
  available_ -= w;
  return w;
}

std::size_t FairSemaphore::available() const {
  std::lock_guard lock(mutex_);
  return available_;
}

}  // namespace corvane::download
