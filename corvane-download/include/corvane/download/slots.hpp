// SPDX-License-Identifier: MIT
// Process-wide bounds on how hard downloads use the network: the global
// download slots (the user's number of parallel downloads) and the bandwidth
// schedule shared by every transfer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace corvane::download {

// Sets the number of parallel downloads (0 counts as 1, at most 64). Running
// downloads are never interrupted: permits they hold are withdrawn when they
// come back.
void set_download_concurrency(std::size_t n);

struct DownloadSlotsState {
  std::size_t limit = 0;
  std::size_t pending_withdrawals = 0;
  std::size_t available = 0;
};
DownloadSlotsState download_slots_state();

// How long a transfer that just received `bytes` must wait so that all
// transfers together stay under `limit` bytes per second (0 = no limit).
std::chrono::nanoseconds bandwidth_throttle_delay(std::uint64_t limit, std::uint64_t bytes);

}  // namespace corvane::download
