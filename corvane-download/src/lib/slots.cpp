// SPDX-License-Identifier: MIT
#include "corvane/download/slots.hpp"

#include <algorithm>
#include <mutex>

#include "lib/slots_internal.hpp"

namespace corvane::download {

namespace {
constexpr std::size_t kMaxSlots = 64;
}  // namespace

// Invariant: permits in circulation (free plus held) minus pending_withdrawals == limit.
struct DownloadSlots {
  FairSemaphore semaphore{kMaxSlots};
  std::mutex mutex;
  std::size_t limit = kMaxSlots;
  std::size_t pending_withdrawals = 0;
};

namespace {

DownloadSlots& download_slots() {
  static DownloadSlots slots;
  return slots;
}

struct BandwidthSchedule {
  std::mutex mutex;
  std::chrono::steady_clock::time_point next_free = std::chrono::steady_clock::now();
};

BandwidthSchedule& bandwidth_schedule() {
  static BandwidthSchedule schedule;
  return schedule;
}

}  // namespace

void set_download_concurrency(std::size_t n) {
  std::size_t target = n == 0 ? 1 : std::min(n, kMaxSlots);
  DownloadSlots& slots = download_slots();
  std::lock_guard lock(slots.mutex);
  if (target > slots.limit) {
    std::size_t grow = target - slots.limit;
    std::size_t cancelled = std::min(slots.pending_withdrawals, grow);
    slots.pending_withdrawals -= cancelled;
    slots.semaphore.add_permits(grow - cancelled);
  } else if (target < slots.limit) {
    std::size_t shrink = slots.limit - target;
    std::size_t withdrawn = slots.semaphore.withdraw_available(shrink);
    slots.pending_withdrawals += shrink - withdrawn;
  }
  slots.limit = target;
}

DownloadSlotsState download_slots_state() {
  DownloadSlots& slots = download_slots();
  std::lock_guard lock(slots.mutex);
  return {slots.limit, slots.pending_withdrawals, slots.semaphore.available()};
}

DownloadSlotPermit::~DownloadSlotPermit() {
  std::lock_guard lock(slots_->mutex);
  if (slots_->pending_withdrawals > 0) {
    --slots_->pending_withdrawals;
  } else {
    slots_->semaphore.release();
  }
}

std::unique_ptr<DownloadSlotPermit> acquire_download_slot(
    const std::optional<base::rt::CancellationToken>& abandon) {
  DownloadSlots& slots = download_slots();
  if (!slots.semaphore.acquire(abandon)) return nullptr;
  return std::make_unique<DownloadSlotPermit>(&slots);
}

bool TransferSlots::acquire() {
  if (!host_permit_) {
    if (!host_.acquire(abandon_)) return false;
    host_permit_.emplace(&host_);
  }
  if (!global_) global_ = acquire_download_slot(abandon_);
  if (!global_) host_permit_.reset();
  return global_ != nullptr;
}

void TransferSlots::release() {
  global_.reset();
  host_permit_.reset();
}

std::shared_ptr<HostSlots> host_slots() {
  static auto slots = std::make_shared<HostSlots>();
  return slots;
}

std::chrono::nanoseconds bandwidth_throttle_delay(std::uint64_t limit, std::uint64_t bytes) {
  BandwidthSchedule& schedule = bandwidth_schedule();
  std::lock_guard lock(schedule.mutex);
  if (limit == 0) return std::chrono::nanoseconds::zero();
  auto d = std::chrono::nanoseconds(
      static_cast<std::int64_t>(static_cast<double>(bytes) / static_cast<double>(limit) * 1e9));
  auto now = std::chrono::steady_clock::now();
  auto start = std::max(schedule.next_free, now - std::chrono::milliseconds(250));
  schedule.next_free = start + d;
  auto wait = schedule.next_free - now;
  return wait > std::chrono::nanoseconds::zero() ? std::chrono::duration_cast<std::chrono::nanoseconds>(wait)
                                                 : std::chrono::nanoseconds::zero();
}

}  // namespace corvane::download
