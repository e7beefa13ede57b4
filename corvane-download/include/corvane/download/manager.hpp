// SPDX-License-Identifier: MIT
// The download manager: every file the launcher fetches goes through it. A
// file is written to a ".part" file beside its destination, resumed with a
// Range request after an interruption, verified, synced to disk and only then
// renamed into place. Downloads are blocking calls that callers run on the
// worker pool; the transfers themselves run on a shared libcurl engine.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/base/rt/cancellation.hpp"
#include "corvane/download/mirrors.hpp"
#include "corvane/download/progress.hpp"

namespace corvane::download {

using base::LauncherError;
using base::Result;
using base::Status;
using base::rt::CancellationToken;

struct DownloadConfig {
  // No-progress limit and chunk read time-out of slow transfers.
  std::chrono::nanoseconds stall_timeout = std::chrono::seconds(60);
  // From this speed (bytes per second) on, the 45 s limit applies instead.
  std::uint64_t stall_min_speed = 5000;
  // Back-off before the second attempt, doubling per attempt.
  std::uint64_t retry_base_delay_ms = 500;
  // Bytes per second for all downloads together; 0 = no limit.
  std::uint64_t bandwidth_limit = 0;
  // Attempts after the first.
  std::uint32_t max_retries = 4;
};

// The settings a manager is built from, as the settings store read them.
struct DownloadSettings {
  std::uint64_t bandwidth_limit = 0;
  // None when the stored value could not be read: the slots stay as they are.
  std::optional<std::int32_t> max_concurrent_downloads;
  std::vector<DisabledMirror> disabled_download_mirrors;
};

class TransferSlots;
struct CommitStage;

// One download as every attempt and the mirror loop see it.
struct DownloadRequest {
  std::filesystem::path dest;
  std::string name;
  std::string download_id;
  std::optional<std::string> expected_hash;
  std::optional<CancellationToken> cancel_token;
  std::optional<std::string> operation_id;
  // Bytes the file is expected to have, 0 when not known: its records count
  // with it until the server says.
  std::uint64_t expected_size = 0;
  // The download slots its attempts transfer under; none for the downloads
  // that take no slot (Java runtime archives, direct attempts in tests).
  TransferSlots* slots = nullptr;
  // Set for a download of a batch: its verified file is handed to the batch,
  // which syncs and places it with the others.
  CommitStage* staging = nullptr;
};

struct DownloadItem {
  std::string url;
  std::filesystem::path dest;
  std::string name;
  std::optional<std::string> sha1;
  // Bytes the file has as its listing says, 0 when not known.
  std::uint64_t size = 0;
};

class DownloadManager {
 public:
  DownloadManager(std::shared_ptr<DownloadProgressSink> progress_sink, MirrorTable mirrors,
                  DownloadConfig config);

  // A copy bound to an operation: its events carry the operation and instance
  // ids and its downloads stop when `cancel_token` is cancelled.
  DownloadManager for_operation(std::string operation_id, std::optional<std::string> instance_id,
                                std::optional<CancellationToken> cancel_token) const;

  // Downloads under the manager's own operation id and token.
  Status download_file(std::string_view url, const std::filesystem::path& dest, std::string_view name,
                       const std::optional<std::string>& expected_hash) const;
  // Downloads tied to the given operation id (the manager's when absent) and token.
  Status download_file_with_cancel(std::string_view url, const std::filesystem::path& dest,
                                   std::string_view name, const std::optional<std::string>& expected_hash,
                                   const std::optional<std::string>& operation_id,
                                   const CancellationToken& cancel_token) const;
  // A Java runtime archive from its publisher or one of two fixed mirrors;
  // takes no download slot.
  Status download_java_runtime(std::string_view url, const std::filesystem::path& dest, std::string_view name,
                               const std::optional<std::string>& expected_hash, std::uint32_t major,
                               std::string_view arch, std::string_view os, std::string_view file,
                               const std::optional<std::string>& operation_id,
                               const CancellationToken& cancel_token) const;
  // Downloads every item with at most `concurrency` (0 counts as 1) in flight;
  // one outcome per item in the order they finished. Ends early with
  // OperationCancelled when `cancel` fires: the downloads in flight are stopped
  // and no further item starts. (A DownloadBatch with one group.)
  Result<std::vector<Status>> download_batch(std::vector<DownloadItem> items, std::size_t concurrency,
                                             const std::optional<CancellationToken>& cancel) const;

  // Builds a progress record and hands it to the sink; nothing for an empty name.
  void report_progress(std::string_view id, std::string_view name, std::uint64_t downloaded,
                       std::uint64_t total, std::uint64_t speed,
                       const std::optional<std::string>& operation_id,
                       const std::optional<std::string>& source, DownloadStatus status) const;

