// SPDX-License-Identifier: MIT
#include "corvane/base/rt/timer.hpp"

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "corvane/base/rt/pool.hpp"

namespace corvane::base::rt {
namespace {

using Clock = std::chrono::steady_clock;

// One thread keeps the pending calls ordered by due time and hands each to
// the worker pool when it is due. A call whose token is cancelled leaves the
// queue at once, so whatever its callback holds is released with the cancel.
class TimerQueue {
 public:
  TimerQueue() {
    std::thread([this] { run(); }).detach();
  }

  void add(Clock::time_point due, std::function<void()> job, const CancellationToken& token) {
    if (token.is_cancelled()) return;
    Key key;
    {
      std::lock_guard lock(mutex_);
      key = {due, next_id_++};
      bool earliest = pending_.empty() || key < pending_.begin()->first;
      pending_.emplace(key, Entry{std::move(job), token, {}});
      if (earliest) cv_.notify_one();
    }
    // Registered once the entry is queued, so that a cancel racing with us
    // finds it. Declared before the lock: if the entry has already gone, the
    // registration is dropped only after the lock is released, since its
    // callback takes that lock.
    auto registration = token.on_cancel([this, key] { drop(key); });
    std::lock_guard lock(mutex_);
    if (auto it = pending_.find(key); it != pending_.end()) it->second.registration = std::move(registration);
  }

 private:
  // Due time, then order of arrival.
  using Key = std::pair<Clock::time_point, std::uint64_t>;
  struct Entry {
    std::function<void()> job;
    CancellationToken token;
    CancelRegistration registration;
  };
  using Node = std::map<Key, Entry>::node_type;

  void drop(Key key) {
    Node node;
    {
      std::lock_guard lock(mutex_);
      node = pending_.extract(key);
    }
    // `node` is destroyed unlocked: the job's captures are the caller's.
  }

  void run() {
    pthread_setname_np(pthread_self(), "corvane-timer");
    std::unique_lock lock(mutex_);
    for (;;) {
      if (pending_.empty()) {
        cv_.wait(lock);
        continue;
      }
      auto due = pending_.begin()->first.first;
      if (Clock::now() < due) {
        cv_.wait_until(lock, due);
        continue;
      }
      Node node = pending_.extract(pending_.begin());
      lock.unlock();
      // Unlocked: a cancel running `drop` for this entry needs the lock to finish.
      node.mapped().registration.reset();
      if (!node.mapped().token.is_cancelled()) workers().post(std::move(node.mapped().job));
      node = {};
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::uint64_t next_id_ = 0;
  std::map<Key, Entry> pending_;
};

TimerQueue& queue() {
  // Never destroyed: timers may still fire while static destructors run.
  static TimerQueue* q = new TimerQueue();
  return *q;
}

// Each run schedules the next one when it ends, so runs never overlap. The
// next run is due one period after the previous due time, or at once when
// the run took longer than that.
void schedule_periodic(Clock::time_point due, std::chrono::nanoseconds period,
                       std::shared_ptr<std::function<void()>> callback, const CancellationToken& token) {
  queue().add(
      due,
      [due, period, callback, token] {
        if (token.is_cancelled()) return;
        try {
          (*callback)();
        } catch (...) {
          // Dropped like the exception of any posted job; the next run stays due.
        }
        schedule_periodic(std::max(due + period, Clock::now()), period, callback, token);
      },
      token);
}

}  // namespace

void run_after(std::chrono::nanoseconds delay, std::function<void()> callback, CancellationToken token) {
  queue().add(
      Clock::now() + delay,
      [callback = std::move(callback), token] {
        if (!token.is_cancelled()) callback();
      },
      token);
}

void run_every(std::chrono::nanoseconds period, std::function<void()> callback, CancellationToken token) {
  schedule_periodic(Clock::now() + period, period,
                    std::make_shared<std::function<void()>>(std::move(callback)), token);
}

}  // namespace corvane::base::rt
