// SPDX-License-Identifier: MIT
// The process-wide runtime: a worker pool for command tasks and a bounded
// blocking pool for database statements, archive and file work.
//
// Tasks are plain callables run on pool threads; "awaiting" a task means
// waiting on its future. A pool starts a thread whenever a job is queued and
// no idle thread is left to take it, up to its bound, so a task that waits for
// another task does not starve the pool as long as fewer than `max_threads`
// tasks wait at once. Threads idle for `idle_timeout` leave; they are joined
// by the next `post` or by the destructor.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>

#include "corvane/base/error.hpp"

namespace corvane::base::rt {

class Pool {
 public:
  Pool(std::string name, std::size_t max_threads,
       std::chrono::milliseconds idle_timeout = std::chrono::seconds(10));
  ~Pool();  // finishes queued jobs, then joins every thread
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Queues a job. An exception that escapes a posted job is dropped; use
  // `submit` to get it back.
  void post(std::function<void()> job);

  template <class F>
  auto submit(F&& f) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
    using R = std::invoke_result_t<std::decay_t<F>>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
    auto future = task->get_future();
    post([task] { (*task)(); });
    return future;
  }

  // Threads started and not yet left (busy or idle).
  std::size_t thread_count() const;
  std::size_t max_threads() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The worker pool (command tasks, background loops).
Pool& workers();
// The blocking pool (database, archives, hashing, directory walks).
Pool& blocking_pool();

// Runs `f` on the worker pool.
template <class F>
auto spawn(F&& f) {
  return workers().submit(std::forward<F>(f));
}

template <class T>
struct is_expected : std::false_type {};
template <class T, class E>
struct is_expected<std::expected<T, E>> : std::true_type {};

// Runs `f` as one job on the blocking pool and waits for it. A job that throws
// becomes `LauncherError::Join` holding the exception's text. When `f` already
// returns a Result, that Result is passed through.
template <class F>
auto run_blocking(F&& f) {
  using R = std::invoke_result_t<std::decay_t<F>>;
  auto future = blocking_pool().submit(std::forward<F>(f));
  auto join_text = [](std::exception_ptr ep) -> std::string {
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "task panicked";
    }
  };
  if constexpr (is_expected<R>::value) {
    try {
      return future.get();
    } catch (...) {
      return R(std::unexpected(LauncherError::from_join_error(join_text(std::current_exception()))));
    }
  } else if constexpr (std::is_void_v<R>) {
    try {
      future.get();
      return Status{};
    } catch (...) {
      return Status(std::unexpected(LauncherError::from_join_error(join_text(std::current_exception()))));
    }
  } else {
    try {
      return Result<R>(future.get());
    } catch (...) {
      return Result<R>(std::unexpected(LauncherError::from_join_error(join_text(std::current_exception()))));
    }
  }
}

}  // namespace corvane::base::rt
