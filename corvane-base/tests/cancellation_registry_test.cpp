// SPDX-License-Identifier: MIT
#include "corvane/base/cancellation_registry.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "corvane/base/log.hpp"

namespace corvane::base {
namespace {

using namespace std::chrono_literals;
using log::Level;

constexpr std::string_view kTarget = "corvane_base::cancellation";

// "LEVEL message" for every line of the registry's target, in order.
std::vector<std::string> logged(const log::Capture& capture) {
  std::vector<std::string> out;
  for (const auto& line : capture.lines(kTarget)) {
    out.push_back(std::string(log::level_name(line.level)) + " " + line.message);
  }
  return out;
}

// Runs `work` on a thread of its own; false when it has not finished within
// a generous limit, which means it deadlocked (the stuck thread is left behind
// rather than hanging the whole test run).
bool finishes(std::function<void()> work) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread([work = std::move(work), done] {
    work();
    *done = true;
  }).detach();
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!*done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  return *done;
}

TEST(CancellationRegistry, RegisteringAgainCancelsOnlyAnActiveToken) {
  CancellationRegistry registry;
  log::Capture capture;
  auto first = registry.register_cancellation_token("op");
  auto second = registry.register_cancellation_token("op");
  EXPECT_TRUE(first.is_cancelled());
  EXPECT_FALSE(second.is_cancelled());
  EXPECT_TRUE(registry.is_operation_active("op"));
  second.cancel();
  auto third = registry.register_cancellation_token("op");
  EXPECT_FALSE(third.is_cancelled());
  EXPECT_TRUE(registry.get_cancellation_token("op")->same_as(third));
  EXPECT_EQ(logged(capture), (std::vector<std::string>{
                                 "DEBUG Created cancellation token for: op",
                                 "WARN Replaced active cancellation token for: op (old token cancelled)",
                                 "DEBUG Created cancellation token for: op",
                                 "DEBUG Created cancellation token for: op",
                             }));
}

TEST(CancellationRegistry, PrunesCancelledEntriesOnlyAboveFifty) {
  CancellationRegistry registry;
  std::vector<rt::CancellationToken> tokens;
  for (int i = 0; i < 49; ++i)
    tokens.push_back(registry.register_cancellation_token(fmt::format("op-{}", i)));
  for (int i : {3, 17, 40}) tokens[i].cancel();

  log::Capture capture;
  registry.register_cancellation_token("op-49");  // 50 entries: nothing pruned
  EXPECT_FALSE(capture.any_contains("Auto-cleaned"));
  EXPECT_TRUE(registry.get_cancellation_token("op-17").has_value());

  registry.register_cancellation_token("op-50");  // 51 entries, 3 of them cancelled
  EXPECT_TRUE(capture.contains(Level::Debug, "Auto-cleaned 3 stale tokens (registry was 51 entries)"));
  for (int i : {3, 17, 40})
    EXPECT_FALSE(registry.get_cancellation_token(fmt::format("op-{}", i)).has_value());
  EXPECT_TRUE(registry.is_operation_active("op-50"));
  EXPECT_TRUE(registry.is_operation_active("op-0"));
}

TEST(CancellationRegistry, CancelRegisteredOperation) {
  CancellationRegistry registry;
  log::Capture capture;
  EXPECT_FALSE(registry.cancel_registered_operation("unknown"));

  auto active = registry.register_cancellation_token("active");
  EXPECT_TRUE(registry.cancel_registered_operation("active"));
  EXPECT_TRUE(active.is_cancelled());

  auto done = registry.register_cancellation_token("done");
  done.cancel();
  EXPECT_TRUE(registry.cancel_registered_operation("done"));
  EXPECT_FALSE(registry.get_cancellation_token("done").has_value());
  EXPECT_FALSE(registry.get_cancellation_token("active").has_value());

  EXPECT_EQ(logged(capture), (std::vector<std::string>{
                                 "WARN No token found for operation: unknown",
                                 "DEBUG Created cancellation token for: active",
                                 "INFO Cancelled and removed operation: active",
                                 "DEBUG Created cancellation token for: done",
                                 "DEBUG Removed already-cancelled operation: done",
                             }));
}

TEST(CancellationRegistry, RemoveAndInsertNeverCancel) {
  CancellationRegistry registry;
  log::Capture capture;
  auto registered = registry.register_cancellation_token("op");
  registry.remove_cancellation_token("op");
  registry.remove_cancellation_token("op");
  EXPECT_FALSE(registered.is_cancelled());
  EXPECT_FALSE(registry.is_operation_active("op"));

  rt::CancellationToken mine;
  rt::CancellationToken replacement;
  registry.insert_cancellation_token("download", mine);
  registry.insert_cancellation_token("download", replacement);
  EXPECT_FALSE(mine.is_cancelled());
  EXPECT_TRUE(registry.get_cancellation_token("download")->same_as(replacement));

  EXPECT_EQ(logged(capture), (std::vector<std::string>{
                                 "DEBUG Created cancellation token for: op",
                                 "DEBUG Removed cancellation token for: op",
                                 "DEBUG Removed cancellation token for: op",
                             }));
}

TEST(CancellationRegistry, CancelBySuffixTouchesOnlyActiveMatchingIds) {
  CancellationRegistry registry;
  auto x = registry.register_cancellation_token("x-abc");
  auto y = registry.register_cancellation_token("y-abc");
  y.cancel();
  auto exact = registry.register_cancellation_token("abc");
  auto longer = registry.register_cancellation_token("abcd");

  log::Capture capture;
  auto ids = registry.cancel_operations_by_suffix("abc");
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), (std::set<std::string>{"x-abc", "abc"}));
  EXPECT_TRUE(x.is_cancelled());
  EXPECT_TRUE(exact.is_cancelled());
  EXPECT_FALSE(longer.is_cancelled());
  EXPECT_FALSE(registry.get_cancellation_token("x-abc").has_value());
  EXPECT_TRUE(registry.get_cancellation_token("y-abc").has_value());
  EXPECT_TRUE(registry.is_operation_active("abcd"));
  EXPECT_TRUE(capture.contains(Level::Info, "Cancelled and removed operation by suffix: x-abc"));
  EXPECT_TRUE(capture.contains(Level::Info, "Cancelled and removed operation by suffix: abc"));
  EXPECT_EQ(capture.lines(kTarget).size(), 2u);
  EXPECT_TRUE(registry.cancel_operations_by_suffix("zzz").empty());
}

