// SPDX-License-Identifier: MIT
// Ids, names and Java paths that are stored and later become paths, sent
// over the real bridge: refused with a short text before anything is stored
// or touched, and refused again when a stored one would be used.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "corvane/base/paths.hpp"
#include "corvane/db/pool.hpp"
#include "data_folder_fixture.hpp"
#include "instances_wiring.hpp"
#include "program_bridge.hpp"

namespace corvane::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class StoredIdsOverBridge : public testing::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    testing::connected_child_map();
    auto started = testing::start_program_bridge();
    ASSERT_TRUE(started) << started.error();
    bridge_ = std::move(*started);

    dir_ = base::instances_dir() / "i1";
    testing::write_file(dir_ / "saves" / "World" / "level.dat", "world");
    auto conn = db::get_pooled_conn();
    ASSERT_TRUE(conn &&
                (*conn)->execute_batch(
                    "DELETE FROM instance_groups; DELETE FROM instances; "
                    "DELETE FROM java_installations; DELETE FROM settings WHERE key LIKE 'active_java_%';"));
    ASSERT_TRUE((*conn)->execute(
        "INSERT INTO instances (id, name, version, loader, loader_version, instance_type, dir, notes, "
        "status, created_at, updated_at) VALUES ('i1', 'One', '1.20.1', 'fabric', '0.15.11', 'client', ?1, "
        "'keep', 'stopped', 'c', 'u')",
        dir_.string()));
    ASSERT_TRUE(
        (*conn)->execute("INSERT INTO instance_groups (id, name, sort_order) VALUES ('g1', 'Friends', 0)"));
  }

  std::pair<int, std::string> call(std::string_view name, const json& args) const {
    return testing::post_command(*bridge_, name, args.dump());
  }

  // What the page sees of the stored state the refusals must leave alone.
  std::string stored_state() const {
    auto conn = db::get_pooled_conn();
    auto row = (*conn)->query_value<std::string>(
        "SELECT json_array(group_concat(id), group_concat(name), group_concat(version), "
        "group_concat(loader_version), group_concat(COALESCE(java_path, '-')), group_concat(notes), "
        "group_concat(COALESCE(username, '-'))) FROM instances");
    auto groups =
        (*conn)->query_value<std::string>("SELECT group_concat(id || '=' || name) FROM instance_groups");
    auto javas = (*conn)->query_value<std::int64_t>(
        "SELECT (SELECT count(*) FROM java_installations) + (SELECT count(*) FROM settings WHERE key LIKE "
        "'active_java_%')");
    std::size_t folders = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(base::instances_dir())) ++folders;
    return fmt::format("{} {} {} {}", row && *row ? **row : "?", groups && *groups ? **groups : "?",
                       javas && *javas ? **javas : -1, folders);
  }

  fs::path dir_;
  std::unique_ptr<platform::shell::Bridge> bridge_;
};

constexpr const char* kStoredState = R"(["i1","One","1.20.1","0.15.11","-","keep","-"] g1=Friends 0 1)";

