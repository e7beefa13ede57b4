// SPDX-License-Identifier: MIT
// Downloads against a fixture server on 127.0.0.1: resume, restart, cuts,
// stalls, statuses, hashes, mirrors, cancellation, slots, batches, the
// schemes a download may reach and progress records.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <map>
#include <regex>

#include "corvane/base/cancellation_registry.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/download/manager.hpp"
#include "corvane/download/slots.hpp"
#include "fixture.hpp"

namespace corvane::download {
namespace {

using testing::FixtureServer;
using testing::make_body;
using testing::read_file;
using testing::RecordingSink;
using testing::TempDir;
using testing::write_file;

std::string sha1_hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha1(), nullptr);
  std::string out;
  for (unsigned int i = 0; i < len; ++i) out += fmt::format("{:02x}", digest[i]);
  return out;
}

class DownloadTest : public ::testing::Test {
 protected:
  DownloadManager manager(std::uint32_t max_retries = 4) {
    return DownloadManager(sink, MirrorTable(), testing::fast_config(max_retries));
  }
  DownloadRequest request(const std::filesystem::path& dest, std::optional<std::string> hash = std::nullopt) {
    return DownloadRequest{dest, "file", base::random_uuid_v4(), std::move(hash), std::nullopt, std::nullopt};
  }

  FixtureServer server;
  TempDir dir;
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
};

TEST_F(DownloadTest, ResumesPartialFileWithRangeRequest) {
  const std::string body = make_body(1000, 0);
  auto dest = dir / "client.jar";
  write_file(dir / "client.jar.part", body.substr(0, 600));
  ASSERT_TRUE(download_attempt(server.url("/data/1000/a"), manager(), request(dest, sha1_hex(body))));
  EXPECT_EQ(read_file(dest), body);
  EXPECT_FALSE(std::filesystem::exists(dir / "client.jar.part"));
  ASSERT_EQ(server.seen().size(), 1U);
  EXPECT_EQ(server.seen()[0].range, "bytes=600-");
  auto records = sink->records();
  ASSERT_GE(records.size(), 4U);
  EXPECT_EQ(records.front().status, DownloadStatus::Resuming);
  EXPECT_EQ(records.front().downloaded, 600U);
  EXPECT_EQ(records[1].status, DownloadStatus::Downloading);
  EXPECT_EQ(records[1].downloaded, 600U);
  EXPECT_EQ(records[1].total, 1000U);
  EXPECT_EQ(records.back().status, DownloadStatus::Completed);
  EXPECT_EQ(records.back().downloaded, 1000U);
}

// Large files are handed to the disk in pieces while they arrive; a resumed
// one starts counting at its partial size.
TEST_F(DownloadTest, LargeResumedFileIsPlacedWhole) {
  const std::size_t size = 9 * 1024 * 1024 + 123;
  const std::string body = make_body(size, 0);
  auto dest = dir / "big.bin";
  write_file(dir / "big.bin.part", body.substr(0, 3 * 1024 * 1024 + 7));
  ASSERT_TRUE(download_attempt(server.url("/data/" + std::to_string(size) + "/big"), manager(),
                               request(dest, sha1_hex(body))));
  EXPECT_EQ(read_file(dest), body);
  EXPECT_FALSE(std::filesystem::exists(dir / "big.bin.part"));
}

TEST_F(DownloadTest, BodyCutMidwayIsResumedByTheNextAttempt) {
  const std::string body = make_body(5000, 0);
  auto dest = dir / "lib.jar";
  ASSERT_TRUE(manager().download_file(server.url("/data/5000/cut?cut=1500"), dest, "lib", sha1_hex(body)));
  EXPECT_EQ(read_file(dest), body);
  auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2U);
  EXPECT_EQ(seen[0].range, "");
  EXPECT_EQ(seen[1].range, "bytes=1500-");
}

// A body whose length was never announced is whole only when the server ended
// it; a cut one stays a partial file and the next attempt resumes it.
TEST_F(DownloadTest, UnknownLengthBodyCutStaysPartial) {
  const std::string body = make_body(3000, 0);
  auto dest = dir / "index.json";
  auto cut = download_attempt(server.url("/data/3000/u?chunked=1&cut=1000"), manager(), request(dest));
  ASSERT_FALSE(cut);
  EXPECT_NE(cut.error().display().find("Download incomplete"), std::string::npos) << cut.error().display();
  EXPECT_FALSE(std::filesystem::exists(dest));
  EXPECT_EQ(read_file(dir / "index.json.part"), body.substr(0, 1000));

  ASSERT_TRUE(download_attempt(server.url("/data/3000/u?chunked=1&cut=1000"), manager(), request(dest)));
  EXPECT_EQ(read_file(dest), body);
  EXPECT_EQ(server.seen().back().range, "bytes=1000-");
}

