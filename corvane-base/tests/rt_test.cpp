// SPDX-License-Identifier: MIT
// Concurrency tests of the runtime. Races are provoked with many threads and
// repeated rounds; a lost wake-up or deadlock shows as a hang that CTest
// reports. Nothing here asserts on elapsed time.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "corvane/base/rt/cancellation.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/rt/sync.hpp"
#include "corvane/base/rt/timer.hpp"

namespace corvane::base::rt {
namespace {

using namespace std::chrono_literals;

// Waits for a condition other threads bring about; false instead of hanging.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Counts how many threads are inside a section at once.
struct Meter {
  std::atomic<int> current{0};
  std::atomic<int> peak{0};
  void enter() {
    int now = ++current;
    int seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
  }
  void leave() { --current; }
};

void join_all(std::vector<std::thread>& threads) {
  for (auto& t : threads) t.join();
  threads.clear();
}

// --- CancellationToken -------------------------------------------------------

TEST(CancellationToken, ConcurrentCancelWakesEveryWaiterAndRunsEachCallbackOnce) {
  constexpr int kWaiters = 12;
  constexpr int kCancellers = 4;
  for (int round = 0; round < 100; ++round) {
    CancellationToken token;
    std::atomic<int> woken{0};
    std::atomic<int> callbacks{0};
    std::atomic<int> registered{0};
    // Kept until every canceller is done: a dropped registration does not run.
    std::vector<CancelRegistration> registrations(kWaiters);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWaiters; ++i) {
      threads.emplace_back([&, i] {
        switch (i % 4) {
          case 0:
            token.wait();
            ++woken;
            break;
          case 1:
            if (token.wait_for(1h)) ++woken;
            break;
          case 2:
            if (!sleep_for(1h, token)) ++woken;
            break;
          default: {
            registrations[i] = token.on_cancel([&] { ++callbacks; });
            ++registered;
            token.wait();
            ++woken;
          }
        }
      });
    }
    for (int i = 0; i < kCancellers; ++i) threads.emplace_back([&] { token.cancel(); });
    join_all(threads);
    EXPECT_EQ(woken.load(), kWaiters);
    EXPECT_EQ(callbacks.load(), registered.load());
    EXPECT_TRUE(token.is_cancelled());
  }
}

// The thread that wakes a waiter must not touch the object afterwards: the
// waiter may destroy it as soon as it is awake.
TEST(CancellationToken, WokenWaiterMayDestroyWhatWokeIt) {
  for (int round = 0; round < 500; ++round) {
    auto token = std::make_unique<CancellationToken>();
    auto semaphore = std::make_unique<Semaphore>(0);
    std::thread waker([token = token.get(), semaphore = semaphore.get()] {
      semaphore->release();
      token->cancel();
    });
    semaphore->acquire();
    semaphore.reset();
    token->wait();
    token.reset();
    waker.join();
  }
}

TEST(CancellationToken, CallbacksMayReenterTheTokenAndRunInOrder) {
  CancellationToken token;
  std::vector<int> order;
  CancelRegistration self;
  auto first = token.on_cancel([&] {
    order.push_back(1);
    token.cancel();  // a second cancel returns at once
    // Registering on a cancelled token runs the callback right here.
    auto nested = token.on_cancel([&] { order.push_back(2); });
  });
  auto thrower = token.on_cancel([] { throw std::runtime_error("callback failed"); });
  self = token.on_cancel([&] {
    order.push_back(3);
    self.reset();  // resetting one's own registration from inside returns at once
  });
  auto dropped = token.on_cancel([&] { order.push_back(99); });
  dropped.reset();
  token.cancel();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

  // On a cancelled token the callback runs on the caller's thread.
  std::thread::id ran_on;
  auto late = token.on_cancel([&] { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(CancellationToken, ResetWaitsForACallbackRunningElsewhere) {
  CancellationToken token;
  CancellationToken callback_started;
  CancellationToken release_callback;
  std::atomic<bool> callback_finished{false};
  std::atomic<bool> reset_returned{false};
  bool finished_when_reset_returned = false;

  auto registration = token.on_cancel([&] {
    callback_started.cancel();
    release_callback.wait();
    callback_finished = true;
  });
  std::thread canceller([&] { token.cancel(); });
  callback_started.wait();
  std::thread resetter([&] {
    registration.reset();
    finished_when_reset_returned = callback_finished.load();
    reset_returned = true;
  });
  // Give a wrong reset every chance to return early.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(reset_returned.load());
  release_callback.cancel();
  resetter.join();
  canceller.join();
  EXPECT_TRUE(finished_when_reset_returned);
}

TEST(CancellationToken, DeferredCancelMarksAtOnceAndRunsCallbacksLater) {
  CancellationToken token;
  int ran = 0;
  auto registration = token.on_cancel([&] { ++ran; });
  {
    auto deferred = token.cancel_deferred();
    EXPECT_TRUE(static_cast<bool>(deferred));
    EXPECT_TRUE(token.is_cancelled());
    token.wait();  // waiters need no callback
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(static_cast<bool>(token.cancel_deferred()));  // already cancelled
  }
  EXPECT_EQ(ran, 1);
}

TEST(CancellationToken, ChildFollowsParentButNeverTheOtherWay) {
  CancellationToken parent;
  auto child = parent.child();
  auto grandchild = child.child();
  auto sibling = parent.child();
  sibling.cancel();
  EXPECT_FALSE(parent.is_cancelled());
  EXPECT_FALSE(child.is_cancelled());

  // Many short-lived children come and go without touching the parent.
  for (int i = 0; i < 1000; ++i) (void)parent.child();

  std::thread waiter([&] { grandchild.wait(); });
  parent.cancel();
  waiter.join();
  EXPECT_TRUE(child.is_cancelled());
  EXPECT_TRUE(grandchild.is_cancelled());
  EXPECT_TRUE(parent.child().is_cancelled());
}

TEST(CancellationToken, ChildMadeWhileParentIsCancelledEndsCancelled) {
  for (int round = 0; round < 300; ++round) {
    CancellationToken parent;
    std::optional<CancellationToken> child;
    std::thread maker([&] { child = parent.child(); });
    std::thread canceller([&] { parent.cancel(); });
    maker.join();
    canceller.join();
    EXPECT_TRUE(child->is_cancelled());
  }
}

TEST(CancellationToken, MovedFromTokenStillSharesTheState) {
  CancellationToken a;
  CancellationToken b = std::move(a);
  a.cancel();  // NOLINT(bugprone-use-after-move): a moved token stays usable
  EXPECT_TRUE(b.is_cancelled());
  EXPECT_TRUE(a.same_as(b));
}

TEST(CancellationToken, SleepEndsEarlyOnlyWhenCancelled) {
  CancellationToken token;
  EXPECT_TRUE(sleep_for(1ms, token));
  std::optional<bool> slept;
  std::thread sleeper([&] { slept = sleep_for(1h, token); });
  token.cancel();
  sleeper.join();
  EXPECT_EQ(slept, false);
  EXPECT_TRUE(token.wait_for(std::chrono::nanoseconds::max()));
}

// --- Semaphore ---------------------------------------------------------------

TEST(Semaphore, NeverHasMoreHoldersThanPermits) {
  constexpr std::size_t kPermits = 3;
  Semaphore semaphore(kPermits);
  CancellationToken never;
  Meter meter;
  std::vector<std::thread> threads;
  for (int t = 0; t < 12; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        std::optional<Permit> permit;
        switch ((t + i) % 3) {
          case 0: permit = semaphore.acquire(); break;
          case 1: permit = semaphore.acquire(never); break;
          default: permit = semaphore.try_acquire();
        }
        if (!permit) continue;
        meter.enter();
        std::this_thread::yield();
        meter.leave();
      }
    });
  }
  join_all(threads);
  EXPECT_LE(meter.peak.load(), static_cast<int>(kPermits));
  EXPECT_GE(meter.peak.load(), 1);
  EXPECT_EQ(semaphore.available(), kPermits);
}

TEST(Semaphore, CancelledWaitersLeaveWithoutSwallowingPermits) {
  constexpr int kPlain = 4;
  constexpr int kCancellable = 4;
  for (int round = 0; round < 100; ++round) {
    Semaphore semaphore(0);
    CancellationToken token;
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    std::vector<Permit> held(kPlain);
    for (int i = 0; i < kPlain; ++i) threads.emplace_back([&, i] { held[i] = semaphore.acquire(); });
    for (int i = 0; i < kCancellable; ++i) {
      threads.emplace_back([&] {
        // A permit taken before the cancel goes straight back.
        if (!semaphore.acquire(token)) ++refused;
      });
    }
    threads.emplace_back([&] { token.cancel(); });
    threads.emplace_back([&] {
      for (int i = 0; i < kPlain; ++i) semaphore.release();
    });
    join_all(threads);  // every plain waiter got its permit
    EXPECT_EQ(semaphore.available(), 0u);
    held.clear();
    EXPECT_EQ(semaphore.available(), static_cast<std::size_t>(kPlain));
  }
  Semaphore free_permits(2);
  CancellationToken cancelled;
  cancelled.cancel();
  EXPECT_FALSE(free_permits.acquire(cancelled).has_value());
  EXPECT_EQ(free_permits.available(), 2u);
}

// A waiter whose token is cancelled must pass on a wake-up it cannot use.
// The token's callbacks are held back, so the wake-up that `give` sends is the
// only one: the plain waiter must get what was given even when that wake-up
// reached the cancelled waiter.
void expect_wake_up_passed_on(const std::function<bool(const CancellationToken&)>& wait,
                              const std::function<void()>& give) {
  CancellationToken token;
  CancellationToken rescue;
  std::atomic<bool> plain_got{false};
  std::thread cancelled_waiter([&] { EXPECT_FALSE(wait(token)); });
  std::this_thread::sleep_for(5ms);  // first in line for the wake-up
  std::thread plain_waiter([&] { plain_got = wait(rescue); });
  std::this_thread::sleep_for(5ms);
  {
    auto held_back = token.cancel_deferred();
    give();
    EXPECT_TRUE(eventually([&] { return plain_got.load(); }, 5s));
    rescue.cancel();  // frees a stuck waiter so that a failure does not hang
  }
  cancelled_waiter.join();
  plain_waiter.join();
}

TEST(Semaphore, CancelledWaiterPassesOnAWakeUpItCannotUse) {
  for (int round = 0; round < 3; ++round) {
    Semaphore semaphore(0);
    expect_wake_up_passed_on([&](const CancellationToken& t) { return semaphore.acquire(t).has_value(); },
                             [&] { semaphore.release(); });
  }
}

// --- Channel -----------------------------------------------------------------

TEST(Channel, CancelledReceiverOrSenderPassesOnAWakeUpItCannotUse) {
  for (int round = 0; round < 3; ++round) {
    Channel<int> empty;
    expect_wake_up_passed_on([&](const CancellationToken& t) { return empty.recv(t).has_value(); },
                             [&] { empty.send(1); });
    Channel<int> full(1);
    full.send(0);
    expect_wake_up_passed_on([&](const CancellationToken& t) { return full.send(1, t); },
                             [&] { full.try_recv(); });
  }
}

TEST(Channel, ManyProducersAndConsumersDeliverEveryItemExactlyOnce) {
  constexpr int kProducers = 4;
  constexpr int kConsumers = 4;
  constexpr int kPerProducer = 5000;
  Channel<int> channel(4);
  CancellationToken never;
  std::vector<std::atomic<int>> seen(kProducers * kPerProducer);
  std::vector<std::thread> producers;
  std::vector<std::thread> consumers;
  for (int c = 0; c < kConsumers; ++c) {
    consumers.emplace_back([&, c] {
      for (;;) {
        auto v = c % 2 == 0 ? channel.recv() : channel.recv(never);
        if (!v) return;
        ++seen[*v];
      }
    });
  }
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        int v = p * kPerProducer + i;
        ASSERT_TRUE(i % 2 == 0 ? channel.send(v) : channel.send(v, never));
      }
    });
  }
  join_all(producers);
  channel.close();
  join_all(consumers);
  for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i].load(), 1) << "item " << i;
  EXPECT_EQ(channel.size(), 0u);
}

