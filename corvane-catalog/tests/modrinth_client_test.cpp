// SPDX-License-Identifier: MIT
// The Modrinth client against a fixture catalogue on 127.0.0.1: the requests
// it sends, what it makes of the replies, and what its cache spares.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/catalog/modrinth/client.hpp"
#include "corvane/testing/catalogue_server.hpp"
#include "corvane/testing/data_folder.hpp"
#include "modrinth_replies.hpp"

namespace corvane::catalog {
namespace {

using testing::CatalogueServer;

class ModrinthClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::testing::process_data_root();
    server_.point_endpoint(base::endpoints::kModrinthApi, "/v2");
  }
  void TearDown() override { corvane::testing::exec_sql("DELETE FROM settings"); }

  // The request targets the server saw, in order.
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) out.push_back(r.target);
    return out;
  }
  std::string url(std::string_view target) const { return server_.address() + std::string(target); }

  // Lets the cached entry of the key expire now.
  static void expire(const std::string& key) {
    const ApiCache& cache = modrinth_response_cache();
    std::lock_guard lock(cache.store->mutex);
    cache.store->store.entries.at(key).expires_at = std::chrono::steady_clock::now();
  }
  static bool cached(const std::string& key) {
    const ApiCache& cache = modrinth_response_cache();
    std::lock_guard lock(cache.store->mutex);
    return cache.store->store.entries.contains(key);
  }

  CatalogueServer server_;
};

TEST_F(ModrinthClientTest, AProjectIsFetchedOnceThenServedFromTheCache) {
  server_.reply("/v2/project/a b/c", 200, replies::project("AANobbMI", "sodium"));
  for (int i = 0; i < 2; ++i) {
    auto project = fetch_modrinth_project("a b/c");
    ASSERT_TRUE(project.has_value()) << project.error().display();
    EXPECT_EQ(project->id, "AANobbMI");
    EXPECT_EQ(project->license.id, "LGPL-3.0-only");
    ASSERT_EQ(project->gallery.size(), 1u);
    EXPECT_EQ(project->gallery[0].ordering, -3);
  }
  // The id is one path segment on the wire and unchanged in the key.
  EXPECT_EQ(targets(), std::vector<std::string>{"/v2/project/a%20b%2Fc"});
  EXPECT_TRUE(cached("project:a b/c"));
}

TEST_F(ModrinthClientTest, AnExpiredEntryIsFetchedAgain) {
  server_.reply("/v2/version/expiring", 200, replies::version("expiring", "P"));
  ASSERT_TRUE(fetch_modrinth_version("expiring").has_value());
  ASSERT_TRUE(fetch_modrinth_version("expiring").has_value());
  EXPECT_EQ(server_.count("/v2/version/expiring"), 1u);
  expire("version:expiring");
  auto again = fetch_modrinth_version("expiring");
  ASSERT_TRUE(again.has_value()) << again.error().display();
  EXPECT_EQ(again->files.at(0).hashes.sha1, "a9b4");
  EXPECT_EQ(server_.count("/v2/version/expiring"), 2u);
}

TEST_F(ModrinthClientTest, TwentyConcurrentLookupsReachTheServerOnce) {
  server_.reply("/v2/project/busy", 200, replies::project("BUSY", "busy"));
  server_.pause("/v2/project/busy", std::chrono::milliseconds(300));
  std::vector<std::future<base::Result<ModrinthProject>>> calls;
  for (int i = 0; i < 20; ++i)
    calls.push_back(base::rt::spawn([] { return fetch_modrinth_project("busy"); }));
  for (auto& call : calls) {
    auto project = call.get();
    ASSERT_TRUE(project.has_value()) << project.error().display();
    EXPECT_EQ(project->id, "BUSY");
  }
  EXPECT_EQ(server_.count("/v2/project/busy"), 1u);
}

TEST_F(ModrinthClientTest, FailuresAreErrorsAndAreNotCached) {
  // 404: at once, not retried, nothing stored.
  server_.reply("/v2/version/gone", 404,
                R"({"error":"not_found","description":"the requested route does not exist"})");
  for (int i = 0; i < 2; ++i) {
    auto missing = fetch_modrinth_version("gone");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().display(), fmt::format("API error: HTTP 404: {}", url("/v2/version/gone")));
  }
  EXPECT_EQ(server_.count("/v2/version/gone"), 2u);
  EXPECT_FALSE(cached("version:gone"));

  // A refused request is never read as data, even when its body would decode.
  server_.reply("/v2/project/bad", 400, replies::project("BAD", "bad"));
  auto refused = fetch_modrinth_project("bad");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, base::ErrorKind::ApiError);
  EXPECT_TRUE(refused.error().display().starts_with(
      fmt::format("API error: HTTP 400: {} \u2014 ", url("/v2/project/bad"))))
      << refused.error().display();

  // A body that is not a project: one request, a JSON error.
  server_.reply("/v2/project/odd", 200, R"({"id":"odd"})");
  auto odd = fetch_modrinth_project("odd");
  ASSERT_FALSE(odd.has_value());
  EXPECT_EQ(odd.error().kind, base::ErrorKind::Json);
  EXPECT_EQ(server_.count("/v2/project/odd"), 1u);
}

