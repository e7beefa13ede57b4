// SPDX-License-Identifier: MIT
// The process-wide slots a download holds while it runs.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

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

}  // namespace corvane::download