TEST(Channel, CloseRefusesSendsAndLetsReceiversDrain) {
  Channel<int> channel;
  CancellationToken never;
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(channel.send(i));
  channel.close();
  EXPECT_TRUE(channel.is_closed());
  EXPECT_FALSE(channel.send(4));
  EXPECT_FALSE(channel.send(4, never));
  EXPECT_FALSE(channel.try_send(4));
  EXPECT_EQ(channel.recv(), 1);
  EXPECT_EQ(channel.recv(never), 2);
  EXPECT_EQ(channel.recv_for(1h), 3);
  EXPECT_EQ(channel.recv(), std::nullopt);
  EXPECT_EQ(channel.try_recv(), std::nullopt);

  // Blocked senders and receivers are released by close.
  Channel<int> full(1);
  ASSERT_TRUE(full.try_send(0));
  EXPECT_FALSE(full.try_send(1));
  Channel<int> empty;
  std::optional<bool> sent;
  std::optional<std::optional<int>> received;
  std::thread sender([&] { sent = full.send(1); });
  std::thread receiver([&] { received = empty.recv(); });
  full.close();
  empty.close();
  sender.join();
  receiver.join();
  EXPECT_EQ(sent, false);
  ASSERT_TRUE(received.has_value());
  EXPECT_FALSE(received->has_value());
  EXPECT_EQ(empty.recv_for(1ms), std::nullopt);
}