  const DownloadConfig& config() const { return config_; }
  const MirrorTable& mirrors() const { return *mirrors_; }
  const std::shared_ptr<DownloadProgressSink>& progress_sink() const { return progress_sink_; }
  const std::optional<std::string>& operation_id() const { return operation_id_; }
  const std::optional<std::string>& instance_id() const { return instance_id_; }
  const std::optional<CancellationToken>& cancel_token() const { return cancel_token_; }
  // Set by a batch on the copies it gives its items: firing it abandons the
  // download wherever it waits.
  const std::optional<CancellationToken>& abandon_token() const { return abandon_token_; }

 private:
  friend class DownloadBatch;

  DownloadConfig config_;
  std::shared_ptr<DownloadProgressSink> progress_sink_;
  std::shared_ptr<const MirrorTable> mirrors_;
  std::optional<std::string> operation_id_;
  std::optional<std::string> instance_id_;
  std::optional<CancellationToken> cancel_token_;
  std::optional<CancellationToken> abandon_token_;
};

// A batch that takes items while it runs, so that one install keeps the
// network busy from its first file to its last: the asset objects join the
// libraries as soon as the asset index is in. At most `concurrency` items (0
// counts as 1) transfer at once, in the order they were added. A finished
// transfer lets the next item start while its file waits, verified and under
// its partial name, for the batch's next round: one sync of the file system
// for every file that arrived meanwhile, then each is renamed into place and
// reported "completed". Each item is reported "pending", with its listed
// size, as it is added, under the id its download then keeps: whoever watches
// an operation knows its files and bytes from the start. An item that never
// starts (the batch was cancelled or given up) ends with a "cancelled" record.
class DownloadBatch {
 public:
  // `cancel` firing stops the items in flight and starts no further one.
  DownloadBatch(const DownloadManager& manager, std::size_t concurrency,
                const std::optional<CancellationToken>& cancel);
  // Stops what still runs or waits to start, then waits for it; files already
  // verified are still placed.
  ~DownloadBatch();
  DownloadBatch(const DownloadBatch&) = delete;
  DownloadBatch& operator=(const DownloadBatch&) = delete;

  // Queues the items as one group; answers the group's number.
  std::size_t add(std::vector<DownloadItem> items);
  // Waits for every item of the group: one outcome per item in the order
  // they ended, or OperationCancelled when `cancel` fired first.
  Result<std::vector<Status>> wait(std::size_t group);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A manager from the user's settings: applies the number of parallel
// downloads to the process-wide slots and switches off the disabled mirrors.
DownloadManager create_download_manager(std::shared_ptr<DownloadProgressSink> progress_sink,
                                        const DownloadSettings& settings, const MirrorHosts& hosts);

// client.jar -> client.jar.part, index -> index.part.
std::filesystem::path partial_path(const std::filesystem::path& dest);

// One GET of one URL into the partial file; on success the destination holds
// the complete (verified) file.
Status download_attempt(std::string_view url, const DownloadManager& manager, const DownloadRequest& request);

// Tries the candidate URLs, best-ranked host first, until one delivers.
Status download_across_mirrors(const std::vector<std::string>& urls, const DownloadManager& manager,
                               const DownloadRequest& request);

// Slots, cancellation registration, mirrors or retried direct attempts.
// With `staging`, a success means the verified file was handed to its batch.
Status download_with_retry(const DownloadManager& manager, std::string_view url,
                           const std::filesystem::path& dest, std::string_view name,
                           const std::optional<std::string>& expected_hash,
                           const std::optional<std::string>& operation_id,
                           const std::optional<CancellationToken>& cancel_token,
                           CommitStage* staging = nullptr);

// Reports "cancelled" for a download that ends without being marked finished.
class DownloadProgressGuard {
 public:
  DownloadProgressGuard(const DownloadManager& manager, std::string id, std::string name,
                        std::optional<std::string> operation_id);
  ~DownloadProgressGuard();
  DownloadProgressGuard(const DownloadProgressGuard&) = delete;
  DownloadProgressGuard& operator=(const DownloadProgressGuard&) = delete;
  void mark_finished() { finished_ = true; }

 private:
  std::string id_;
  std::string name_;
  std::optional<std::string> operation_id_;
  std::optional<std::string> instance_id_;
  std::shared_ptr<DownloadProgressSink> progress_sink_;
  bool finished_ = false;
};

// Keeps a token registered for cancellation by id while it lives.
class CancellationGuard {
 public:
  CancellationGuard(std::string id, const CancellationToken& token);
  ~CancellationGuard();
  CancellationGuard(const CancellationGuard&) = delete;
  CancellationGuard& operator=(const CancellationGuard&) = delete;

 private:
  std::string id_;
};

}  // namespace corvane::download
