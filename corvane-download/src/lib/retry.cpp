// SPDX-License-Identifier: MIT
// The road of one file: slots, cancellation registration, then mirrors or
// retried direct attempts; the entry points and the batch built on it.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>

#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/download/manager.hpp"
#include "lib/commit.hpp"
#include "lib/slots_internal.hpp"

namespace corvane::download {

namespace {

constexpr std::string_view kTarget = "corvane_download";
constexpr auto kCurseForgeSpacing = std::chrono::milliseconds(80);
constexpr std::array<std::string_view, 9> kRetryableMarkers{
    "Connection failed", "error sending request", "Download incomplete",
    "Download stalled",  "connection reset",      "Connection reset",
    "broken pipe",       "Stream error",          "unexpected EOF"};

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool is_cancelled(const Status& s) { return !s && s.error().kind == base::ErrorKind::OperationCancelled; }

Status cancelled() { return std::unexpected(LauncherError::operation_cancelled()); }

// Sleeps unless the download is abandoned first; false when it was.
bool sleep_unless_abandoned(std::chrono::nanoseconds d, const std::optional<CancellationToken>& abandon) {
  if (abandon) return base::rt::sleep_for(d, *abandon);
  base::rt::sleep_for(d);
  return true;
}

void remove_partial_if_present(const std::filesystem::path& dest, std::string_view line) {
  auto part = partial_path(dest);
  std::error_code ec;
  if (!std::filesystem::exists(part, ec) || ec) return;
  base::log::info(kTarget, fmt::runtime(line), part.string());
  std::filesystem::remove(part, ec);
}

std::uint64_t saturating_speed(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(v);
}

// The size of the file a successful attempt delivered: in place, or still
// under its partial name while its batch has not placed it yet.
std::uint64_t delivered_size(const DownloadRequest& request) {
  std::error_code ec;
  if (request.staging) {
    auto size = std::filesystem::file_size(partial_path(request.dest), ec);
    if (!ec) return size;
  }
  auto size = std::filesystem::file_size(request.dest, ec);
  return ec ? 0 : size;
}

Status direct_attempts(const DownloadManager& manager, std::string_view url, const DownloadRequest& request) {
  const DownloadConfig& config = manager.config();
  const auto& abandon = manager.abandon_token();
  std::optional<std::string> source = download_source_label(url);
  std::optional<LauncherError> last_error;
  for (std::uint32_t index = 0; index <= config.max_retries; ++index) {
    if (request.cancel_token && request.cancel_token->is_cancelled()) return cancelled();
    if (index >= 1) {
      std::uint64_t delay = config.retry_base_delay_ms << std::min<std::uint32_t>(index - 1, 63);
      base::log::info(kTarget, "Retrying download {} (attempt {}/{}) after {}ms", request.name, index + 1,
                      config.max_retries + 1, delay);
      if (!sleep_unless_abandoned(std::chrono::milliseconds(delay), abandon)) return cancelled();
    }
    Status result = download_attempt(url, manager, request);
    if (result || is_cancelled(result)) return result;
    std::string text = result.error().display();
    bool retryable =
        !contains(text, "HTTP 4") && std::any_of(kRetryableMarkers.begin(), kRetryableMarkers.end(),
                                                 [&](std::string_view m) { return contains(text, m); });
    last_error = std::move(result.error());
    if (!retryable || index == config.max_retries) break;
    base::log::warn(kTarget, "[CDN-DIAG] Retryable error for {} (attempt {}/{}): {}", request.name, index + 1,
                    config.max_retries + 1, text);
  }
  remove_partial_if_present(request.dest, "Removing stale .part file after all retries exhausted: {}");
  manager.report_progress(request.download_id, request.name, 0, 0, 0, request.operation_id, source,
                          DownloadStatus::Failed);
  return std::unexpected(std::move(*last_error));
}

}  // namespace

Status download_across_mirrors(const std::vector<std::string>& urls, const DownloadManager& manager,
                               const DownloadRequest& request) {
  std::vector<std::string> candidates = urls;
  sort_urls_by_host_score(candidates);
  base::log::debug(kTarget, "Downloading {} with {} mirror(s)", request.name, candidates.size());
  const std::uint32_t retry_limit = manager.config().max_retries >= 1 ? 1 : 0;
  auto token_cancelled = [&] { return request.cancel_token && request.cancel_token->is_cancelled(); };
  std::optional<LauncherError> last_error;
  for (std::size_t k = 1; k <= candidates.size(); ++k) {
    const std::string& url = candidates[k - 1];
    if (token_cancelled()) return cancelled();
    if (k == 1) {
      base::log::debug(kTarget, "Trying mirror #{}/{}: {}", k, candidates.size(), url);
    } else {
      base::log::info(kTarget, "Trying mirror #{}/{}: {}", k, candidates.size(), url);
    }
    auto started = std::chrono::steady_clock::now();
    Status first = download_attempt(url, manager, request);
    if (first) {
      double elapsed =
          std::max(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.001);
      record_host_result(url, true, saturating_speed(static_cast<double>(delivered_size(request)) / elapsed));
      return {};
    }
    if (is_cancelled(first)) return first;
    std::string text = first.error().display();
    bool permanent = contains(text, "HTTP 4");
    bool incomplete = contains(text, "Download incomplete");
    if (permanent || incomplete || contains(text, "stalled")) {
      record_host_result(url, false, 0);
      if (permanent) {
        base::log::warn(kTarget, "Mirror {} returned permanent error: {} - switching to next mirror", url,
                        text);
      } else if (incomplete) {
        base::log::warn(kTarget, "Mirror {} download stalled/incomplete: {} - switching to next mirror", url,
                        text);
      } else {
        base::log::warn(kTarget, "Mirror {} stalled - switching to next mirror", url);
      }
      last_error = std::move(first.error());
      continue;
    }
    for (std::uint32_t r = 1; r <= retry_limit; ++r) {
      if (token_cancelled()) return cancelled();
      std::uint64_t delay = manager.config().retry_base_delay_ms << (r - 1);
      base::log::warn(kTarget, "Mirror {} failed: {}, retry {}/{} after {}ms...", url, text, r, retry_limit,
                      delay);
      if (!sleep_unless_abandoned(std::chrono::milliseconds(delay), manager.abandon_token()))
        return cancelled();
      Status retry = download_attempt(url, manager, request);
      if (retry) {
        record_host_result(url, true, 0);
        return {};
      }
      if (is_cancelled(retry)) return retry;
    }
    record_host_result(url, false, 0);
    last_error = std::move(first.error());
  }
  remove_partial_if_present(request.dest, "Removing .part file after all mirrors failed: {}");
  manager.report_progress(request.download_id, request.name, 0, 0, 0, request.operation_id,
                          urls.empty() ? std::nullopt : download_source_label(urls.front()),
                          DownloadStatus::Failed);
  if (!last_error) return std::unexpected(LauncherError::download_failed("All mirrors failed"));
  return std::unexpected(std::move(*last_error));
}

Status download_with_retry(const DownloadManager& manager, std::string_view url,
                           const std::filesystem::path& dest, std::string_view name,
                           const std::optional<std::string>& expected_hash,
                           const std::optional<std::string>& operation_id,
                           const std::optional<CancellationToken>& cancel_token, CommitStage* staging) {
  const ResourceType type = resource_type_from_url(url);
  const std::optional<std::string> effective_operation = operation_id ? operation_id : manager.operation_id();
  const std::optional<CancellationToken>& parent = cancel_token ? cancel_token : manager.cancel_token();
  const std::optional<CancellationToken>& abandon = manager.abandon_token();
  // A batch's download keeps the id its "pending" record gave it.
  const std::string download_id = staging ? staging->download_id : base::random_uuid_v4();
  DownloadProgressGuard guard(manager, download_id, std::string(name), effective_operation);

  // The download's own token lets it be cancelled by its id; a download that
  // belongs to an operation without a token of its own has none.
  std::optional<CancellationToken> own;
  std::optional<CancellationGuard> registration;
  if (parent) {
    own = parent->child();
  } else if (!effective_operation) {
    own = CancellationToken();
  }
  if (own) registration.emplace(download_id, *own);
  // A batch that is cancelled abandons its downloads wherever they are.
  if (!own && abandon) own = abandon->child();
  base::rt::CancelRegistration abandon_link;
  if (own && abandon) abandon_link = abandon->on_cancel([token = *own] { token.cancel(); });

  Status result = [&]() -> Status {
    auto slots = host_slots();
    FairSemaphore& host = type == ResourceType::Modrinth     ? slots->modrinth
                          : type == ResourceType::CurseForge ? slots->curseforge
                                                             : slots->other_hosts;
    TransferSlots transfer_slots(host, abandon);
    if (!transfer_slots.acquire()) return cancelled();
    if (type == ResourceType::CurseForge) {
      std::lock_guard spacing(slots->curseforge_lock);
      auto elapsed = std::chrono::steady_clock::now() - slots->curseforge_last_start;
      if (elapsed < kCurseForgeSpacing && !sleep_unless_abandoned(kCurseForgeSpacing - elapsed, abandon)) {
        return cancelled();
      }
      slots->curseforge_last_start = std::chrono::steady_clock::now();
    }
    DownloadRequest request{dest,
                            std::string(name),
                            download_id,
                            expected_hash,
                            own,
                            effective_operation,
                            staging ? staging->size : 0,
                            &transfer_slots,
                            staging};
    if (type == ResourceType::Mojang || type == ResourceType::Forge || type == ResourceType::NeoForge ||
        type == ResourceType::Java) {
      return download_across_mirrors(manager.mirrors().candidate_urls(url), manager, request);
    }
    return direct_attempts(manager, url, request);
  }();
  abandon_link.reset();
  registration.reset();
  if (!is_cancelled(result)) guard.mark_finished();
  return result;
}

Status DownloadManager::download_file(std::string_view url, const std::filesystem::path& dest,
                                      std::string_view name,
                                      const std::optional<std::string>& expected_hash) const {
  return download_with_retry(*this, url, dest, name, expected_hash, std::nullopt, std::nullopt);
}

Status DownloadManager::download_file_with_cancel(std::string_view url, const std::filesystem::path& dest,
                                                  std::string_view name,
                                                  const std::optional<std::string>& expected_hash,
                                                  const std::optional<std::string>& operation_id,
                                                  const CancellationToken& cancel_token) const {
  return download_with_retry(*this, url, dest, name, expected_hash, operation_id, cancel_token);
}

Status DownloadManager::download_java_runtime(std::string_view url, const std::filesystem::path& dest,
                                              std::string_view name,
                                              const std::optional<std::string>& expected_hash,
                                              std::uint32_t major, std::string_view arch, std::string_view os,
                                              std::string_view file,
                                              const std::optional<std::string>& operation_id,
                                              const CancellationToken& cancel_token) const {
  std::vector<std::string> candidates = mirrors().java_runtime_urls(url, major, arch, os, file);
  const std::optional<std::string> effective_operation = operation_id ? operation_id : operation_id_;
  const std::string download_id = base::random_uuid_v4();
  DownloadProgressGuard guard(*this, download_id, std::string(name), effective_operation);
  CancellationToken token = cancel_token;
  std::optional<CancellationGuard> registration;
  if (!effective_operation) {
    token = cancel_token.child();
    registration.emplace(download_id, token);
  }
  DownloadRequest request{dest, std::string(name), download_id, expected_hash, token, effective_operation};
  Status result = download_across_mirrors(candidates, *this, request);
  if (!is_cancelled(result)) guard.mark_finished();
  registration.reset();
  return result;
}

struct DownloadBatch::Impl {
  Impl(const DownloadManager& m, std::size_t limit)
      : manager(m),
        concurrency(std::max<std::size_t>(limit, 1)),
        commits(manager, pool,
                [this](std::size_t item, Status outcome) {
                  std::lock_guard lock(mutex);
                  record(item, std::move(outcome));
                }),
        // One more thread than transfers, for the rounds that place files.
        pool("download-batch", concurrency + 1, std::chrono::milliseconds(500)) {}

