// SPDX-License-Identifier: MIT
#include "corvane/updates/update_hooks.hpp"

#include <gtest/gtest.h>

namespace corvane::updates {
namespace {

Version v(std::string_view text) {
  auto parsed = Version::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(Version{});
}

TEST(UpdateHooks, AcceptsOnlyNewerReleases) {
  struct Case {
    std::string_view installed, offered;
    bool without_flag, with_flag;
  };
  const Case cases[] = {
      {"1.4.2", "1.4.2", false, false},
      {"1.4.2", "1.4.1", false, false},
      {"1.4.2", "0.9.0", false, false},
      {"1.4.2", "1.4.3", true, true},
      {"1.4.2", "2.0.0", true, true},
      {"1.4.2", "1.5.0-beta.1", false, true},
      {"1.4.2", "1.4.2-beta.1", false, false},
      {"1.4.2", "1.4.2+build.7", true, true},
      {"1.5.0-beta.1", "1.5.0", true, true},
      {"1.5.0-beta.2", "1.5.0-beta.11", false, true},
      {"1.5.0-beta.1", "1.5.0-beta", false, false},
      {"1.5.0-beta.1", "1.5.0-alpha.9", false, false},
      {"1.4.2+7", "1.4.2+10", true, true},
      {"1.4.2+07", "1.4.2+7", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(accept_update_version(v(c.installed), v(c.offered), false), c.without_flag) << c.offered;
    EXPECT_EQ(accept_update_version(v(c.installed), v(c.offered), true), c.with_flag) << c.offered;
  }
  for (std::string_view bad : {"1.4", "1.4.2.1", "01.4.2", "1.4.2-", "1.4.2-beta.01", "1.4.x", ""}) {
    EXPECT_FALSE(Version::parse(bad)) << bad;
  }
}

TEST(UpdateHooks, ClientTimeOutsReplaceOnlyTheirOwn) {
  base::net::ClientSettings given;
  given.user_agent = "agent";
  given.connect_timeout = std::chrono::seconds(60);
  auto configured = configure_update_client(given);
  EXPECT_EQ(configured.connect_timeout, std::chrono::seconds(4));
  EXPECT_EQ(configured.read_timeout, std::chrono::seconds(30));
  EXPECT_EQ(configured.user_agent, "agent");
}

}  // namespace
}  // namespace corvane::updates
