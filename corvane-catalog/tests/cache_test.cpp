// SPDX-License-Identifier: MIT
// The response cache's storage policy, lookups, key locks, get-or-fetch and
// clean-up, and the rate limiter, on a clock the tests move by hand.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/catalog/cache/api_cache.hpp"
#include "corvane/catalog/cache/get_or_fetch.hpp"
#include "corvane/catalog/cache/rate_limiter.hpp"

namespace corvane::catalog {
namespace {

using namespace std::chrono_literals;

// A monotonic clock that moves only when told.
class ManualClock {
 public:
  MonotonicClock clock() const {
    return [now = now_] { return Instant(std::chrono::nanoseconds(now->load())); };
  }
  Instant now() const { return Instant(std::chrono::nanoseconds(now_->load())); }
  void advance(std::chrono::nanoseconds by) { *now_ += by.count(); }

 private:
  std::shared_ptr<std::atomic<std::int64_t>> now_ =
      std::make_shared<std::atomic<std::int64_t>>(1'000'000'000);
};

class CacheTest : public ::testing::Test {
 protected:
  CacheStore& store() { return cache_.store->store; }
  void put(const std::string& key, std::chrono::seconds ttl, std::string json = "1") {
    insert_cache_entry(store(), key, CacheEntry{std::move(json), clock_.now() + ttl, 0});
  }
  void fill(std::size_t n, std::chrono::seconds ttl = 100s) {
    for (std::size_t i = 0; i < n; ++i) put("k" + std::to_string(i), ttl);
  }

