// SPDX-License-Identifier: MIT
// The pure parts: mirror table, host ranking, slots, pacing, records, helpers.
#include <gtest/gtest.h>

#include <thread>

#include "corvane/download/manager.hpp"
#include "corvane/download/mirrors.hpp"
#include "corvane/download/slots.hpp"
#include "corvane/download/utils.hpp"
#include "fixture.hpp"
#include "lib/meter.hpp"
#include "lib/slots_internal.hpp"

namespace corvane::download {
namespace {

MirrorHosts hosts() {
  return MirrorHosts{"data.example",     "meta.example", "launcher.example",    "libraries.minecraft.net",
                     "res.example",      "bmcl.example", "forge.example",       "files.example",
                     "api.adoptium.net", "tuna.example", "maven.neoforged.net", "creeper.example"};
}

TEST(MirrorTable, CandidatesFollowPriorityAndDisabledEntries) {
  const std::string lib = "https://libraries.minecraft.net/org/x/1.0/x.jar";
  MirrorTable table = default_mirror_table(hosts());
  EXPECT_EQ(table.candidate_urls(lib),
            (std::vector<std::string>{lib, "https://bmcl.example/maven/org/x/1.0/x.jar"}));
  table.set_enabled(ResourceType::Mojang, "Minecraft Libraries (Original)", false);
  EXPECT_EQ(table.candidate_urls(lib),
            (std::vector<std::string>{"https://bmcl.example/maven/org/x/1.0/x.jar"}));
  table.set_enabled(ResourceType::Mojang, "BMCLAPI (China) — Libraries", false);
  EXPECT_EQ(table.candidate_urls(lib), (std::vector<std::string>{lib}));

  const std::string neo = "https://maven.neoforged.net/releases/net/neoforged/x.jar";
  EXPECT_EQ(default_mirror_table(hosts()).candidate_urls(neo),
            (std::vector<std::string>{neo, "https://creeper.example/net/neoforged/x.jar",
                                      "https://bmcl.example/maven/net/neoforged/x.jar"}));
  const std::string modrinth = "https://cdn.example/file?from=modrinth.com";
  EXPECT_EQ(default_mirror_table(hosts()).candidate_urls(modrinth), (std::vector<std::string>{modrinth}));
  EXPECT_EQ(resource_type_from_url(modrinth), ResourceType::Modrinth);
  EXPECT_EQ(download_source_label(modrinth), "modrinth");
  EXPECT_EQ(download_source_label("https://api.adoptium.net/x"), std::nullopt);

  auto java = default_mirror_table(hosts()).java_runtime_urls("https://api.adoptium.net/a", 21, "x64",
                                                              "windows", "F");
  EXPECT_EQ(java, (std::vector<std::string>{"https://api.adoptium.net/a",
                                            "https://tuna.example/Adoptium/21/jdk/x64/windows/F",
                                            "https://bmcl.example/adoptium/21/jdk/x64/windows/F"}));
}

TEST(MirrorTable, MigratesGroupNamesOnce) {
  auto out = migrate_disabled_mirrors(
      {{ResourceType::Mojang, "BMCLAPI (China)"}, {ResourceType::Mojang, "BMCLAPI (China) — Assets"}});
  ASSERT_EQ(out.size(), 5U);
  EXPECT_EQ(out[0].second, "BMCLAPI (China) — Assets");
  EXPECT_EQ(out[4].second, "BMCLAPI (China) — Resources");
}

TEST(HostRanking, SortsByScoreOnceThreeResultsAreKnown) {
  clear_host_statistics();
  std::vector<std::string> urls{"https://a/x", "https://c/x", "https://b/x"};
  record_host_result("https://a/x", false, 0);
  record_host_result("https://b/x", true, 0);
  sort_urls_by_host_score(urls);
  EXPECT_EQ(urls, (std::vector<std::string>{"https://a/x", "https://c/x", "https://b/x"}));
  record_host_result("https://d/x", true, 0);
  sort_urls_by_host_score(urls);
  EXPECT_EQ(urls, (std::vector<std::string>{"https://b/x", "https://c/x", "https://a/x"}));
  EXPECT_EQ(host_of_url("no-scheme"), "unknown");
  EXPECT_EQ(host_of_url("https:///path"), "");
  clear_host_statistics();
}

TEST(DownloadSlots, LoweringWithdrawsFreePermitsAndDefersTheRest) {
  set_download_concurrency(0);
  EXPECT_EQ(download_slots_state().limit, 1U);
  set_download_concurrency(1000);
  EXPECT_EQ(download_slots_state().limit, 64U);
  {
    std::vector<std::unique_ptr<DownloadSlotPermit>> running;
    for (int i = 0; i < 10; ++i) running.push_back(acquire_download_slot(std::nullopt));
    set_download_concurrency(4);
    auto state = download_slots_state();
    EXPECT_EQ(state.pending_withdrawals, 6U);
    EXPECT_EQ(state.available, 0U);
    set_download_concurrency(8);
    state = download_slots_state();
    EXPECT_EQ(state.limit, 8U);
    EXPECT_EQ(state.pending_withdrawals, 2U);
    EXPECT_EQ(state.available, 0U);
  }
  // Of the ten returned permits, two were withdrawn.
  EXPECT_EQ(download_slots_state().available, 8U);
  EXPECT_EQ(download_slots_state().pending_withdrawals, 0U);
  set_download_concurrency(64);
  EXPECT_EQ(download_slots_state().available, 64U);
}

// A download lets its slots go before it syncs its file and takes them again
// only for a further attempt; neither step may lose or double a permit.
TEST(DownloadSlots, TransferSlotsAreLetGoAndTakenAgainWithoutLeaks) {
  set_download_concurrency(1);
  FairSemaphore host(1);
  {
    TransferSlots first(host, std::nullopt);
    ASSERT_TRUE(first.acquire());
    ASSERT_TRUE(first.acquire());  // already held: takes nothing more
    EXPECT_EQ(download_slots_state().available, 0U);
    EXPECT_EQ(host.available(), 0U);

    // While the first holds both, a download whose batch is abandoned gives
    // up without keeping anything.
    base::rt::CancellationToken abandoned;
    abandoned.cancel();
    FairSemaphore other_host(1);
    TransferSlots second(other_host, abandoned);
    EXPECT_FALSE(second.acquire());
    EXPECT_EQ(other_host.available(), 1U);

    first.release();
    first.release();
    EXPECT_EQ(download_slots_state().available, 1U);
    EXPECT_EQ(host.available(), 1U);
    ASSERT_TRUE(first.acquire());
    EXPECT_EQ(download_slots_state().available, 0U);
  }
  EXPECT_EQ(download_slots_state().available, 1U);
  EXPECT_EQ(host.available(), 1U);
  set_download_concurrency(64);
}

TEST(Bandwidth, SharedScheduleAllowsAQuarterSecondBurst) {
  EXPECT_EQ(bandwidth_throttle_delay(0, 1'000'000), std::chrono::nanoseconds::zero());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // An idle link passes 250 ms worth at once; the chunk beyond waits for its excess.
  EXPECT_EQ(bandwidth_throttle_delay(1'000'000, 240'000), std::chrono::nanoseconds::zero());
  auto wait = bandwidth_throttle_delay(1'000'000, 20'000);
  EXPECT_GT(wait, std::chrono::milliseconds(5));
  EXPECT_LE(wait, std::chrono::milliseconds(10));
}

TEST(TransferMeter, ThresholdShrinksWithSpeed) {
  DownloadConfig config;
  auto t0 = std::chrono::steady_clock::now();
  TransferMeter meter(config, t0);
  EXPECT_EQ(meter.threshold(), std::chrono::seconds(60));
  meter.record(200'000, t0 + std::chrono::milliseconds(100));  // 2 MB/s
  EXPECT_EQ(meter.threshold(), std::chrono::seconds(15));
  EXPECT_FALSE(meter.is_stalled(t0 + std::chrono::seconds(15) + std::chrono::milliseconds(100)));
  EXPECT_TRUE(meter.is_stalled(t0 + std::chrono::seconds(16)));
}

TEST(Progress, RecordSerializesInFieldOrder) {
  DownloadProgress p{"id",
                     "Name \"q\"",
                     50,
                     200,
                     7,
                     progress_percentage(50, 200),
                     DownloadStatus::Downloading,
                     std::nullopt,
                     "inst",
                     true,
                     std::nullopt};
  EXPECT_EQ(p.serialize(),
            R"({"id":"id","name":"Name \"q\"","downloaded":50,"total":200,"speed":7,"percentage":25,)"
            R"("status":"downloading","operation_id":null,"instance_id":"inst","cancellable":true})");
  p.source = "modrinth";
  p.percentage = progress_percentage(1, 3);
  EXPECT_NE(p.serialize().find(R"("percentage":33.333336,)"), std::string::npos) << p.serialize();
  EXPECT_NE(p.serialize().find(R"(,"source":"modrinth"})"), std::string::npos);
  EXPECT_EQ(progress_percentage(5, 0), 0.0F);
}

DownloadProgress record(std::string id, DownloadStatus status, std::uint64_t downloaded) {
  return DownloadProgress{
      id,     "Asset " + id, downloaded, 1000, 5,       progress_percentage(downloaded, 1000),
      status, "op",          "inst",     true, "origin"};
}

// Waits until the sink holds `count` records; the bound only keeps a broken
// sink from hanging the test.
bool wait_for_records(const testing::RecordingSink& sink, std::size_t count) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (sink.records().size() < count && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return sink.records().size() >= count;
}

// A download's burst reaches the sink as its latest record once the interval
// is over; the end of a download goes through at once, in order, and drops
// what was held for it; records pass unchanged.
TEST(Progress, CoalescingForwardsEndsAtOnceAndTheLatestOfABurstLater) {
  auto inner = std::make_shared<testing::RecordingSink>();
  // Long enough that nothing of a burst is due while the test checks the ends.
  const auto interval = std::chrono::milliseconds(300);
  auto sink = coalesce_progress(inner, interval);
  sink->report(record("a", DownloadStatus::Connecting, 0));
  sink->report(record("a", DownloadStatus::Downloading, 10));
  sink->report(record("a", DownloadStatus::Downloading, 20));
  sink->report(record("b", DownloadStatus::Connecting, 0));
  sink->report(record("b", DownloadStatus::Completed, 1000));
  sink->report(record("c", DownloadStatus::Failed, 0));
  sink->report(record("c", DownloadStatus::Failed, 0));
  auto records = inner->records();
  ASSERT_EQ(records.size(), 3U);
  EXPECT_EQ(records[0].serialize(), record("b", DownloadStatus::Completed, 1000).serialize());
  EXPECT_EQ(records[1].serialize(), record("c", DownloadStatus::Failed, 0).serialize());
  EXPECT_EQ(records[2].serialize(), record("c", DownloadStatus::Failed, 0).serialize());

  ASSERT_TRUE(wait_for_records(*inner, 4));
  EXPECT_EQ(inner->records()[3].serialize(), record("a", DownloadStatus::Downloading, 20).serialize());
  sink->report(record("a", DownloadStatus::Verifying, 1000));
  sink->report(record("a", DownloadStatus::Cancelled, 1000));
  std::this_thread::sleep_for(interval * 2);
  ASSERT_EQ(inner->records().size(), 5U);
  EXPECT_EQ(inner->records()[4].status, DownloadStatus::Cancelled);
}

// However fast a download reports, it reaches the sink at most once per
// interval, and its last state is the last record.
TEST(Progress, CoalescingPassesAtMostOneRecordPerDownloadPerInterval) {
  auto inner = std::make_shared<testing::RecordingSink>();
  const auto interval = std::chrono::milliseconds(40);
  auto sink = coalesce_progress(inner, interval);
  const auto started = std::chrono::steady_clock::now();
  for (std::uint64_t i = 1; i <= 100; ++i) {
    sink->report(record("a", DownloadStatus::Downloading, i));
    sink->report(record("b", DownloadStatus::Downloading, i));
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  sink->report(record("a", DownloadStatus::Completed, 1000));
  const auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(wait_for_records(*inner, 1));
  std::this_thread::sleep_for(interval * 3);
  const auto records = inner->records();
  const auto bound = static_cast<long>(elapsed / interval) + 2;
  for (const char* id : {"a", "b"}) {
    EXPECT_LE(std::count_if(records.begin(), records.end(), [&](const auto& r) { return r.id == id; }), bound)
        << id;
  }
  std::vector<DownloadProgress> of_a;
  std::copy_if(records.begin(), records.end(), std::back_inserter(of_a),
               [](const auto& r) { return r.id == "a"; });
  EXPECT_EQ(of_a.back().status, DownloadStatus::Completed);
  std::vector<DownloadProgress> of_b;
  std::copy_if(records.begin(), records.end(), std::back_inserter(of_b),
               [](const auto& r) { return r.id == "b"; });
  ASSERT_FALSE(of_b.empty());
  EXPECT_EQ(of_b.back().downloaded, 100U);
}

TEST(PartialPath, AddsPartToTheExtension) {
  EXPECT_EQ(partial_path("/a/client.jar"), "/a/client.jar.part");
  EXPECT_EQ(partial_path("/a/index"), "/a/index.part");
}

TEST(Utilities, SearchAndSetHelpers) {
  std::vector<nlohmann::json> files{{{"primary", false}}, {{"primary", true}, {"n", 2}}, {{"primary", true}}};
  EXPECT_EQ(find_primary_file(files), &files[1]);
  std::vector<nlohmann::json> none{{{"primary", "true"}}, nlohmann::json(1)};
  EXPECT_EQ(find_primary_file(none), nullptr);

  std::vector<std::filesystem::path> jars{"/x/neo-forge.jar", "/x/server-NeoForge.jar"};
  EXPECT_EQ(find_neoforge_path(jars), &jars[1]);

  auto set = lowercase_text_set({"Example-Mod.jar", "example-mod.JAR", "МОД.jar"});
  EXPECT_EQ(set, (std::unordered_set<std::string>{"example-mod.jar", "мод.jar"}));

  EXPECT_EQ(invite_grant_serialize_error(std::vector<std::uint8_t>{1, 2}).value(),
            (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(invite_grant_serialize_error(std::unexpected(std::string("bad"))).error(),
            "Failed to serialize server invite grant: bad");
}

}  // namespace
}  // namespace corvane::download