TEST(CancellationRegistry, TryRegisterAndRenewReplaceOnlyCancelledTokens) {
  CancellationRegistry registry;
  log::Capture capture;
  auto first = registry.try_register_cancellation_token("op");
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(registry.try_register_cancellation_token("op").has_value());
  first->cancel();
  auto second = registry.try_register_cancellation_token("op");
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(second->is_cancelled());
  EXPECT_TRUE(logged(capture).empty());

  second->cancel();
  auto as_is = registry.get_cancellation_token("op");
  ASSERT_TRUE(as_is.has_value());
  EXPECT_TRUE(as_is->is_cancelled());
  auto renewed = registry.get_or_renew_cancellation_token("op");
  EXPECT_FALSE(renewed.is_cancelled());
  EXPECT_TRUE(registry.get_or_renew_cancellation_token("op").same_as(renewed));
  auto fresh = registry.get_or_renew_cancellation_token("new");
  EXPECT_TRUE(registry.is_operation_active("new"));
  EXPECT_FALSE(registry.get_cancellation_token("missing").has_value());

  EXPECT_EQ(logged(capture),
            (std::vector<std::string>{"DEBUG Replacing cancelled token for: op with fresh one"}));
}

// Cancelling runs the tokens' callbacks; a callback that calls back into the
// registry must not find it locked.
TEST(CancellationRegistry, CallbacksMayCallBackIntoTheRegistry) {
  struct World {
    CancellationRegistry registry;
    std::vector<rt::CancellationToken> children;
    std::vector<rt::CancelRegistration> registrations;
  };
  // Leaked on a deadlock: releasing the registrations would wait for the
  // stuck callback.
  auto world = std::make_unique<World>();
  auto& registry = world->registry;
  auto reenter = [&](const rt::CancellationToken& token, std::string id) {
    world->registrations.push_back(token.on_cancel([&registry, id] {
      registry.remove_cancellation_token(id);
      registry.register_cancellation_token(id + "-retry");
      registry.cancel_operations_by_suffix("-none");
    }));
  };
  struct Case {
    std::string id;
    std::function<void()> cancel;
  };
  std::vector<Case> cases{
      {"a", [&] { registry.cancel_registered_operation("a"); }},
      {"b", [&] { registry.register_cancellation_token("b"); }},
      {"c-inst", [&] { registry.cancel_operations_by_suffix("-inst"); }},
  };
  for (const auto& c : cases) {
    auto token = registry.register_cancellation_token(c.id);
    reenter(token, c.id);
    world->children.push_back(token.child());
    reenter(world->children.back(), c.id);  // through a child token too
    if (!finishes(c.cancel)) {
      ADD_FAILURE() << "deadlock cancelling " << c.id;
      world.release();
      return;
    }
    EXPECT_TRUE(token.is_cancelled()) << c.id;
    EXPECT_TRUE(registry.is_operation_active(c.id + "-retry")) << c.id;
  }
}

TEST(CancellationRegistry, ConcurrentRegistrationsLeaveExactlyOneActiveToken) {
  CancellationRegistry registry;
  constexpr int kThreads = 8;
  constexpr int kEach = 200;
  std::vector<std::vector<rt::CancellationToken>> made(kThreads);
  std::atomic<int> handed_out{0};
  std::atomic<int> holders{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        made[t].push_back(registry.register_cancellation_token("shared"));
        // At most one thread at a time holds an active token for "solo".
        if (auto solo = registry.try_register_cancellation_token("solo")) {
          ++handed_out;
          EXPECT_EQ(++holders, 1);
          --holders;
          EXPECT_TRUE(registry.cancel_registered_operation("solo"));
          EXPECT_TRUE(solo->is_cancelled());
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  int active = 0;
  for (const auto& tokens : made) {
    for (const auto& token : tokens) active += token.is_cancelled() ? 0 : 1;
  }
  EXPECT_EQ(active, 1);
  EXPECT_FALSE(registry.get_cancellation_token("shared")->is_cancelled());
  EXPECT_GE(handed_out.load(), 1);
}

TEST(CancellationRegistry, ProcessWideRegistryServesTheFreeFunctions) {
  auto token = register_cancellation_token("registry-test-op-inst1");
  EXPECT_TRUE(is_operation_active("registry-test-op-inst1"));
  EXPECT_TRUE(get_cancellation_token("registry-test-op-inst1")->same_as(token));
  EXPECT_EQ(cancel_operations_by_suffix("-inst1"), (std::vector<std::string>{"registry-test-op-inst1"}));
  EXPECT_TRUE(token.is_cancelled());
  auto again = try_register_cancellation_token("registry-test-op-inst1");
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(get_or_renew_cancellation_token("registry-test-op-inst1").same_as(*again));
  insert_cancellation_token("registry-test-other", rt::CancellationToken());
  EXPECT_TRUE(cancel_registered_operation("registry-test-other"));
  remove_cancellation_token("registry-test-op-inst1");
  EXPECT_FALSE(is_operation_active("registry-test-op-inst1"));
}

}  // namespace
}  // namespace corvane::base
