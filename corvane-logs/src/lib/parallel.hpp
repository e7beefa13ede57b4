// SPDX-License-Identifier: MIT
// An order-keeping map over a list on the worker pool: the list is cut into a
// few contiguous shares, each share runs as one task, and the results are joined
// in list order whatever the scheduling was.
#pragma once

#include <algorithm>
#include <cstddef>
#include <future>
#include <thread>
#include <vector>

#include "corvane/base/rt/pool.hpp"

namespace corvane::logs::detail {

// Shares smaller than this cost more to hand over than to run in place.
inline constexpr std::size_t kMinShare = 256;

template <class R, class F>
std::vector<R> parallel_map(std::size_t count, F&& f) {
  std::vector<R> out(count);
  const std::size_t threads = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  const std::size_t shares = std::clamp<std::size_t>(count / kMinShare, 1, threads);
  auto run_share = [&](std::size_t share) {
    const std::size_t begin = count * share / shares;
    const std::size_t end = count * (share + 1) / shares;
    for (std::size_t i = begin; i < end; ++i) out[i] = f(i);
  };
  std::vector<std::future<void>> pending;
  for (std::size_t share = 1; share < shares; ++share) {
    pending.push_back(base::rt::workers().submit([&run_share, share] { run_share(share); }));
  }
  run_share(0);
  for (auto& p : pending) p.get();
  return out;
}

}  // namespace corvane::logs::detail
