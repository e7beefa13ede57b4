// SPDX-License-Identifier: MIT
#include "corvane/platform/process_info.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace corvane::platform {
namespace {

TEST(ProcessInfo, MeasuresALiveProcessAndNothingForAnEndedOne) {
  ProcessInfo info;
  const auto self = static_cast<std::uint32_t>(::getpid());
  auto memory = info.refresh_memory(self);
  ASSERT_TRUE(memory.has_value());
  EXPECT_GT(memory->rss, 0U);
  EXPECT_GE(memory->virtual_mem, memory->rss);

  // Busy for a while: the processor figure since the first refresh is above 0.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  volatile std::uint64_t spin = 0;
  while (std::chrono::steady_clock::now() < until) spin = spin + 1;
  auto cpu = info.refresh_cpu(self);
  ASSERT_TRUE(cpu.has_value());
  EXPECT_GT(*cpu, 0.0F);

  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  EXPECT_EQ(info.refresh_memory(static_cast<std::uint32_t>(gone)), std::nullopt);
  EXPECT_EQ(info.refresh_cpu(static_cast<std::uint32_t>(gone)), std::nullopt);
}

}  // namespace
}  // namespace corvane::platform