TEST_F(ModrinthClientTest, ARateLimitedAnswerIsWaitedOutAndRetried) {
  server_.script(
      "/v2/project/limited",
      {{429, R"({"error":"ratelimit_error"})", {{"Retry-After", "1"}, {"X-Ratelimit-Remaining", "0"}}},
       {200, replies::project("LIMITED", "limited")}});
  base::log::Capture log;
  auto project = fetch_modrinth_project("limited");
  ASSERT_TRUE(project.has_value()) << project.error().display();
  EXPECT_EQ(project->id, "LIMITED");
  EXPECT_EQ(server_.count("/v2/project/limited"), 2u);
  // The second attempt waited the rate-limited back-off.
  EXPECT_TRUE(log.contains(base::log::Level::Info,
                           fmt::format("[net] Retrying '{}' (attempt 2/3) after 2.419s (rate limited)",
                                       url("/v2/project/limited"))));
}

TEST_F(ModrinthClientTest, SearchesSendTheirFacetsAndAreCachedByAllTheirInputs) {
  server_.reply("/v2/search", 200, replies::search_page());
  auto plain = search_modrinth("sodium", std::nullopt, std::nullopt, 5, 0);
  ASSERT_TRUE(plain.has_value()) << plain.error().display();
  ASSERT_EQ(plain->hits.size(), 1u);
  EXPECT_EQ(plain->hits[0].slug, "sodium");
  EXPECT_EQ(plain->total_hits, 1u);
  EXPECT_TRUE(cached("search:sodium:any:any:5:0:relevance:any"));

  ModrinthSearchOptions options;
  options.categories = {"!library", "optimization"};
  options.game_version = "1.20.1";
  options.loader = "fabric";
  options.index = "downloads";
  options.limit = 20;
  options.offset = 40;
  ASSERT_TRUE(search_modrinth_with_options("a b&c", options).has_value());
  ASSERT_TRUE(search_modrinth_with_options("a b&c", options).has_value());
  EXPECT_TRUE(cached("search:a b&c:1.20.1:fabric:20:40:downloads:!library,optimization"));

  options.categories = {""};
  options.game_version = "";
  ASSERT_TRUE(search_modrinth_with_options("x", options).has_value());
  EXPECT_TRUE(cached("search:x::fabric:20:40:downloads:"));

  EXPECT_EQ(
      targets(),
      (std::vector<std::string>{
          "/v2/search?query=sodium&limit=5&offset=0&facets=%5B%5B%22project_type%3Amod%22%5D%5D"
          "&index=relevance",
          "/v2/search?query=a+b%26c&limit=20&offset=40&facets=%5B%5B%22project_type%3Amod%22%5D%2C%5B%22"
          "versions%3A1.20.1%22%5D%2C%5B%22categories%3Afabric%22%5D%2C%5B%22categories%21%3Dlibrary%22%5D"
          "%2C%5B%22categories%3Aoptimization%22%5D%5D&index=downloads",
          "/v2/search?query=x&limit=20&offset=40&facets=%5B%5B%22project_type%3Amod%22%5D%2C%5B%22"
          "versions%3A%22%5D%2C%5B%22categories%3Afabric%22%5D%2C%5B%22categories%3A%22%5D%5D"
          "&index=downloads"}));
}

TEST_F(ModrinthClientTest, VersionListsAreFilteredByJsonListParameters) {
  struct Case {
    std::optional<std::string> game_version;
    std::optional<std::string> loader;
    std::string key;
    std::string target;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, "versions:my mod:any:any", "/v2/project/my%20mod/version"},
      {std::nullopt, "fabric", "versions:my mod:any:fabric",
       "/v2/project/my%20mod/version?loaders=%5B%22fabric%22%5D"},
      {"1.20.1", "fabric", "versions:my mod:1.20.1:fabric",
       "/v2/project/my%20mod/version?game_versions=%5B%221.20.1%22%5D&loaders=%5B%22fabric%22%5D"},
      {"", std::nullopt, "versions:my mod::any", "/v2/project/my%20mod/version?game_versions=%5B%22%22%5D"},
  };
  server_.reply("/v2/project/my mod/version", 200,
                fmt::format("[{},{}]", replies::version("b1", "M", "beta"), replies::version("r1", "M")));
  for (const Case& c : cases) {
    auto versions = fetch_modrinth_project_versions("my mod", c.game_version, c.loader);
    ASSERT_TRUE(versions.has_value()) << versions.error().display();
    ASSERT_EQ(versions->size(), 2u);
    EXPECT_EQ(versions->at(0).id, "b1");
    EXPECT_TRUE(cached(c.key)) << c.key;
    EXPECT_EQ(server_.requests().back().target, c.target);
  }
  // Each list was asked for once.
  EXPECT_EQ(server_.requests().size(), cases.size());
}

