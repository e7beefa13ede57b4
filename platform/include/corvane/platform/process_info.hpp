// SPDX-License-Identifier: MIT
// Memory and processor figures of running processes, read one process at a
// time (on Linux from /proc).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

namespace corvane::platform {

struct ProcessMemory {
  std::uint64_t rss = 0;          // resident memory, bytes
  std::uint64_t virtual_mem = 0;  // virtual memory, bytes
};

// Keeps the processor times of the previous refresh of each process, so a
// processor figure covers the span since then.
class ProcessInfo {
 public:
  // Takes the processor times of every running process, so the first figure
  // of any of them already covers the span since this moment.
  ProcessInfo();

  // The process's memory; none when there is no such process.
  std::optional<ProcessMemory> refresh_memory(std::uint32_t pid) const;

  // The process's processor use since its previous processor refresh, in
  // percent of one logical processor (a process busy on four cores reads
  // about 400); none when there is no such process. A refresh less than
  // 200 ms after the previous one keeps the previous figure, because so short
  // a span holds too few clock ticks to mean anything.
  std::optional<float> refresh_cpu(std::uint32_t pid);

 private:
  struct Sample {
    std::uint64_t process_ticks = 0;
    std::uint64_t system_ticks = 0;
    std::chrono::steady_clock::time_point taken;
    float percent = 0;
  };
  std::map<std::uint32_t, Sample> samples_;
};

}  // namespace corvane::platform