TEST(Channel, CancelEndsBlockedSendAndRecvWithoutLosingItems) {
  for (int round = 0; round < 100; ++round) {
    Channel<int> channel(1);
    CancellationToken token;
    constexpr int kItems = 50;
    std::atomic<int> received{0};
    std::vector<std::thread> threads;
    // Cancellable receivers race plain ones; every item must still arrive.
    for (int i = 0; i < 3; ++i) {
      threads.emplace_back([&] {
        while (channel.recv(token)) ++received;
      });
      threads.emplace_back([&] {
        while (channel.recv()) ++received;
      });
    }
    std::thread producer([&] {
      for (int i = 0; i < kItems; ++i) channel.send(i);
      channel.close();
    });
    token.cancel();
    producer.join();
    join_all(threads);
    EXPECT_EQ(received.load(), kItems);
  }

  Channel<int> full(1);
  ASSERT_TRUE(full.send(0));
  CancellationToken token;
  std::optional<bool> sent;
  std::optional<std::optional<int>> received;
  Channel<int> empty;
  std::thread sender([&] { sent = full.send(1, token); });
  std::thread receiver([&] { received = empty.recv(token); });
  token.cancel();
  sender.join();
  receiver.join();
  EXPECT_EQ(sent, false);
  ASSERT_TRUE(received.has_value());
  EXPECT_FALSE(received->has_value());
  EXPECT_EQ(full.size(), 1u);
}