TEST_F(ModrinthClientTest, ThePreferredVersionIsTheFirstReleaseElseTheFirstListed) {
  struct Case {
    std::string project;
    std::vector<std::string> types;
    std::string chosen;  // empty: no version
  };
  const std::vector<Case> cases = {
      {"p1", {"beta", "release", "release"}, "p1-1"},
      {"p2", {"beta", "alpha"}, "p2-0"},
      {"p3", {"beta", "Release"}, "p3-0"},
      {"p4", {}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> listed;
    for (std::size_t i = 0; i < c.types.size(); ++i) {
      listed.push_back(replies::version(fmt::format("{}-{}", c.project, i), c.project, c.types[i]));
    }
    server_.reply(fmt::format("/v2/project/{}/version", c.project), 200,
                  fmt::format("[{}]", fmt::join(listed, ",")));
    auto chosen = fetch_preferred_modrinth_version(c.project, "1.20.1", "fabric");
    if (c.chosen.empty()) {
      ASSERT_FALSE(chosen.has_value());
      EXPECT_EQ(chosen.error().kind, base::ErrorKind::NoCompatibleModVersion);
      EXPECT_EQ(chosen.error().text, c.project);
      EXPECT_EQ(chosen.error().display(), "No compatible mod version found for Minecraft 1.20.1 with fabric");
    } else {
      ASSERT_TRUE(chosen.has_value()) << chosen.error().display();
      EXPECT_EQ(chosen->id, c.chosen);
    }
  }
  // The empty list is kept too.
  EXPECT_TRUE(cached("versions:p4:1.20.1:fabric"));
}

TEST_F(ModrinthClientTest, HashLookupsPostTheirDigests) {
  server_.reply("/v2/version_files", 200, fmt::format(R"({{"a9b4":{}}})", replies::version("v1", "P")));
  auto found = fetch_modrinth_versions_by_hashes({"a9b4", "ffff", "a9b4"}, "sha1");
  ASSERT_TRUE(found.has_value()) << found.error().display();
  EXPECT_EQ(found->size(), 1u);
  EXPECT_EQ(found->at("a9b4").id, "v1");

  server_.reply("/v2/version_files/update", 200, "{}");
  base::log::Capture log;
  auto none = fetch_modrinth_latest_versions_by_hashes({}, "sha1", {"fabric"}, {"1.20.1"});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  auto updates = fetch_modrinth_latest_versions_by_hashes({"h1", "h2"}, "sha1", {"fabric"}, {"1.20.1"});
  ASSERT_TRUE(updates.has_value()) << updates.error().display();
  EXPECT_EQ(log.lines(kModrinthLogTarget).size(), 1u);
  EXPECT_TRUE(
      log.contains(base::log::Level::Info,
                   R"(Modrinth batch update check: 2 hashes, loaders=["fabric"], versions=["1.20.1"])"));

  const auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].content_type, "application/json");
  EXPECT_EQ(seen[0].body, R"({"algorithm":"sha1","hashes":["a9b4","ffff","a9b4"]})");
  EXPECT_EQ(seen[1].target, "/v2/version_files/update");
  EXPECT_EQ(seen[1].body,
            R"({"algorithm":"sha1","game_versions":["1.20.1"],"hashes":["h1","h2"],"loaders":["fabric"]})");
}

TEST_F(ModrinthClientTest, BatchLookupsAskOnceForAllIds) {
  EXPECT_TRUE(fetch_modrinth_versions_by_ids({})->empty());
  EXPECT_TRUE(fetch_modrinth_projects({})->empty());
  EXPECT_TRUE(server_.requests().empty());

  server_.reply("/v2/versions", 200, fmt::format("[{}]", replies::version("v1", "p1")));
  server_.reply("/v2/projects", 200, fmt::format("[{}]", replies::project("p1", "one")));
  auto versions = fetch_modrinth_versions_by_ids({"v1", "v 2", "v1"});
  ASSERT_TRUE(versions.has_value()) << versions.error().display();
  ASSERT_EQ(versions->size(), 1u);
  EXPECT_EQ(versions->front().dependencies.at(0).project_id, "P7dR8mSH");
  EXPECT_FALSE(versions->front().dependencies.at(0).version_id);
  auto projects = fetch_modrinth_projects({"p1"});
  ASSERT_TRUE(projects.has_value()) << projects.error().display();
  EXPECT_EQ(projects->front().slug, "one");
  EXPECT_EQ(targets(), (std::vector<std::string>{"/v2/versions?ids=%5B%22v1%22%2C%22v%202%22%2C%22v1%22%5D",
                                                 "/v2/projects?ids=%5B%22p1%22%5D"}));

  // A reply of the wrong shape fails after one request.
  server_.reply("/v2/versions", 200, R"({"v1":{}})");
  auto wrong = fetch_modrinth_versions_by_ids({"v1"});
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().kind, base::ErrorKind::Json);
}

}  // namespace
}  // namespace corvane::catalog