TEST_F(DownloadTest, StalledBodyEndsByReadTimeoutAndKeepsPartial) {
  auto dest = dir / "big.bin";
  auto result = download_attempt(server.url("/data/4000/s?stall=100"), manager(), request(dest));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(),
            "Download failed: Download incomplete: 100/4000 bytes (partial saved for resume)");
  EXPECT_EQ(std::filesystem::file_size(dir / "big.bin.part"), 100U);
  EXPECT_FALSE(std::filesystem::exists(dest));
}

struct RestartCase {
  const char* name;
  const char* query;
  const char* expected_log;
};

class RestartTest : public DownloadTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RestartTest, PartialFileIsReplacedByTheWholeBody) {
  const std::string body = make_body(2000, 0);
  auto dest = dir / "x.bin";
  write_file(dir / "x.bin.part", std::string(700, 'z'));
  base::log::Capture capture;
  ASSERT_TRUE(download_attempt(server.url(std::string("/data/2000/r?") + GetParam().query), manager(),
                               request(dest, sha1_hex(body))));
  EXPECT_EQ(read_file(dest), body);
  EXPECT_TRUE(capture.any_contains(GetParam().expected_log));
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, RestartTest,
    ::testing::Values(RestartCase{"IgnoredRange", "norange=1", "Server doesn't support resume for file"},
                      RestartCase{
                          "RangeNotSatisfiable", "range416=1",
                          "HTTP 416 for file - range not satisfiable, deleting partial and restarting"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, HashMismatchIsRefusedAndNothingIsPlaced) {
  auto dest = dir / "mod.jar";
  write_file(dest, "old contents");
  auto result = download_attempt(server.url("/data/1000/h"), manager(), request(dest, std::string(40, 'a')));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, base::ErrorKind::HashMismatch);
  EXPECT_EQ(result.error().display(),
            "File hash mismatch: expected " + std::string(40, 'a') + ", got calculated hash differs");
  EXPECT_EQ(read_file(dest), "old contents");
  EXPECT_FALSE(std::filesystem::exists(dir / "mod.jar.part"));
}

// A part file that already holds the whole content (its download was
// stopped after the last byte, before the rename) is placed as it is.
TEST_F(DownloadTest, WholePartialFileIsPlacedWithoutARequest) {
  const std::string body = make_body(1500, 0);
  auto dest = dir / "asset";
  write_file(dir / "asset.part", body);
  ASSERT_TRUE(download_attempt(server.url("/data/1500/w"), manager(), request(dest, sha1_hex(body))));
  EXPECT_EQ(read_file(dest), body);
  EXPECT_FALSE(std::filesystem::exists(dir / "asset.part"));
  EXPECT_TRUE(server.seen().empty());
  EXPECT_EQ(sink->records().back().status, DownloadStatus::Completed);
}

struct StatusCase {
  int status;
  const char* text;
};

class StatusTest : public DownloadTest, public ::testing::WithParamInterface<StatusCase> {};

// Client errors and server errors are both final on the direct path: one
// request, one "failed" record, and a partial file of the destination removed.
TEST_P(StatusTest, ErrorStatusFailsAfterOneRequest) {
  auto dest = dir / "f.bin";
  write_file(dir / "f.bin.part", "stale");
  std::string url = server.url("/data/10/s?status=" + std::to_string(GetParam().status));
  auto result = manager().download_file(url, dest, "f", std::nullopt);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), fmt::format("Download failed: HTTP {}: {}", GetParam().text, url));
  EXPECT_EQ(server.seen().size(), 1U);
  EXPECT_FALSE(std::filesystem::exists(dir / "f.bin.part"));
  auto statuses = sink->statuses();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "failed"), 2);  // the attempt's and the loop's
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "cancelled"), 0);
}

