// SPDX-License-Identifier: MIT
#include "corvane/platform/os.hpp"

#include <gtest/gtest.h>
#include <sys/utsname.h>

namespace corvane::platform {
namespace {

TEST(GameOs, DescribesThisLinuxBuild) {
  const GameOs& os = game_os();
  EXPECT_EQ(os.name, "linux");
  EXPECT_EQ(os.java_executable, "bin/java");
  EXPECT_EQ(os.classpath_separator, ":");
  EXPECT_EQ(os.arch_bits, sizeof(void*) == 8 ? "64" : "32");
  struct utsname names {};
  ASSERT_EQ(::uname(&names), 0);
  EXPECT_EQ(os.version, names.release);
  EXPECT_FALSE(os.arch.empty());
}

}  // namespace
}  // namespace corvane::platform
