// SPDX-License-Identifier: MIT
// Client-only mods of a server: the side cache and its file, the Modrinth
// side look-up against a fixture catalogue on 127.0.0.1, the folder scan and
// disabling, the single-file commands and the integrity manifest they keep
// in step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/base/hash.hpp"
#include "corvane/base/log.hpp"
#include "corvane/security/manifest.hpp"
#include "corvane/settings/store.hpp"
#include "corvane/testing/http_server.hpp"
#include "data_folder_fixture.hpp"
#include "server/client_mod_scan.hpp"
#include "server/client_mods.hpp"

namespace corvane::app {
namespace {

using nlohmann::json;
using testing::exec_sql;
using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;
using base::log::Level;
using security::DirectRecoverySource;
using security::FileEntry;
using security::IntegrityManifest;
using security::ModrinthRecoverySource;
using security::RecoverySource;

ModSideInfo info(const std::string& sha1, std::string server_side = "required",
                 ModSideSource source = ModSideSource::Modrinth) {
  return {sha1, "", "required", std::move(server_side), std::nullopt, std::nullopt, source};
}

void reset_cache(ModSideCache cache = {}) {
  std::unique_lock writing(mod_side_cache().lock);
  mod_side_cache().cache = std::move(cache);
}

ModSideCache cache_copy() {
  std::shared_lock reading(mod_side_cache().lock);
  return mod_side_cache().cache;
}

std::string sha1_text(const std::string& content) {
  const fs::path file = base::cache_dir() / "hash-input";
  write_file(file, content);
  return base::sha1_file_hex(file).value();
}

class SideCacheTest : public testing::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    reset_cache();
  }
  static fs::path file() { return base::base_dir() / "mod_side_cache.json"; }
};

TEST_F(SideCacheTest, FullCacheEvictsTheOldestKeyOnlyForNewKeys) {
  ModSideCache cache;
  for (int i = 0; i < 5000; ++i) cache.insert(std::to_string(i), info(std::to_string(i)));
  ASSERT_EQ(cache.mods.size(), 5000u);
  cache.insert("0", info("0", "unsupported"));  // replaced in place: nothing goes
  EXPECT_EQ(cache.mods.size(), 5000u);
  EXPECT_EQ(cache.mods.at("0").server_side, "unsupported");
  cache.insert("new", info("new"));  // the replaced key is still the oldest
  EXPECT_EQ(cache.mods.size(), 5000u);
  EXPECT_FALSE(cache.mods.contains("0"));
  EXPECT_TRUE(cache.mods.contains("1"));
  EXPECT_EQ(cache.queue.back(), "new");

  // A loaded file may hold more; the next new key brings it down to the limit.
  ModSideCache big;
  for (int i = 0; i < 6000; ++i) {
    big.mods.emplace(std::to_string(i), info(std::to_string(i)));
    big.queue.push_back(std::to_string(i));
  }
  big.insert("x", info("x"));
  EXPECT_EQ(big.mods.size(), 5000u);
  EXPECT_EQ(big.queue.size(), 5000u);
}

TEST_F(SideCacheTest, FileLoadsWithOptionalNamesAndSavesThemAsNull) {
  write_file(file(), R"({"mods":{"bb":{"sha1":"bb","sha512":"x","client_side":"required",
    "server_side":"unsupported","source":"user_marked","extra":1},
    "aa":{"sha1":"aa","sha512":"y","client_side":"optional","server_side":"optional","mod_id":null,
    "mod_name":"A","source":"modrinth"}},"version":1})");
  base::log::Capture logs;
  load_side_cache();
  EXPECT_TRUE(logs.contains(Level::Info, "Loaded mod side cache with 2 entries"));
  const ModSideCache loaded = cache_copy();
  EXPECT_THAT(loaded.queue, ::testing::ElementsAre("aa", "bb"));
  EXPECT_EQ(loaded.mods.at("bb").source, ModSideSource::UserMarked);
  EXPECT_EQ(loaded.mods.at("aa").mod_name, "A");

  ASSERT_TRUE(save_side_cache(base::base_dir()));
  const std::string saved = read_file(file());
  EXPECT_TRUE(saved.starts_with("{\n  \"mods\": {\n    \"aa\": {\n      \"sha1\": \"aa\",")) << saved;
  EXPECT_NE(saved.find("\"mod_id\": null"), std::string::npos);
  EXPECT_NE(saved.find("\"source\": \"user_marked\""), std::string::npos);
  EXPECT_TRUE(saved.ends_with("\"version\": 1\n}")) << saved;
}

