// SPDX-License-Identifier: MIT
#include "corvane/base/endpoints.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace corvane::base::endpoints {
namespace {

TEST(Endpoints, StoredValueWinsOverTheDefault) {
  std::map<std::string, std::string, std::less<>> stored{{"endpoint_game_meta", "http://127.0.0.1:9"},
                                                         {"endpoint_game_libraries", ""}};
  SettingReader reader = [&](std::string_view key) -> std::optional<std::string> {
    auto it = stored.find(key);
    if (it == stored.end()) return std::nullopt;
    return it->second;
  };
  EXPECT_EQ(read_endpoint(kGameMeta, reader), "http://127.0.0.1:9");
  EXPECT_EQ(read_endpoint(kGameLibraries, reader), "");
  EXPECT_EQ(read_endpoint(kGameResources, reader), std::string(*default_endpoint(kGameResources)));
  EXPECT_EQ(read_endpoint(kGameResources, SettingReader{}), std::string(*default_endpoint(kGameResources)));
  EXPECT_EQ(read_endpoint("endpoint_unknown", reader), "");
}

TEST(Endpoints, EveryKeyIsUniqueAndHasASecureDefault) {
  std::set<std::string_view> keys;
  for (const Endpoint& e : kEndpoints) {
    EXPECT_TRUE(keys.insert(e.key).second) << e.key;
    EXPECT_TRUE(e.key.starts_with("endpoint_")) << e.key;
    // Empty: a service that stays off until the user configures it.
    EXPECT_TRUE(e.default_address.empty() || e.default_address.starts_with("https://")) << e.key;
  }
  EXPECT_TRUE(default_endpoint(kGameResources)->ends_with("/"));
}

}  // namespace
}  // namespace corvane::base::endpoints