TEST_F(StoredIdsOverBridge, BadIdsNamesAndJavaPathsAreRefusedBeforeAnythingIsStored) {
  ASSERT_EQ(stored_state(), kStoredState);
  const std::string huge(1 << 20, 'v');
  const json create = {
      {"name", "New"}, {"version", "1.20.1"}, {"loader", "fabric"}, {"instance_type", "client"}};
  auto creating = [&](const char* key, json value) {
    json req = create;
    req[key] = std::move(value);
    return json{{"req", req}};
  };
  auto updating = [](const char* key, json value) { return json{{"id", "i1"}, {"updates", {{key, value}}}}; };
  auto resetting = [](json version, json loader_version) {
    return json{
        {"id", "i1"}, {"newVersion", version}, {"newLoader", "fabric"}, {"newLoaderVersion", loader_version}};
  };
  struct Case {
    std::string command;
    json args;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"create_instance", creating("version", "../../../evil"), "Invalid version id: ../../../evil"},
      {"create_instance", creating("version", "1.20.1/../../x"), "Invalid version id: 1.20.1/../../x"},
      {"create_instance", creating("version", huge), "Invalid version id: it is longer than 128 bytes"},
      {"create_instance", creating("loader_version", "..\\0.15"), "Invalid loader version: ..\\0.15"},
      {"create_instance", creating("name", std::string("a\0b", 3)),
       "Instance name contains a control character"},
      {"create_instance", creating("name", huge), "Instance name is longer than 256 characters"},
      {"create_instance", creating("notes", "ring\x07"), "Notes contains a control character"},
      {"create_instance", creating("username", "\x1b[2J"), "Username contains a control character"},
      {"update_instance", updating("version", ".."), "Invalid version id: .."},
      {"update_instance", updating("version", "1.20\n"),
       "Invalid version id: it contains a control character"},
      {"update_instance", updating("loader_version", "/etc/passwd"), "Invalid loader version: /etc/passwd"},
      {"update_instance", updating("java_path", "bin/java"),
       "Invalid Java path: not an absolute path: bin/java"},
      {"update_instance", updating("java_path", "/usr/bin/java\n-jar"),
       "Invalid Java path: it contains a control character"},
      {"update_instance", updating("name", std::string(257, 'n')),
       "Instance name is longer than 256 characters"},
      {"update_instance", updating("notes", std::string(64 * 1024 + 1, 'n')),
       "Notes is longer than 65536 characters"},
      {"reset_instance_version", resetting("../../evil", nullptr), "Invalid version id: ../../evil"},
      {"reset_instance_version", resetting("1.20.1", "../0.15"), "Invalid loader version: ../0.15"},
      {"create_instance_group", {{"name", "line\nbreak"}}, "Group name contains a control character"},
      {"create_instance_group", {{"name", huge}}, "Group name is longer than 256 characters"},
      {"rename_instance_group",
       {{"id", "g1"}, {"name", std::string("x\0", 2)}},
       "Group name contains a control character"},
      {"duplicate_instance",
       {{"instanceId", "i1"}, {"newName", "\u0085"}},
       "Instance name contains a control character"},
      {"set_active_java",
       {{"majorVersion", 17}, {"javaPath", "java"}},
       "Invalid Java path: not an absolute path: java"},
      {"add_custom_java",
       {{"path", "./jdk/bin/java"}},
       "Invalid Java path: not an absolute path: ./jdk/bin/java"},
  };
  for (const auto& c : cases) {
    const std::string shown = c.command + " " + c.args.dump().substr(0, 120);
    auto [status, body] = call(c.command, c.args);
    EXPECT_EQ(status, 400) << shown;
    EXPECT_LT(body.size(), 2048u) << shown;
    auto error = json::parse(body, nullptr, false);
    ASSERT_TRUE(error.is_object()) << shown << ": " << body.substr(0, 200);
    EXPECT_EQ(error["code"], "INVALID_CONFIG") << shown;
    EXPECT_NE(body.find(json(c.text).dump().substr(1, c.text.size())), std::string::npos)
        << shown << ": " << body.substr(0, 300);
    EXPECT_EQ(stored_state(), kStoredState) << shown;
  }
  EXPECT_EQ(testing::read_file(dir_ / "saves" / "World" / "level.dat"), "world");
}

TEST_F(StoredIdsOverBridge, AStoredIdThatCantBeAPathStopsTheLaunch) {
  struct Case {
    std::string column;
    std::string value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"version", "../../../evil", "Invalid version id: ../../../evil"},
      {"version", "1.20.1/../../../evil", "Invalid version id: 1.20.1/../../../evil"},
      {"loader_version", "../../0.15", "Invalid loader version: ../../0.15"},
      {"java_path", "jdk/bin/java", "Invalid Java path: not an absolute path: jdk/bin/java"},
  };
  auto conn = db::get_pooled_conn();
  for (const auto& c : cases) {
    // Written by hand, as a row from before the checks at entry would be.
    ASSERT_TRUE((*conn)->execute_batch(
        "UPDATE instances SET version = '1.20.1', loader_version = '0.15.11', java_path = NULL, "
        "status = 'stopped', isolated_settings = 1;"));
    ASSERT_TRUE((*conn)->execute(fmt::format("UPDATE instances SET {} = ?1", c.column), c.value));
    auto [status, body] = call("start_instance", {{"id", "i1"}});
    EXPECT_EQ(status, 400) << c.value;
    EXPECT_NE(body.find(json(c.text).dump().substr(1, c.text.size())), std::string::npos)
        << c.value << ": " << body;
    EXPECT_FALSE(testing::connected_child_map().contains("i1")) << c.value;
  }
}

}  // namespace
}  // namespace corvane::app