// --- Pool --------------------------------------------------------------------

TEST(Pool, GrowsOnDemandUpToItsBound) {
  Pool pool("test-bound", 4);
  CancellationToken gate;
  Meter meter;
  std::vector<std::future<void>> done;
  for (int i = 0; i < 8; ++i) {
    done.push_back(pool.submit([&] {
      meter.enter();
      gate.wait();
      meter.leave();
    }));
  }
  ASSERT_TRUE(eventually([&] { return meter.current.load() == 4; }));
  EXPECT_EQ(pool.thread_count(), 4u);
  gate.cancel();
  for (auto& f : done) f.get();
  EXPECT_EQ(meter.peak.load(), 4);
  EXPECT_EQ(pool.max_threads(), 4u);
}

TEST(Pool, TasksWaitingOnTasksDoNotDeadlock) {
  Pool pool("test-nested", 8);
  std::function<int(int)> nest = [&](int depth) {
    if (depth == 0) return 0;
    return pool.submit([&, depth] { return nest(depth - 1); }).get() + 1;
  };
  // Seven tasks wait on the one below them at the deepest point.
  EXPECT_EQ(pool.submit([&] { return nest(7); }).get(), 7);

  // The shared worker pool: fan-out tasks that each wait on a sub-task.
  std::vector<std::future<int>> outer;
  for (int i = 0; i < 16; ++i) {
    outer.push_back(spawn([i] { return spawn([i] { return i * 2; }).get(); }));
  }
  for (int i = 0; i < 16; ++i) EXPECT_EQ(outer[i].get(), i * 2);
}