  struct Entry {
    DownloadItem item;
    std::size_t group;
    std::string download_id;
  };
  struct Group {
    std::size_t remaining = 0;
    std::vector<Status> outcomes;
  };

  // Starts queued items while there are places; called with the lock held.
  void start_more() {
    while (next < entries.size() && in_flight < concurrency && !abandon.is_cancelled()) {
      const std::size_t index = next++;
      ++in_flight;
      pool.post([this, index] { run(index); });
    }
  }

  void run(std::size_t index) {
    const Entry* entry = nullptr;
    {
      std::lock_guard lock(mutex);
      entry = &entries[index];  // a deque keeps its elements where they are
    }
    const DownloadItem* item = &entry->item;
    CommitStage stage{&commits, index, entry->download_id, item->size};
    Status outcome = download_with_retry(manager, item->url, item->dest, item->name, item->sha1, std::nullopt,
                                         std::nullopt, &stage);
    std::lock_guard lock(mutex);
    --in_flight;
    // A staged file's outcome comes from the round that places it.
    if (!outcome || !stage.staged) record(index, std::move(outcome));
    start_more();
  }

  // Called with the lock held.
  void record(std::size_t index, Status outcome) {
    Group& group = groups[entries[index].group];
    group.outcomes.push_back(std::move(outcome));
    --group.remaining;
    done.notify_all();
  }

