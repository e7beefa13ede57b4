// SPDX-License-Identifier: MIT
// The process-wide slots a download holds while it runs.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "lib/fair_semaphore.hpp"

namespace corvane::download {

struct DownloadSlots;

// One held global slot. Returned to circulation when it ends, unless the
// limit was lowered meanwhile: then it is withdrawn instead.
class DownloadSlotPermit {
 public:
  explicit DownloadSlotPermit(DownloadSlots* slots) : slots_(slots) {}
  DownloadSlotPermit(const DownloadSlotPermit&) = delete;
  DownloadSlotPermit& operator=(const DownloadSlotPermit&) = delete;
  ~DownloadSlotPermit();

 private:
  DownloadSlots* slots_;
};

// Waits for a global slot; none when `abandon` fired first.
std::unique_ptr<DownloadSlotPermit> acquire_download_slot(
    const std::optional<base::rt::CancellationToken>& abandon);

struct HostSlots {
  FairSemaphore modrinth{5};
  FairSemaphore curseforge{2};
  FairSemaphore other_hosts{64};
  // The spacing lock: held across the sleep so CurseForge starts stay apart.
  std::mutex curseforge_lock;
  std::chrono::steady_clock::time_point curseforge_last_start =
      std::chrono::steady_clock::now() - std::chrono::seconds(10);
};

std::shared_ptr<HostSlots> host_slots();

// The per-host and the global slot of one download. The download lets both go
// once its body is in and verified, so that the next download transfers while
// this one syncs its file to disk and renames it; a further attempt (after a
// failed sync or rename) takes them again before it sends anything.
class TransferSlots {
 public:
  TransferSlots(FairSemaphore& host, std::optional<base::rt::CancellationToken> abandon)
      : host_(host), abandon_(std::move(abandon)) {}

  // Per-host slot first, so a download waiting for a busy host holds no
  // global slot. Does nothing while both are held; false when abandoned.
  bool acquire();
  void release();

 private:
  FairSemaphore& host_;
  std::optional<base::rt::CancellationToken> abandon_;
  std::optional<SemaphorePermit> host_permit_;
  std::unique_ptr<DownloadSlotPermit> global_;
};

}  // namespace corvane::download