  ManualClock clock_;
  ApiCache cache_ = create_api_cache(1000, clock_.clock());
};

TEST_F(CacheTest, AFullStoreEvictsTheLeastRecentlyUsedEntry) {
  fill(1000);
  // A hit makes the oldest entry the newest.
  ASSERT_EQ(cache_lookup<int>(cache_, "k0"), 1);
  put("new", 100s);
  EXPECT_EQ(store().entries.size(), 1000u);
  EXPECT_TRUE(store().entries.contains("k0"));
  EXPECT_FALSE(store().entries.contains("k1"));
  EXPECT_TRUE(store().entries.contains("new"));
}

TEST_F(CacheTest, AFullStoreDropsItsExpiredEntriesBeforeEvictingAny) {
  fill(998);
  put("stale-a", 10s);
  put("stale-b", 20s);
  clock_.advance(20s);  // stale-b expires exactly now
  put("new", 100s);
  EXPECT_EQ(store().entries.size(), 999u);
  EXPECT_TRUE(store().entries.contains("k0"));
  EXPECT_FALSE(store().entries.contains("stale-a"));
  EXPECT_FALSE(store().entries.contains("stale-b"));
}

TEST_F(CacheTest, StoringAPresentKeyReplacesItWithoutEvicting) {
  fill(1000);
  put("k5", 500s, "2");
  EXPECT_EQ(store().entries.size(), 1000u);
  EXPECT_TRUE(store().entries.contains("k0"));
  EXPECT_EQ(store().entries.at("k5").value_json, "2");
  EXPECT_EQ(store().entries.at("k5").expires_at, clock_.now() + 500s);
  EXPECT_EQ(store().entries.at("k5").last_used, store().use_counter);
}

TEST_F(CacheTest, LookupsGiveOnlyFreshReadableEntriesAndStampOnlyHits) {
  put("fresh", 10s, "7");
  put("text", 10s, R"("seven")");
  put("none", 10s, "null");
  clock_.advance(5s);
  put("later", 6s);
  const std::uint64_t counter = store().use_counter;

  // Unreadable as the asked type: a miss that leaves entry, stamp and counter.
  const std::uint64_t text_stamp = store().entries.at("text").last_used;
  EXPECT_EQ(cache_lookup<int>(cache_, "text"), std::nullopt);
  EXPECT_EQ(store().entries.at("text").last_used, text_stamp);
  EXPECT_EQ(cache_lookup<int>(cache_, "absent"), std::nullopt);
  EXPECT_EQ(store().use_counter, counter);

  // A stored null is a hit whose value is none, not a miss.
  const auto none = cache_lookup<std::optional<std::string>>(cache_, "none");
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(*none, std::nullopt);
  EXPECT_EQ(store().use_counter, counter + 1);
  EXPECT_EQ(store().entries.at("none").last_used, counter + 1);

  clock_.advance(5s);  // "fresh" and the others stored first expire exactly now
  EXPECT_EQ(cache_lookup<int>(cache_, "fresh"), std::nullopt);
  EXPECT_FALSE(store().entries.contains("fresh"));
  EXPECT_EQ(cache_lookup<int>(cache_, "later"), 1);
}

TEST_F(CacheTest, TouchingAnAbsentKeyStillRaisesTheCounter) {
  touch_cache_entry(store(), "absent");
  touch_cache_entry(store(), "absent");
  EXPECT_EQ(store().use_counter, 2u);
}

TEST_F(CacheTest, KeyLocksArePrunedOnlyFromSixtyFourOn) {
  auto held = cache_key_lock(cache_, "held");
  for (int i = 0; i < 62; ++i) (void)cache_key_lock(cache_, "idle" + std::to_string(i));
  ASSERT_EQ(cache_.key_locks->locks.size(), 63u);
  // 63 locks: nothing is pruned, the new key is added.
  auto again = cache_key_lock(cache_, "idle-63");
  EXPECT_EQ(cache_.key_locks->locks.size(), 64u);
  again.reset();
  // 64 locks: every idle one goes before the new key comes in.
  auto next = cache_key_lock(cache_, "next");
  EXPECT_EQ(cache_.key_locks->locks.size(), 2u);
  EXPECT_EQ(cache_key_lock(cache_, "held"), held);
}

TEST_F(CacheTest, ConcurrentMissesOfOneKeyFetchOnce) {
  std::atomic<int> fetches = 0;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto fetch = [&]() -> base::Result<std::string> {
    ++fetches;
    released.wait();
    return std::string("answer");
  };
  std::vector<std::future<base::Result<std::string>>> calls;
  for (int i = 0; i < 20; ++i) {
    calls.push_back(base::rt::spawn([&] { return get_or_fetch(cache_, "k", true, fetch); }));
  }
  while (fetches.load() == 0) std::this_thread::sleep_for(1ms);
  release.set_value();
  for (auto& call : calls) {
    auto result = call.get();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "answer");
  }
  EXPECT_EQ(fetches.load(), 1);
  EXPECT_EQ(store().entries.at("k").expires_at, clock_.now() + kLongTtl);
}

TEST_F(CacheTest, FailuresAndExpiredEntriesAreFetchedAgain) {
  int fetches = 0;
  bool fail = true;
  auto fetch = [&]() -> base::Result<int> {
    ++fetches;
    if (fail) return std::unexpected(base::LauncherError::api_error("HTTP 404: x"));
    return fetches;
  };
  EXPECT_FALSE(get_or_fetch(cache_, "k", false, fetch).has_value());
  EXPECT_TRUE(store().entries.empty());
  fail = false;
  EXPECT_EQ(get_or_fetch(cache_, "k", false, fetch), 2);
  clock_.advance(kShortTtl - 1ns);
  EXPECT_EQ(get_or_fetch(cache_, "k", false, fetch), 2);
  clock_.advance(1ns);
  EXPECT_EQ(get_or_fetch(cache_, "k", false, fetch), 3);
  EXPECT_EQ(fetches, 3);
}

TEST_F(CacheTest, AValueThatCannotBeWrittenIsReturnedButNotStored) {
  int fetches = 0;
  auto fetch = [&]() -> base::Result<std::filesystem::path> {
    ++fetches;
    return std::filesystem::path("bad-\xff-name");
  };
  for (int i = 0; i < 2; ++i) {
    auto result = get_or_fetch(cache_, "path", true, fetch);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::filesystem::path("bad-\xff-name"));
  }
  EXPECT_EQ(fetches, 2);
  EXPECT_TRUE(store().entries.empty());
}

TEST_F(CacheTest, OnlyAMissTakesAToken) {
  RateLimiter limiter(1.0, 1.0, clock_.clock());
  int fetches = 0;
  auto fetch = [&]() -> base::Result<int> { return ++fetches; };
  EXPECT_EQ(get_or_fetch_rate_limited(cache_, "k", limiter, true, fetch), 1);
  // The one token is spent: a second miss would have to wait, a hit does not.
  EXPECT_EQ(get_or_fetch_rate_limited(cache_, "k", limiter, true, fetch), 1);
  EXPECT_TRUE(limiter.try_take_token().has_value());
}

TEST_F(CacheTest, TheCleanUpPassesRightAwayAndDropsOnlyExpiredEntries) {
  put("stale", 1s);
  put("fresh", 100s);
  clock_.advance(1s);
  base::rt::CancellationToken token;
  run_cache_cleanup(std::chrono::hours(1), cache_, token);
  for (int i = 0; i < 5000; ++i) {
    {
      std::lock_guard lock(cache_.store->mutex);
      if (!store().entries.contains("stale")) break;
    }
    std::this_thread::sleep_for(1ms);
  }
  token.cancel();
  std::lock_guard lock(cache_.store->mutex);
  EXPECT_FALSE(store().entries.contains("stale"));
  EXPECT_TRUE(store().entries.contains("fresh"));
}

TEST(RateLimiterTest, ABurstOfCapacityThenTheRefillRate) {
  struct Case {
    double capacity;
    double rate;
    int burst;
    std::chrono::nanoseconds wait;
  };
  for (const Case& c : {Case{5.0, 2.0, 5, 500ms}, Case{10.0, 5.0, 10, 200ms}}) {
    ManualClock clock;
    RateLimiter limiter(c.capacity, c.rate, clock.clock());
    // However long the bucket idles, it holds no more than its capacity.
    clock.advance(std::chrono::hours(1));
    for (int i = 0; i < c.burst; ++i) EXPECT_EQ(limiter.try_take_token(), std::nullopt) << i;
    EXPECT_EQ(limiter.try_take_token(), c.wait);
    // Nothing accrues twice: waiting callers that try again meanwhile change nothing.
    clock.advance(c.wait / 2);
    EXPECT_EQ(limiter.try_take_token(), c.wait / 2);
    clock.advance(c.wait / 2);
    EXPECT_EQ(limiter.try_take_token(), std::nullopt);
    EXPECT_EQ(limiter.try_take_token(), c.wait);
  }
}

TEST(RateLimiterTest, AFractionalBucketWaitsForTheMissingPart) {
  ManualClock clock;
  RateLimiter limiter(5.0, 2.0, clock.clock());
  for (int i = 0; i < 5; ++i) ASSERT_EQ(limiter.try_take_token(), std::nullopt);
  clock.advance(200ms);  // 0.4 tokens
  EXPECT_EQ(limiter.try_take_token(), 300ms);
  EXPECT_EQ(limiter.try_take_token(), 300ms);
}

TEST(RateLimiterTest, AcquiringSleepsUntilATokenHasAccrued) {
  RateLimiter limiter(1.0, 5.0);
  acquire_rate_limit_token(limiter);
  acquire_rate_limit_token(limiter);
  EXPECT_TRUE(limiter.try_take_token().has_value());
}

}  // namespace
}  // namespace corvane::catalog