INSTANTIATE_TEST_SUITE_P(Downloads, StatusTest,
                         ::testing::Values(StatusCase{404, "404 Not Found"},
                                           StatusCase{429, "429 Too Many Requests"},
                                           StatusCase{503, "503 Service Unavailable"}));

TEST_F(DownloadTest, ProgressRecordsCarryTheDownloadsFields) {
  const std::string body = make_body(300000, 0);
  CancellationToken token;
  auto bound = manager().for_operation("op-1", "inst-7", token);
  base::insert_cancellation_token("op-1", token);
  ASSERT_TRUE(
      bound.download_file(server.url("/data/300000/p?delay_ms=1"), dir / "p.bin", "Pack", sha1_hex(body)));
  base::remove_cancellation_token("op-1");
  auto records = sink->records();
  ASSERT_GE(records.size(), 4U);
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (const auto& r : records) {
    EXPECT_TRUE(std::regex_match(r.id, uuid)) << r.id;
    EXPECT_EQ(r.id, records.front().id);
    EXPECT_EQ(r.name, "Pack");
    EXPECT_EQ(r.operation_id, "op-1");
    EXPECT_EQ(r.instance_id, "inst-7");
    EXPECT_TRUE(r.cancellable);
    EXPECT_FALSE(r.source.has_value());
  }
  EXPECT_EQ(records.front().status, DownloadStatus::Connecting);
  EXPECT_EQ(records[records.size() - 2].status, DownloadStatus::Verifying);
  const auto& last = records.back();
  EXPECT_EQ(last.status, DownloadStatus::Completed);
  EXPECT_EQ(last.downloaded, 300000U);
  EXPECT_EQ(last.total, 300000U);
  EXPECT_FLOAT_EQ(last.percentage, 100.0F);
}

TEST_F(DownloadTest, EmptyNameDownloadsWithoutAnyRecord) {
  ASSERT_TRUE(manager().download_file(server.url("/data/100/n"), dir / "n.bin", "", std::nullopt));
  EXPECT_EQ(read_file(dir / "n.bin"), make_body(100, 0));
  EXPECT_TRUE(sink->records().empty());
}

TEST_F(DownloadTest, CancellingByIdStopsTheDownloadAndKeepsThePartForResume) {
  CancellationToken token;
  base::insert_cancellation_token("op-cancel", token);
  auto bound = manager().for_operation("op-cancel", std::nullopt, token);
  auto dest = dir / "c.bin";
  auto future = std::async(std::launch::async, [&] {
    return bound.download_file(server.url("/data/100000/c?stall=2000"), dest, "c", std::nullopt);
  });
  while (!std::filesystem::exists(dir / "c.bin.part"))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(base::cancel_registered_operation("op-cancel"));
  auto result = future.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, base::ErrorKind::OperationCancelled);
  EXPECT_FALSE(std::filesystem::exists(dest));
  EXPECT_TRUE(std::filesystem::exists(dir / "c.bin.part"));
  auto records = sink->records();
  ASSERT_GE(records.size(), 2U);
  EXPECT_EQ(records[records.size() - 2].status, DownloadStatus::Cancelled);  // the attempt's, with its bytes
  EXPECT_EQ(records.back().status, DownloadStatus::Cancelled);               // the guard's, all zero
  EXPECT_EQ(records.back().downloaded, 0U);
  EXPECT_FALSE(records.back().cancellable);
}

TEST_F(DownloadTest, CancellingTheOperationStopsTheBatch) {
  CancellationToken token;
  base::insert_cancellation_token("op-batch", token);
  auto bound = manager().for_operation("op-batch", "inst", token);
  std::vector<DownloadItem> items;
  for (int i = 0; i < 6; ++i) {
    items.push_back({server.url("/data/50000/b" + std::to_string(i) + "?stall=1000"),
                     dir / ("b" + std::to_string(i) + ".bin"), "b" + std::to_string(i), std::nullopt});
  }
  auto future = std::async(std::launch::async, [&] { return bound.download_batch(items, 3, token); });
  while (server.seen().size() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(base::cancel_registered_operation("op-batch"));
  auto result = future.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, base::ErrorKind::OperationCancelled);
  EXPECT_EQ(server.seen().size(), 3U);  // later items never started
  for (const auto& item : items) EXPECT_FALSE(std::filesystem::exists(item.dest)) << item.dest;
  // Every item was reported queued, and every one, started or not, ends
  // cancelled: nothing is left waiting on the page.
  std::map<std::string, std::vector<DownloadStatus>> by_id;
  for (const auto& r : sink->records()) by_id[r.id].push_back(r.status);
  EXPECT_EQ(by_id.size(), items.size());
  for (const auto& [id, statuses] : by_id) {
    EXPECT_EQ(statuses.front(), DownloadStatus::Pending) << id;
    EXPECT_EQ(statuses.back(), DownloadStatus::Cancelled) << id;
  }
}

