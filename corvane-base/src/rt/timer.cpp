// SPDX-License-Identifier: MIT
#include "corvane/base/rt/timer.hpp"

#include <pthread.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "corvane/base/rt/pool.hpp"

namespace corvane::base::rt {
namespace {

// One thread keeps the pending calls ordered by due time and hands each to
// the worker pool when it is due.
class TimerQueue {
 public:
  TimerQueue() : thread_([this] { run(); }) { thread_.detach(); }

  void add(std::chrono::steady_clock::time_point due, std::function<void()> job, CancellationToken token) {
    std::lock_guard lock(mutex_);
    bool earliest = pending_.empty() || due < pending_.begin()->first;
    pending_.emplace(due, Entry{std::move(job), std::move(token)});
    if (earliest) cv_.notify_one();
  }

 private:
  struct Entry {
    std::function<void()> job;
    CancellationToken token;
  };

  void run() {
    pthread_setname_np(pthread_self(), "corvane-timer");
    std::unique_lock lock(mutex_);
    for (;;) {
      if (pending_.empty()) {
        cv_.wait(lock);
        continue;
      }
      auto due = pending_.begin()->first;
      if (std::chrono::steady_clock::now() < due) {
        cv_.wait_until(lock, due);
        continue;
      }
      auto entry = std::move(pending_.begin()->second);
      pending_.erase(pending_.begin());
      if (!entry.token.is_cancelled()) workers().post(std::move(entry.job));
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::multimap<std::chrono::steady_clock::time_point, Entry> pending_;
  std::thread thread_;
};

TimerQueue& queue() {
  static TimerQueue* q = new TimerQueue();
  return *q;
}

void schedule_periodic(std::chrono::nanoseconds period, std::shared_ptr<std::function<void()>> callback,
                       CancellationToken token) {
  queue().add(std::chrono::steady_clock::now() + period,
              [period, callback, token] {
                if (token.is_cancelled()) return;
                (*callback)();
                if (!token.is_cancelled()) schedule_periodic(period, callback, token);
              },
              token);
}

}  // namespace

void run_after(std::chrono::nanoseconds delay, std::function<void()> callback, CancellationToken token) {
  queue().add(std::chrono::steady_clock::now() + delay,
              [callback = std::move(callback), token] {
                if (!token.is_cancelled()) callback();
              },
              token);
}

void run_every(std::chrono::nanoseconds period, std::function<void()> callback, CancellationToken token) {
  schedule_periodic(period, std::make_shared<std::function<void()>>(std::move(callback)), std::move(token));
}

}  // namespace corvane::base::rt
