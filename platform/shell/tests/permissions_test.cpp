// SPDX-License-Identifier: MIT
#include "corvane/platform/shell/permissions.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::platform::shell {
namespace {

TEST(Permissions, GrantedToTheTwoWindowsOfTheOwnOriginOnly) {
  struct Case {
    std::string_view identifier;
    std::string_view window;
    bool local;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:window|minimize", "main", true, true},
      {"plugin:fs|read_text_file", "main", true, true},
      {"plugin:updater|download_and_install", "console", true, true},
      {"plugin:window|minimize", "settings", true, false},
      {"plugin:window|minimize", "main", false, false},
      {"plugin:window|hide", "main", true, false},
      {"plugin:window|set_title", "main", true, false},
      {"plugin:window|unminimize", "console", true, false},
      {"plugin:webview|create_webview", "main", true, false},
      {"plugin:fs|remove", "main", true, false},
      {"plugin:fs|rename", "main", true, false},
      {"plugin:deep-link|get_current", "main", true, false},
      {"plugin:nothing|here", "main", true, false},
      {"get_supported_games", "main", true, false},  // own commands never go through grants
      {"plugin:window|Minimize", "main", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(service_command_allowed(c.identifier, c.window, c.local), c.allowed)
        << c.identifier << " " << c.window;
  }
}

TEST(Permissions, TableHoldsTheServicesCounts) {
  const auto allowed = allowed_service_commands();
  EXPECT_EQ(allowed.size(), 123u);
  EXPECT_TRUE(std::is_sorted(allowed.begin(), allowed.end()));
  EXPECT_EQ(std::adjacent_find(allowed.begin(), allowed.end()), allowed.end());
  auto count = [&](std::string_view service) {
    return std::count_if(allowed.begin(), allowed.end(),
                         [&](std::string_view id) { return id.starts_with(service); });
  };
  EXPECT_EQ(count("plugin:window|"), 35);
  EXPECT_EQ(count("plugin:menu|"), 22);
  EXPECT_EQ(count("plugin:fs|"), 11);
  EXPECT_EQ(count("plugin:app|"), 8);
}

}  // namespace
}  // namespace corvane::platform::shell