// Each item of a batch is reported queued once, with its listed size, before
// any item's transfer is reported, and under the id its download keeps: the
// operation's files and bytes are known from the start. From there a file's
// bytes only grow, a listed size stands until the server's own, and its last
// record says how fast it came.
TEST_F(DownloadTest, BatchReportsEveryItemQueuedOnceThenProgressThatOnlyGrows) {
  struct Item {
    std::string name;
    std::string query;
    std::uint64_t listed;  // the size its listing gives
    std::size_t size;
  };
  const std::vector<Item> table = {
      {"big", "", 400000, 400000},  // slowed below: speed samples on the way
      {"small", "", 3000, 3000},
      {"unlisted", "", 0, 5000},           // the listing gives no size
      {"chunked", "?chunked=1", 0, 7000},  // nor does the server
      {"tiny", "", 20, 20},
  };
  DownloadConfig config = testing::fast_config();
  config.bandwidth_limit = 500'000;
  config.stall_timeout = std::chrono::seconds(20);
  auto bound = DownloadManager(sink, MirrorTable(), config).for_operation("op-queued", "inst", std::nullopt);
  std::vector<DownloadItem> items;
  for (const auto& [name, query, listed, size] : table) {
    items.push_back({server.url(fmt::format("/data/{}/{}{}", size, name, query)), dir / name, name,
                     sha1_hex(make_body(size, 0)), listed});
  }
  auto outcomes = bound.download_batch(items, 2, std::nullopt);
  ASSERT_TRUE(outcomes);
  for (const auto& s : *outcomes) EXPECT_TRUE(s) << s.error().display();

  const auto records = sink->records();
  std::map<std::string, std::vector<DownloadProgress>> by_id;
  std::size_t last_pending = 0;
  std::size_t first_other = records.size();
  for (std::size_t i = 0; i < records.size(); ++i) {
    by_id[records[i].id].push_back(records[i]);
    if (records[i].status == DownloadStatus::Pending) {
      last_pending = i;
    } else {
      first_other = std::min(first_other, i);
    }
  }
  EXPECT_LT(last_pending, first_other);
  ASSERT_EQ(by_id.size(), table.size());
  bool sampled_in_flight = false;
  for (const auto& [id, file] : by_id) {
    const auto item =
        std::find_if(table.begin(), table.end(), [&](auto& i) { return i.name == file[0].name; });
    ASSERT_NE(item, table.end()) << file[0].name;
    const auto is_pending = [](const DownloadProgress& r) { return r.status == DownloadStatus::Pending; };
    EXPECT_EQ(std::count_if(file.begin(), file.end(), is_pending), 1) << item->name;
    EXPECT_TRUE(is_pending(file.front())) << item->name;
    EXPECT_EQ(file.front().total, item->listed) << item->name;
    for (std::size_t i = 1; i < file.size(); ++i) {
      EXPECT_EQ(file[i].name, item->name);
      EXPECT_GE(file[i].downloaded, file[i - 1].downloaded) << item->name << " record " << i;
      if (item->listed != 0) {
        EXPECT_EQ(file[i].total, item->listed) << item->name << " record " << i;
      }
      if (file[i].status == DownloadStatus::Downloading && file[i].speed > 0) sampled_in_flight = true;
    }
    EXPECT_EQ(file.back().status, DownloadStatus::Completed) << item->name;
    EXPECT_EQ(file.back().downloaded, item->size) << item->name;
    EXPECT_EQ(file.back().total, item->size) << item->name;
    EXPECT_GT(file.back().speed, 0U) << item->name;
  }
  EXPECT_TRUE(sampled_in_flight);
}

