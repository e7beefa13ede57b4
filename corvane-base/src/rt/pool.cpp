// SPDX-License-Identifier: MIT
#include "corvane/base/rt/pool.hpp"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace corvane::base::rt {

struct Pool::Impl {
  std::string name;
  std::size_t max_threads;
  std::chrono::milliseconds idle_timeout;

  mutable std::mutex mutex;
  std::condition_variable work_cv;
  std::condition_variable exit_cv;
  std::deque<std::function<void()>> queue;
  std::unordered_map<std::thread::id, std::thread> threads;
  std::vector<std::thread> finished;  // left on idle time-out, waiting to be joined
  std::size_t idle = 0;
  bool stopping = false;

  void reap(std::unique_lock<std::mutex>& lock) {
    if (finished.empty()) return;
    auto done = std::move(finished);
    finished.clear();
    lock.unlock();
    for (auto& t : done) t.join();
    lock.lock();
  }

  // Called with the lock held. When the system refuses another thread the
  // job stays queued for the threads already running.
  void start_thread() {
    try {
      std::thread t([this] { run(); });
      auto id = t.get_id();
      threads.emplace(id, std::move(t));
    } catch (const std::system_error&) {
      work_cv.notify_one();
    }
  }

  void run() {
    {
      // Thread names are limited to 15 characters.
      std::string short_name = name.substr(0, 15);
      pthread_setname_np(pthread_self(), short_name.c_str());
    }
    std::unique_lock lock(mutex);
    for (;;) {
      if (queue.empty()) {
        if (stopping) break;
        ++idle;
        bool got = work_cv.wait_for(lock, idle_timeout, [&] { return !queue.empty() || stopping; });
        --idle;
        if (!got) break;  // idle too long: leave
        continue;
      }
      auto job = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      try {
        job();
      } catch (...) {
        // A posted job has nobody to report to (submitted ones keep their
        // exception in the future); it must not take the thread down with it.
      }
      job = nullptr;
      lock.lock();
    }
    auto self = threads.find(std::this_thread::get_id());
    finished.push_back(std::move(self->second));
    threads.erase(self);
    exit_cv.notify_all();
  }
};

Pool::Pool(std::string name, std::size_t max_threads, std::chrono::milliseconds idle_timeout)
    : impl_(std::make_unique<Impl>()) {
  impl_->name = std::move(name);
  impl_->max_threads = std::max<std::size_t>(1, max_threads);
  impl_->idle_timeout = idle_timeout;
}

Pool::~Pool() {
  std::unique_lock lock(impl_->mutex);
  impl_->stopping = true;
  impl_->work_cv.notify_all();
  impl_->exit_cv.wait(lock, [&] { return impl_->threads.empty(); });
  impl_->reap(lock);
}

void Pool::post(std::function<void()> job) {
  std::unique_lock lock(impl_->mutex);
  impl_->reap(lock);
  impl_->queue.push_back(std::move(job));
  if (impl_->queue.size() > impl_->idle && impl_->threads.size() < impl_->max_threads) {
    impl_->start_thread();
  } else {
    impl_->work_cv.notify_one();
  }
}

std::size_t Pool::thread_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->threads.size();
}

std::size_t Pool::max_threads() const { return impl_->max_threads; }

// Both pools live for the whole process: background loops may still run when
// static destructors start, and the process ending takes their threads down.
Pool& workers() {
  static Pool* pool = new Pool("corvane-worker", std::max(64u, 4 * std::thread::hardware_concurrency()));
  return *pool;
}

Pool& blocking_pool() {
  static Pool* pool = new Pool("corvane-block", 512);
  return *pool;
}

}  // namespace corvane::base::rt
