// SPDX-License-Identifier: MIT
// A counting semaphore that serves waiters strictly in arrival order, so a
// download that queued first starts first, and whose permits can be taken
// out of circulation (for lowering the number of parallel downloads).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>

#include "corvane/base/rt/cancellation.hpp"

namespace corvane::download {

class FairSemaphore {
 public:
  explicit FairSemaphore(std::size_t permits) : available_(permits) {}

  // Waits for a permit; false when `abandon` fired first.
  bool acquire(const std::optional<base::rt::CancellationToken>& abandon);
  // Gives one permit back (to the longest waiter, if any).
  void release();
  void add_permits(std::size_t n);
  // Takes up to `n` free permits out of circulation; returns how many.
  std::size_t withdraw_available(std::size_t n);
  std::size_t available() const;

 private:
  struct Waiter {
    std::condition_variable cv;
    bool granted = false;
  };
  mutable std::mutex mutex_;
  std::size_t available_;
  std::list<Waiter*> waiters_;
};

// One held permit; returns it when destroyed.
class SemaphorePermit {
 public:
  explicit SemaphorePermit(FairSemaphore* owner) : owner_(owner) {}
  SemaphorePermit(const SemaphorePermit&) = delete;
  SemaphorePermit& operator=(const SemaphorePermit&) = delete;
  ~SemaphorePermit() {
    if (owner_) owner_->release();
  }

 private:
  FairSemaphore* owner_;
};

}  // namespace corvane::download