TEST_F(SideCacheTest, UnusableFilesLeaveTheCacheAlone) {
  const std::string entry = R"({"sha1":"a","sha512":"b","client_side":"c","server_side":"d")";
  const std::vector<std::pair<std::string, bool>> cases = {
      {R"({"version":2,"mods":{}})", false},
      {R"({"version":1,"mods":{"a":)" + entry + "}}}", false},                           // no source
      {R"({"version":1,"mods":{"a":)" + entry + R"(,"source":"curseforge"}}})", false},  // unknown source
      {R"({"mods":{}})", false},
      {"\xff\xfe", true},
  };
  ModSideCache kept;
  kept.insert("kept", info("kept"));
  for (const auto& [content, warned] : cases) {
    reset_cache(kept);
    write_file(file(), content);
    base::log::Capture logs;
    load_side_cache();
    EXPECT_THAT(cache_copy().queue, ::testing::ElementsAre("kept")) << content;
    const auto lines = logs.lines("corvane_lib::server");
    ASSERT_EQ(lines.size(), warned ? 1u : 0u) << content;
    if (warned) {
      EXPECT_EQ(lines[0].message,
                "Failed to load client mod side cache: IO error: stream did not contain valid UTF-8");
    }
  }
  fs::remove(file());
  base::log::Capture logs;
  load_side_cache();
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(SideCacheTest, HashesAreLowerCaseHexOfTheWholeFile) {
  const fs::path empty = base::cache_dir() / "empty.jar";
  write_file(empty, "");
  auto hashes = hash_mod_file(empty);
  ASSERT_TRUE(hashes.has_value());
  EXPECT_EQ(hashes->first, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(hashes->second,
            "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
            "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
  auto missing = hash_mod_file(base::cache_dir() / "missing.jar");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(game::format_game_server_error(missing.error()).starts_with("IO error: "));
}

// A Modrinth catalogue that knows some files by SHA-1.
class Catalogue {
 public:
  Catalogue() {
    server_.Post("/v2/version_files", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      bodies.push_back(json::parse(req.body));
      json answer = json::object();
      for (const auto& hash : bodies.back()["hashes"]) {
        if (auto it = projects_by_hash.find(hash); it != projects_by_hash.end()) {
          answer[hash.get<std::string>()] = version_of(it->second);
        }
      }
      res.set_content(answer.dump(), "application/json");
    });
    server_.Get("/v2/projects", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      if (fail_projects) {
        res.status = 404;
        return;
      }
      json list = json::array();
      for (const auto& id : json::parse(req.get_param_value("ids"))) list.push_back(project(id));
      res.set_content(list.dump(), "application/json");
    });
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = corvane::testing::serve_in_background(server_);
  }
  ~Catalogue() {
    server_.stop();
    thread_.join();
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v2"; }
  std::vector<json> requests() {
    std::lock_guard lock(mutex_);
    return bodies;
  }

  std::map<std::string, std::string> projects_by_hash;  // sha1 -> project id ("client" or "both")
  bool fail_projects = false;

 private:
  static json version_of(const std::string& project_id) {
    return {{"id", "v-" + project_id},
            {"project_id", project_id},
            {"name", "n"},
            {"version_number", "1.0"},
            {"changelog", nullptr},
            {"dependencies", json::array()},
            {"game_versions", json::array()},
            {"loaders", json::array()},
            {"files", json::array()},
            {"date_published", "2024-01-01T00:00:00Z"},
            {"downloads", 0},
            {"version_type", "release"}};
  }
  static json project(const std::string& id) {
    const bool client = id == "client";
    return {{"id", id},
            {"slug", id + "-slug"},
            {"title", id + " title"},
            {"description", ""},
            {"categories", json::array()},
            {"client_side", "required"},
            {"server_side", client ? "unsupported" : "required"},
            {"downloads", 1},
            {"followers", 1},
            {"icon_url", nullptr},
            {"body", ""},
            {"project_type", "mod"},
            {"license", {{"id", "MIT"}, {"name", "MIT"}, {"url", nullptr}}},
            {"versions", json::array()}};
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<json> bodies;
};

class ClientModsTest : public SideCacheTest {
 protected:
  void SetUp() override {
    SideCacheTest::SetUp();
    ASSERT_TRUE(settings::set_setting(base::endpoints::kModrinthApi, catalogue.address()));
    mods = base::instances_dir() / "srv" / "mods";
    fs::create_directories(mods);
  }
  void TearDown() override { exec_sql("DELETE FROM settings"); }

  // A manifest with an entry that must survive untouched, and a stale one.
  void write_manifest() {
    IntegrityManifest manifest;
    manifest.instance_id = "srv";
    manifest.created_at = manifest.updated_at = "2024-01-01T00:00:00+00:00";
    manifest.files["config/keep.toml"] = FileEntry{"00", 2, RecoverySource{DirectRecoverySource{"u"}}, false};
    manifest.files["mods/a.jar"] =
        FileEntry{"11", 1, RecoverySource{ModrinthRecoverySource{"p", "v", "u"}}, true};
    write_file(manifest_file(), base::codec::to_json_pretty(manifest));
  }
  fs::path manifest_file() const { return base::instances_dir() / "srv" / ".integrity.json"; }
  IntegrityManifest manifest() const {
    return base::codec::from_json<IntegrityManifest>(read_file(manifest_file())).value();
  }

  Catalogue catalogue;
  fs::path mods;
};

TEST_F(ClientModsTest, ScanReportsClientOnlyJarsAndCachesEveryAnswer) {
  write_file(mods / "a.jar", "client mod");
  write_file(mods / "b.jar", "server mod");
  write_file(mods / "c.jar", "unknown mod");
  write_file(mods / "d.jar.disabled", "client mod");
  write_file(mods / "e.JAR", "client mod");
  catalogue.projects_by_hash = {{sha1_text("client mod"), "client"}, {sha1_text("server mod"), "both"}};

  base::log::Capture logs;
  auto first = scan_client_mods("srv");
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ((*first)[0], (ClientModInfo{"a.jar", sha1_text("client mod"), "client-slug", "client title",
                                        ModSideSource::Modrinth,
                                        "client_side=required, server_side=unsupported (Modrinth)", false}));
  EXPECT_TRUE(logs.contains(Level::Info, "Scanning 3 mods for client-side detection..."));
  EXPECT_TRUE(logs.contains(Level::Info, "Found 0 cached, 3 need API lookup"));
  EXPECT_TRUE(logs.contains(Level::Info, "Modrinth batch resolved 2 of 3"));
  const ModSideCache cached = cache_copy();
  EXPECT_EQ(cached.mods.size(), 3u);
  EXPECT_EQ(cached.mods.at(sha1_text("unknown mod")).source, ModSideSource::Unknown);
  EXPECT_EQ(cached.mods.at(sha1_text("unknown mod")).server_side, "unknown");
  EXPECT_TRUE(fs::exists(file()));
  EXPECT_TRUE(fs::exists(mods / "a.jar"));  // a scan changes nothing

  // The second scan is answered from the cache and sends no request.
  base::log::Capture again;
  auto second = scan_client_mods("srv");
  ASSERT_TRUE(second.has_value());
  ASSERT_EQ(second->size(), 1u);
  EXPECT_EQ((*second)[0].source, ModSideSource::Cache);
  EXPECT_EQ((*second)[0].reason, "client_side=required, server_side=unsupported (cached)");
  EXPECT_TRUE(again.contains(Level::Info, "Found 3 cached, 0 need API lookup"));
  ASSERT_EQ(catalogue.requests().size(), 1u);
  EXPECT_EQ(catalogue.requests()[0]["algorithm"], "sha1");
}

TEST_F(ClientModsTest, FailedProjectLookupLeavesJarsUnknownAndMissingFoldersEmpty) {
  write_file(mods / "a.jar", "client mod");
  catalogue.projects_by_hash = {{sha1_text("client mod"), "client"}};
  catalogue.fail_projects = true;
  base::log::Capture logs;
  auto found = scan_client_mods("srv");
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->empty());
  EXPECT_TRUE(logs.any_contains("Modrinth batch project lookup failed: "));
  EXPECT_EQ(cache_copy().mods.at(sha1_text("client mod")).source, ModSideSource::Unknown);

  fs::remove(file());
  auto none = scan_client_mods("no-such-instance");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(scan_client_mods("").error(), "Invalid configuration: Instance ID cannot be empty");
}

TEST_F(ClientModsTest, PreparingAServerDisablesClientModsAndUpdatesTheManifest) {
  write_file(mods / "a.jar", "client mod");
  write_file(mods / "b.jar", "other client mod");
  write_file(mods / "c.jar", "server mod");
  catalogue.projects_by_hash = {{sha1_text("client mod"), "client"},
                                {sha1_text("other client mod"), "client"},
                                {sha1_text("server mod"), "both"}};
  write_manifest();
  base::log::Capture logs;
  auto count = prepare_server_client_mods(mods);
  ASSERT_TRUE(count.has_value()) << count.error();
  EXPECT_EQ(*count, 2u);
  EXPECT_FALSE(fs::exists(mods / "a.jar"));
  EXPECT_EQ(read_file(mods / "a.jar.disabled"), "client mod");
  EXPECT_EQ(read_file(mods / "b.jar.disabled"), "other client mod");
  EXPECT_TRUE(fs::exists(mods / "c.jar"));
  // The names come in the folder's listing order.
  const bool a_first =
      logs.contains(Level::Info, R"(Auto-disabled 2 client mods for server: ["a.jar", "b.jar"])");
  EXPECT_TRUE(a_first ||
              logs.contains(Level::Info, R"(Auto-disabled 2 client mods for server: ["b.jar", "a.jar"])"));
  EXPECT_TRUE(logs.contains(Level::Info, "Disabled client mod: a.jar"));

  const IntegrityManifest after = manifest();
  EXPECT_FALSE(after.files.contains("mods/a.jar"));
  ASSERT_TRUE(after.files.contains("mods/a.jar.disabled"));
  EXPECT_EQ(after.files.at("mods/a.jar.disabled").sha256,
            base::sha256_file_hex(mods / "a.jar.disabled").value());
  EXPECT_EQ(after.files.at("mods/a.jar.disabled").size, 10u);
  EXPECT_FALSE(after.files.at("mods/a.jar.disabled").recovery_source.has_value());
  EXPECT_TRUE(after.files.contains("mods/b.jar.disabled"));
  EXPECT_FALSE(after.files.at("config/keep.toml").required);  // not listed: untouched
  EXPECT_EQ(after.created_at, "2024-01-01T00:00:00+00:00");
  EXPECT_NE(after.updated_at, "2024-01-01T00:00:00+00:00");
}

TEST_F(ClientModsTest, SingleFileCommandsRenameAndRefuseUnsafeNames) {
  write_file(mods / "a.jar", "a");
  ASSERT_TRUE(disable_mod_file("srv", "a.jar").has_value());
  EXPECT_TRUE(fs::exists(mods / "a.jar.disabled"));
  ASSERT_TRUE(disable_mod_file("srv", "a.jar.disabled").has_value());
  EXPECT_TRUE(fs::exists(mods / "a.jar.disabled.disabled"));
  base::log::Capture logs;
  ASSERT_TRUE(enable_mod_file("srv", "a.jar.disabled.disabled").has_value());
  EXPECT_TRUE(fs::exists(mods / "a.jar"));
  EXPECT_TRUE(logs.contains(Level::Info, "Enabled mod: a.jar"));
  ASSERT_TRUE(disable_mod_file("srv", "a.jar").has_value());
  ASSERT_TRUE(enable_mod_file("srv", "a.jar").has_value());  // the plain name finds the disabled file
  EXPECT_TRUE(fs::exists(mods / "a.jar"));

  // Missing files and missing instances change nothing.
  EXPECT_TRUE(enable_mod_file("srv", "missing.jar").has_value());
  EXPECT_TRUE(disable_mod_file("elsewhere", "a.jar").has_value());
  for (const std::string name : {"../x.jar", "x/y.jar", ".", ""}) {
    EXPECT_EQ(disable_mod_file("srv", name).error(), "Configuration error: Unsafe mod file name: " + name);
    EXPECT_EQ(enable_mod_file("srv", name).error(), "Configuration error: Unsafe mod file name: " + name);
  }
  EXPECT_TRUE(fs::exists(mods / "a.jar"));
}

TEST_F(ClientModsTest, DisabledListAndEnableAllUseTheDisabledExtension) {
  write_file(mods / "a.jar", "a");
  write_file(mods / "b.jar.disabled", "b");
  write_file(mods / "c.DISABLED", "c");
  write_file(mods / ".disabled", "d");
  write_file(mods / "e.jar.disabled.disabled", "e");
  auto listed = get_disabled_mods_list("srv");
  ASSERT_TRUE(listed.has_value());
  EXPECT_THAT(*listed, ::testing::UnorderedElementsAre("b.jar.disabled", "e.jar.disabled.disabled"));
  auto enabled = enable_all_disabled_mods("srv");
  ASSERT_TRUE(enabled.has_value()) << enabled.error();
  EXPECT_THAT(*enabled, ::testing::UnorderedElementsAre("b.jar", "e.jar"));
  EXPECT_EQ(read_file(mods / "b.jar"), "b");
  EXPECT_EQ(read_file(mods / "e.jar"), "e");
  EXPECT_TRUE(fs::exists(mods / "c.DISABLED"));
  EXPECT_TRUE(get_disabled_mods_list("srv")->empty());
  EXPECT_TRUE(get_disabled_mods_list("nothing-here")->empty());
}

TEST_F(ClientModsTest, HandMarksWinOverTheCatalogue) {
  write_file(mods / "a.jar", "server mod");
  catalogue.projects_by_hash = {{sha1_text("server mod"), "both"}};
  ASSERT_TRUE(mark_mod_as_client_only("srv", "a.jar").has_value());
  const ModSideInfo mark = cache_copy().mods.at(sha1_text("server mod"));
  EXPECT_EQ(mark, (ModSideInfo{sha1_text("server mod"), base::sha512_file_hex(mods / "a.jar").value(),
                               "required", "unsupported", std::nullopt, "a.jar", ModSideSource::UserMarked}));
  EXPECT_NE(read_file(file()).find("\"user_marked\""), std::string::npos);
  auto found = scan_client_mods("srv");
  ASSERT_TRUE(found.has_value());
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].source, ModSideSource::Cache);

  ASSERT_TRUE(mark_mod_as_server_compatible("srv", "a.jar").has_value());
  EXPECT_TRUE(scan_client_mods("srv")->empty());
  EXPECT_EQ(mark_mod_as_client_only("srv", "gone.jar").error(), "Server not found: gone.jar");
  EXPECT_EQ(mark_mod_as_client_only("srv", "../a.jar").error(),
            "Configuration error: Unsafe mod file name: ../a.jar");
}

}  // namespace
}  // namespace corvane::app