TEST_F(DownloadTest, BatchReturnsOneOutcomePerItem) {
  std::vector<DownloadItem> items;
  for (int i = 0; i < 5; ++i) {
    std::string path = i == 2 ? "/data/10/missing?status=404" : "/data/2000/o" + std::to_string(i);
    items.push_back({server.url(path), dir / ("o" + std::to_string(i)), "", std::nullopt});
  }
  auto outcomes = manager().download_batch(items, 2, std::nullopt);
  ASSERT_TRUE(outcomes);
  ASSERT_EQ(outcomes->size(), 5U);
  EXPECT_EQ(std::count_if(outcomes->begin(), outcomes->end(), [](const Status& s) { return !s; }), 1);
  EXPECT_TRUE(manager().download_batch({}, 4, std::nullopt)->empty());
  CancellationToken cancelled;
  cancelled.cancel();
  EXPECT_FALSE(manager().download_batch({}, 4, cancelled));
}

TEST_F(DownloadTest, GlobalSlotsCapConcurrentTransfers) {
  set_download_concurrency(2);
  std::vector<DownloadItem> items;
  for (int i = 0; i < 6; ++i) {
    items.push_back({server.url("/data/1000/slot" + std::to_string(i) + "?delay_ms=60"),
                     dir / ("s" + std::to_string(i)), "", std::nullopt});
  }
  auto outcomes = manager().download_batch(items, 6, std::nullopt);
  set_download_concurrency(64);
  ASSERT_TRUE(outcomes);
  for (const auto& s : *outcomes) EXPECT_TRUE(s);
  EXPECT_EQ(server.max_active(), 2);
  EXPECT_EQ(download_slots_state().limit, 64U);
  EXPECT_EQ(download_slots_state().available, 64U);
}

// Sees, at the moment each "completed" record is made, whether its file is
// in place under its final name and no longer under its partial one.
class PlacementCheckingSink : public DownloadProgressSink {
 public:
  explicit PlacementCheckingSink(std::filesystem::path dir) : dir_(std::move(dir)) {}
  void report(const DownloadProgress& p) override {
    if (p.status != DownloadStatus::Completed) return;
    std::lock_guard lock(mutex_);
    const bool placed =
        std::filesystem::exists(dir_ / p.name) && !std::filesystem::exists(dir_ / (p.name + ".part"));
    (placed ? placed_ : early_).push_back(p.name);
  }
  std::vector<std::string> placed() const {
    std::lock_guard lock(mutex_);
    return placed_;
  }
  std::vector<std::string> early() const {
    std::lock_guard lock(mutex_);
    return early_;
  }

 private:
  std::filesystem::path dir_;
  mutable std::mutex mutex_;
  std::vector<std::string> placed_;
  std::vector<std::string> early_;
};