  // The items' copy: its abandon token stops them wherever they wait.
  DownloadManager manager;
  CancellationToken abandon;
  std::size_t concurrency;
  std::mutex mutex;
  std::condition_variable done;
  std::deque<Entry> entries;
  std::vector<Group> groups;
  std::size_t next = 0;
  std::size_t in_flight = 0;
  base::rt::CancelRegistration wake;
  base::rt::CancelRegistration link;
  CommitQueue commits;
  // Last, so it goes first: its end waits for the items and rounds that use the rest.
  base::rt::Pool pool;
};

DownloadBatch::DownloadBatch(const DownloadManager& manager, std::size_t concurrency,
                             const std::optional<CancellationToken>& cancel)
    : impl_(std::make_unique<Impl>(manager, concurrency)) {
  Impl& b = *impl_;
  b.manager.abandon_token_ = b.abandon;
  b.wake = b.abandon.on_cancel([&b] {
    std::lock_guard lock(b.mutex);
    b.done.notify_all();
  });
  if (cancel) b.link = cancel->on_cancel([abandon = b.abandon] { abandon.cancel(); });
}

DownloadBatch::~DownloadBatch() {
  Impl& b = *impl_;
  b.link.reset();
  // Whatever still runs is stopped; the pool's end then waits for it.
  b.abandon.cancel();
  b.wake.reset();
  // Items that never started were reported queued: each ends like a
  // download abandoned before it finished, so nobody waits for them.
  std::lock_guard lock(b.mutex);
  for (std::size_t i = b.next; i < b.entries.size(); ++i) {
    const Impl::Entry& entry = b.entries[i];
    DownloadProgressGuard unfinished(b.manager, entry.download_id, entry.item.name, b.manager.operation_id());
  }
}

std::size_t DownloadBatch::add(std::vector<DownloadItem> items) {
  Impl& b = *impl_;
  std::vector<Impl::Entry> added;
  added.reserve(items.size());
  for (auto& item : items) {
    std::string id = base::random_uuid_v4();
    // Before the item can start, so that its own records come after this one.
    b.manager.report_progress(id, item.name, 0, item.size, 0, b.manager.operation_id(),
                              download_source_label(item.url), DownloadStatus::Pending);
    added.push_back({std::move(item), 0, std::move(id)});
  }
  std::lock_guard lock(b.mutex);
  const std::size_t group = b.groups.size();
  b.groups.push_back({added.size(), {}});
  b.groups.back().outcomes.reserve(added.size());
  for (auto& entry : added) {
    entry.group = group;
    b.entries.push_back(std::move(entry));
  }
  b.start_more();
  return group;
}

Result<std::vector<Status>> DownloadBatch::wait(std::size_t group) {
  Impl& b = *impl_;
  std::unique_lock lock(b.mutex);
  b.done.wait(lock, [&] { return b.groups[group].remaining == 0 || b.abandon.is_cancelled(); });
  if (b.groups[group].remaining != 0) return std::unexpected(LauncherError::operation_cancelled());
  return std::move(b.groups[group].outcomes);
}

Result<std::vector<Status>> DownloadManager::download_batch(
    std::vector<DownloadItem> items, std::size_t concurrency,
    const std::optional<CancellationToken>& cancel) const {
  if (cancel && cancel->is_cancelled()) return std::unexpected(LauncherError::operation_cancelled());
  DownloadBatch batch(*this, concurrency, cancel);
  return batch.wait(batch.add(std::move(items)));
}

}  // namespace corvane::download
