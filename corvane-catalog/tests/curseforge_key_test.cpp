// SPDX-License-Identifier: MIT
#include "corvane/catalog/curseforge/key.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace corvane::catalog {
namespace {

// The key is process-wide and fixed at first use, so each case runs in a
// child process of its own.
class ProcessWide : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ProcessWide, CatalogueKeyComesFromTheEnvironmentFirst) {
  EXPECT_EXIT(
      {
        ::setenv("CURSEFORGE_API_KEY", "", 1);
        std::exit(curseforge_api_key().empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        ::setenv("CURSEFORGE_API_KEY", "from-env", 1);
        const bool first = curseforge_api_key() == "from-env";
        ::setenv("CURSEFORGE_API_KEY", "changed", 1);
        std::exit(first && curseforge_api_key() == "from-env" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace corvane::catalog