// Items added to a running batch start beside the ones still in flight,
// each group answers for its own items, and a file counts as completed only
// once it is in place.
TEST_F(DownloadTest, BatchTakesItemsWhileItRunsAndPlacesEveryFileBeforeReportingIt) {
  auto placement = std::make_shared<PlacementCheckingSink>(dir.path());
  DownloadConfig config = testing::fast_config();
  config.stall_timeout = std::chrono::seconds(20);
  DownloadManager m(placement, MirrorTable(), config);
  DownloadBatch batch(m, 8, std::nullopt);
  std::vector<DownloadItem> slow;
  for (int i = 0; i < 2; ++i) {
    const std::string name = "slow" + std::to_string(i);
    slow.push_back({server.url("/data/4000/" + name + "?delay_ms=1500"), dir / name, name,
                    sha1_hex(make_body(4000, 0))});
  }
  const std::size_t first = batch.add(std::move(slow));
  while (server.seen().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::vector<DownloadItem> quick;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "quick" + std::to_string(i);
    const bool missing = i == 7;
    quick.push_back({server.url(missing ? "/data/10/missing?status=404" : "/data/3000/" + name), dir / name,
                     name, missing ? std::nullopt : std::optional(sha1_hex(make_body(3000, 0)))});
  }
  const std::size_t second = batch.add(std::move(quick));

  auto quick_outcomes = batch.wait(second);
  ASSERT_TRUE(quick_outcomes);
  EXPECT_EQ(quick_outcomes->size(), 20U);
  EXPECT_EQ(std::count_if(quick_outcomes->begin(), quick_outcomes->end(), [](const Status& s) { return !s; }),
            1);
  // The second group ran beside the first, which still waits for its answers.
  EXPECT_FALSE(std::filesystem::exists(dir / "slow0"));
  auto slow_outcomes = batch.wait(first);
  ASSERT_TRUE(slow_outcomes);
  for (const auto& s : *slow_outcomes) EXPECT_TRUE(s) << s.error().display();

  EXPECT_EQ(read_file(dir / "quick3"), make_body(3000, 0));
  EXPECT_EQ(read_file(dir / "slow1"), make_body(4000, 0));
  EXPECT_FALSE(std::filesystem::exists(dir / "quick7"));
  EXPECT_TRUE(placement->early().empty()) << placement->early().front();
  EXPECT_EQ(placement->placed().size(), 21U);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

// A port on 127.0.0.1 that accepts connections and only tells whether any came.
class CountingListener {
 public:
  CountingListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~CountingListener() { ::close(fd_); }
  int port() const { return port_; }
  bool connected() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

struct SchemeCase {
  const char* name;
  const char* scheme;
  bool through_redirect;
};

class SchemeTest : public DownloadTest, public ::testing::WithParamInterface<SchemeCase> {};

// Downloads speak HTTP and HTTPS only: a local file or an FTP server is never
// reached, whether the address names it or an HTTP server redirects there.
TEST_P(SchemeTest, OtherSchemesAreRefused) {
  CountingListener ftp;
  write_file(dir / "secret.txt", "local secret");
  const std::string target = std::string_view(GetParam().scheme) == "file"
                                 ? "file://" + (dir / "secret.txt").string()
                                 : fmt::format("ftp://127.0.0.1:{}/secret.txt", ftp.port());
  const std::string url = GetParam().through_redirect
                              ? server.url("/data/10/r?location=" + base::percent_encode(target))
                              : target;
  auto dest = dir / "out.txt";
  auto result = manager(1).download_file(url, dest, "out", std::nullopt);
  EXPECT_FALSE(result);
  EXPECT_FALSE(std::filesystem::exists(dest));
  EXPECT_FALSE(std::filesystem::exists(dir / "out.txt.part"));
  EXPECT_FALSE(ftp.connected());
}

INSTANTIATE_TEST_SUITE_P(Downloads, SchemeTest,
                         ::testing::Values(SchemeCase{"File", "file", false}, SchemeCase{"Ftp", "ftp", false},
                                           SchemeCase{"RedirectToFile", "file", true},
                                           SchemeCase{"RedirectToFtp", "ftp", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The caller's hash is checked on every mirror: a copy that serves other
// bytes never gets its file placed, and a good copy is found after a bad one.
struct MirrorCase {
  const char* name;
  FixtureServer::Options origin;
  FixtureServer::Options copy;
  bool succeeds;
};

class MirrorDownloadTest : public DownloadTest, public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(MirrorDownloadTest, CallerHashIsVerifiedOnEveryMirror) {
  clear_host_statistics();
  FixtureServer origin(GetParam().origin);
  FixtureServer copy(GetParam().copy);
  const std::string origin_host = "127.0.0.1:" + std::to_string(origin.port()) + "/libraries.minecraft.net";
  const std::string copy_host = "127.0.0.1:" + std::to_string(copy.port()) + "/maven";
  MirrorTable table;
  table.add(ResourceType::Mojang, MirrorEntry{origin_host, origin_host, MirrorInfo{"", "origin", 0, true}});
  table.add(ResourceType::Mojang, MirrorEntry{origin_host, copy_host, MirrorInfo{"", "copy", 10, true}});
  DownloadManager m(sink, std::move(table), testing::fast_config());

  const std::string body = make_body(800, 0);
  auto dest = dir / "lib.jar";
  auto result = m.download_file("http://" + origin_host + "/data/800/lib", dest, "lib", sha1_hex(body));
  EXPECT_FALSE(std::filesystem::exists(dir / "lib.jar.part"));
  if (GetParam().succeeds) {
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(read_file(dest), body);
  } else {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, base::ErrorKind::HashMismatch);
    EXPECT_FALSE(std::filesystem::exists(dest));
  }
  EXPECT_FALSE(copy.seen().empty());
}

INSTANTIATE_TEST_SUITE_P(Downloads, MirrorDownloadTest,
                         ::testing::Values(MirrorCase{"MissingThenOtherBytes", {404, 0}, {0, 1}, false},
                                           MirrorCase{"OtherBytesThenGood", {0, 1}, {0, 0}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::download