TEST(Pool, IdleThreadsLeaveAndThePoolKeepsWorking) {
  Pool pool("test-idle", 4, 5ms);
  std::vector<std::future<int>> results;
  for (int i = 0; i < 4; ++i) results.push_back(pool.submit([i] { return i; }));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(results[i].get(), i);
  ASSERT_TRUE(eventually([&] { return pool.thread_count() == 0; }));
  // A job posted after every thread left starts a new one.
  pool.post([] { throw std::runtime_error("dropped"); });
  EXPECT_EQ(pool.submit([] { return 5; }).get(), 5);
}

TEST(Pool, DestructorFinishesQueuedJobs) {
  std::atomic<int> ran{0};
  {
    Pool pool("test-drain", 2);
    for (int i = 0; i < 200; ++i) pool.post([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 200);
}

TEST(RunBlocking, PassesResultsAndTurnsExceptionsIntoJoinErrors) {
  auto value = run_blocking([] { return 41 + 1; });
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, 42);

  auto passed =
      run_blocking([]() -> Result<int> { return std::unexpected(LauncherError::from_join_error("x")); });
  ASSERT_FALSE(passed.has_value());
  EXPECT_EQ(passed.error().display(), "Join error: x");

  int side_effect = 0;
  Status status = run_blocking([&] { side_effect = 1; });
  EXPECT_TRUE(status.has_value());
  EXPECT_EQ(side_effect, 1);

  struct Case {
    std::function<void()> body;
    std::string display;
  };
  for (const auto& c : std::vector<Case>{{[] { throw std::runtime_error("boom"); }, "Join error: boom"},
                                         {[] { throw 7; }, "Join error: task panicked"}}) {
    auto as_value = run_blocking([&]() -> int {
      c.body();
      return 0;
    });
    ASSERT_FALSE(as_value.has_value());
    EXPECT_EQ(as_value.error().code(), "TASK_ERROR");
    EXPECT_EQ(as_value.error().display(), c.display);
    auto as_status = run_blocking(c.body);
    ASSERT_FALSE(as_status.has_value());
    EXPECT_EQ(as_status.error().display(), c.display);
  }
}

// --- Timers ------------------------------------------------------------------

TEST(Timer, RunAfterRunsOnceUnlessCancelledFirst) {
  CancellationToken ran;
  run_after(1ms, [&] { ran.cancel(); });
  ran.wait();

  CancellationToken token;
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  run_after(
      1h, [held = std::move(held)] { ++*held; }, token);
  EXPECT_FALSE(watch.expired());
  token.cancel();
  EXPECT_TRUE(watch.expired());  // the pending call is gone with the cancel

  CancellationToken cancelled;
  cancelled.cancel();
  bool called = false;
  run_after(
      0ns, [&] { called = true; }, cancelled);
  EXPECT_FALSE(called);
}

TEST(Timer, RunEveryNeverOverlapsAndStopsOnCancel) {
  CancellationToken token;
  Meter meter;
  std::atomic<int> runs{0};
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  // Each run outlasts the period, so a later run would overlap if it could.
  run_every(
      100us,
      [&, held = std::move(held)] {
        meter.enter();
        std::this_thread::sleep_for(1ms);
        meter.leave();
        if (++runs == 5) token.cancel();
      },
      token);
  token.wait();
  ASSERT_TRUE(eventually([&] { return watch.expired(); }));
  EXPECT_EQ(runs.load(), 5);
  EXPECT_EQ(meter.peak.load(), 1);

  CancellationToken outside;
  auto kept = std::make_shared<int>(0);
  std::weak_ptr<int> kept_watch = kept;
  run_every(
      1h, [kept = std::move(kept)] {}, outside);
  outside.cancel();
  EXPECT_TRUE(kept_watch.expired());
}

}  // namespace
}  // namespace corvane::base::rt
