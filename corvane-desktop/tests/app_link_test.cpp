// SPDX-License-Identifier: MIT
// App links of installed apps.
#include "corvane/desktop/app_link.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace corvane::desktop {
namespace {

TEST(AppLinks, GivenOnlyWhenTheAppIsInstalled) {
  std::string asked;
  auto installed = app_link_if_installed("https://t.me/corvane", [&](std::string_view scheme) {
    asked = scheme;
    return true;
  });
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->url, "tg://resolve?domain=corvane");
  EXPECT_EQ(installed->app_name, "Telegram");
  EXPECT_EQ(asked, "tg");
  EXPECT_FALSE(app_link_if_installed("https://t.me/corvane", [](std::string_view) { return false; }));
  EXPECT_FALSE(app_link_if_installed("https://t.me/corvane", [](std::string_view) -> bool {
    throw std::runtime_error("registry unreadable");
  }));
  bool checked = false;
  EXPECT_FALSE(
      app_link_if_installed("https://example.com/x", [&](std::string_view) { return checked = true; }));
  EXPECT_FALSE(checked);
}

}  // namespace
}  // namespace corvane::desktop
