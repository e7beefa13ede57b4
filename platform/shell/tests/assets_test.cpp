// SPDX-License-Identifier: MIT
#include "corvane/platform/shell/assets.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "corvane/platform/shell/config.hpp"
#include "test_assets.hpp"

namespace corvane::platform::shell {
namespace {

struct PathCase {
  std::string_view request;
  std::string_view key;
};

TEST(AssetServer, RequestPathsReachTheirEntries) {
  testing::TestAssets assets;
  const PathCase cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/assets/index-AbCd1234.js", "/assets/index-AbCd1234.js"},
      {"/assets/index-AbCd1234.js/", "/assets/index-AbCd1234.js"},   // one trailing slash dropped
      {"/assets/index%2DAbCd1234.js", "/assets/index-AbCd1234.js"},  // escaped hyphen
      {"/docs", "/docs/index.html"},                                 // folder fallback
      {"/settings/general", "/index.html"},                          // no such file
      {"/ASSETS/INDEX-ABCD1234.JS", "/index.html"},                  // keys are case-sensitive
      {"/broken.js", "/index.html"},  // a stream that does not unpack is absent
  };
  for (const auto& c : cases) {
    auto served = resolve_asset(assets.table, c.request, "script-src 'self';", true);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->key, c.key) << c.request;
    ASSERT_TRUE(served->plain) << c.request;
    EXPECT_EQ(*served->plain, *assets.table.get(c.key)) << c.request;
  }
}

TEST(AssetServer, MediaTypesAndPolicy) {
  testing::TestAssets assets;
  const std::string base = content_security_policy();
  auto page = resolve_asset(assets.table, "/", base, false);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->media_type, "text/html");
  ASSERT_TRUE(page->content_security_policy);
  EXPECT_NE(page->content_security_policy->find(
                fmt::format("script-src 'self' 'wasm-unsafe-eval' {};", testing::TestAssets::kScriptHash)),
            std::string::npos);
  EXPECT_NE(page->content_security_policy->find(" style-src 'self' 'unsafe-inline'; "), std::string::npos);

  auto script = resolve_asset(assets.table, "/assets/index-AbCd1234.js", base, false);
  EXPECT_EQ(script->media_type, "text/javascript");
  EXPECT_FALSE(script->content_security_policy);
  EXPECT_FALSE(script->plain);  // compressed bytes are served as they are
  EXPECT_EQ(resolve_asset(assets.table, "/logo.png", base, true)->media_type, "image/png");
  EXPECT_EQ(resolve_asset(assets.table, "/assets/rubik-latin-400-normal-XyZ.woff2", base, true)->media_type,
            "application/font-woff");
}

TEST(AssetServer, TableWithoutIndexAnswersNothing) {
  AssetTable empty({}, {}, {});
  EXPECT_FALSE(resolve_asset(empty, "/", "", true));
}

TEST(AssetServer, PercentDecoding) {
  EXPECT_EQ(decode_request_path("/a%20b"), "/a b");
  EXPECT_EQ(decode_request_path("/100%"), "/100%");
  EXPECT_EQ(decode_request_path("/%zz"), "/%zz");
  EXPECT_EQ(decode_request_path("/%FF"), "/\xEF\xBF\xBD");
  EXPECT_EQ(decode_request_path("/%D0%B8"), "/\xD0\xB8");
}

TEST(ContentSecurityPolicy, TwelveDirectivesInOrder) {
  const std::string policy = content_security_policy();
  const std::string_view names[] = {"default-src", "script-src", "style-src",       "img-src",
                                    "connect-src", "font-src",   "worker-src",      "frame-src",
                                    "object-src",  "base-uri",   "frame-ancestors", "form-action"};
  std::size_t at = 0;
  for (auto name : names) {
    const std::size_t found = policy.find(fmt::format("{} ", name), at);
    ASSERT_NE(found, std::string::npos) << name;
    at = found;
  }
  EXPECT_EQ(std::count(policy.begin(), policy.end(), ';'), 12);
  EXPECT_TRUE(policy.ends_with("form-action 'self';"));
  const auto img = policy.substr(policy.find("img-src"),
                                 policy.find(';', policy.find("img-src")) - policy.find("img-src"));
  EXPECT_EQ(std::count(img.begin(), img.end(), ' '), 4 + 47);
  const auto conn = policy.substr(policy.find("connect-src"),
                                  policy.find(';', policy.find("connect-src")) - policy.find("connect-src"));
  EXPECT_EQ(std::count(conn.begin(), conn.end(), ' '), 3 + 17);
}

}  // namespace
}  // namespace corvane::platform::shell
