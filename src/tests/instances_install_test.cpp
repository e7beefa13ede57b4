// SPDX-License-Identifier: MIT
// Installs, repairs and converts instances on the application's own roles for
// the instances library against a fixture of the game's services on
// 127.0.0.1, and watches the events they send.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "corvane/base/cancellation_registry.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/base/hash.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/game/version_profiles.hpp"
#include "corvane/instances/commands.hpp"
#include "corvane/instances/installation.hpp"
#include "corvane/instances/lifecycle.hpp"
#include "corvane/instances/repair.hpp"
#include "corvane/instances/store.hpp"
#include "corvane/settings/store.hpp"
#include "corvane/testing/game_fixture.hpp"
#include "corvane/testing/loader_fixture.hpp"
#include "data_folder_fixture.hpp"
#include "handle/events.hpp"
#include "hosts/roles.hpp"
#include "instances_wiring.hpp"

namespace corvane::app {
namespace {

using nlohmann::json;
using testing::exec_sql;
using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;
using instances::InstanceStatus;

using game::testing::GameServices;
using game::testing::sha1_of;

// Everything the application sent, with a wait for a named event.
class EventLog {
 public:
  void record(std::string_view name, const json& payload) {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(name), payload);
    changed_.notify_all();
  }
  std::vector<json> of(std::string_view name) {
    std::lock_guard lock(mutex_);
    std::vector<json> out;
    for (const auto& [n, p] : events_)
      if (n == name) out.push_back(p);
    return out;
  }
  // The `nth` event of the name (the first by default). The bound only keeps
  // a broken test from hanging the suite.
  std::optional<json> wait_for(std::string_view name, std::size_t nth = 1) {
    std::unique_lock lock(mutex_);
    auto find = [&]() -> std::optional<json> {
      std::size_t seen = 0;
      for (const auto& [n, p] : events_)
        if (n == name && ++seen == nth) return p;
      return std::nullopt;
    };
    changed_.wait_for(lock, std::chrono::seconds(60), [&] { return find().has_value(); });
    return find();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, json>> events_;
};

constexpr std::string_view kVersion = "1.20.1";
constexpr std::string_view kLibraryPath = "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar";

class InstancesInstallTest : public testing::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    exec_sql("DELETE FROM settings; DELETE FROM minecraft_versions;");
    ASSERT_TRUE(settings::set_setting(base::endpoints::kGameMeta, services.url("")));
    ASSERT_TRUE(settings::set_setting(base::endpoints::kGameResources, services.url("/resources/")));
    // The loader version lookups ask the fixture too (and find nothing there).
    ASSERT_TRUE(settings::set_setting(base::endpoints::kFabricMeta, services.url("/fabric/v2")));
    publish_version();
    set_app_event_emitter(
        [this](std::string_view name, std::string payload) { events.record(name, json::parse(payload)); });
    testing::connected_child_map();
  }
  void TearDown() override { set_app_event_emitter({}); }

  static const instances::Roles& roles() { return app_instance_roles(); }

  json served(const std::string& path, const std::string& body) {
    services.serve(path, body);
    return {{"url", services.url(path)}, {"sha1", sha1_of(body)}, {"size", body.size()}};
  }

  void publish_version() {
    const std::string asset = "{\"language\":\"en\"}";
    const std::string asset_hash = sha1_of(asset);
    services.serve("/resources/" + asset_hash.substr(0, 2) + "/" + asset_hash, asset);
    const std::string index =
        json{{"objects", {{"minecraft/lang/en_us.json", {{"hash", asset_hash}, {"size", asset.size()}}}}}}
            .dump();
    json asset_index = served("/indexes/5.json", index);
    asset_index["id"] = "5";
    asset_index["totalSize"] = asset.size();
    json library = served("/maven/" + std::string(kLibraryPath), library_body);
    library["path"] = kLibraryPath;
    const json record = {
        {"id", kVersion},
        {"type", "release"},
        {"assets", "5"},
        {"assetIndex", asset_index},
        {"downloads",
         {{"client", served("/jars/client.jar", client_body)},
          {"server", served("/jars/server.jar", server_body)}}},
        {"javaVersion", {{"component", "java-runtime-gamma"}, {"majorVersion", 17}}},
        {"libraries",
         json::array({{{"name", "org.lwjgl:lwjgl:3.3.1"}, {"downloads", {{"artifact", library}}}}})},
        {"mainClass", "net.minecraft.client.main.Main"},
        {"arguments", {{"game", json::array()}, {"jvm", json::array()}}},
    };
    services.publish_versions({record});
    ASSERT_TRUE(game::fetch_minecraft_version_manifest());
  }

  // An instance row as creation leaves it: installing, with its folder. The
  // Java path is preset so that no runtime is downloaded.
  void insert_instance(const std::string& id, const std::string& type = "client",
                       const std::string& status = "installing") {
    const fs::path dir = base::instances_dir() / id;
    fs::create_directories(dir);
    auto conn = db::get_pooled_conn();
    ASSERT_TRUE(conn.has_value());
    auto ok = (*conn)->execute(
        "INSERT INTO instances (id, name, version, loader, instance_type, java_path, dir, status, "
        "created_at, "
        "updated_at, share_mode) VALUES (?1, ?2, ?3, 'vanilla', ?4, '/usr/bin/java', ?5, ?6, "
        "'2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00', 'default')",
        id, "World of " + id, kVersion, type, dir.string(), status);
    ASSERT_TRUE(ok.has_value()) << ok.error().display();
  }

  instances::Instance instance(const std::string& id) {
    auto read = instances::read_instance_by_id(id);
    EXPECT_TRUE(read.has_value());
    return read.value_or(instances::Instance{});
  }

  std::vector<std::string> progress_steps(const std::string& id) {
    std::vector<std::string> steps;
    for (const json& p : events.of("instance-install-progress"))
      if (p["id"] == id) steps.push_back(p["step"]);
    return steps;
  }

  // The repair's operation id stays registered until just after its last event.
  static void wait_until_repair_unregistered(const std::string& id) {
    const std::string op = std::string(instances::kRepairOperationPrefix) + id;
    for (int i = 0; i < 6000 && base::is_operation_active(op); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  void serve_fabric_installer() {
    ASSERT_TRUE(settings::set_setting(base::endpoints::kFabricMaven, services.url("/fabric-maven")));
    services.serve("/fabric/v2/versions/installer",
                   json::array({{{"version", "1.0.0"}, {"stable", true}}}).dump());
    services.serve("/fabric-maven/net/fabricmc/fabric-installer/1.0.0/fabric-installer-1.0.0.jar",
                   "installer");
  }

  // The Fabric loader `version` as the newest of the game version, with its
  // launch profile and its one library.
  void serve_fabric_client(const std::string& version) {
    ASSERT_TRUE(settings::set_setting(base::endpoints::kMavenMirror, ""));
    services.serve("/fabric/v2/versions/loader/1.20.1",
                   json::array({{{"loader", {{"version", version}, {"stable", true}}}}}).dump());
    const std::string jar = "net/fabricmc/fabric-loader/" + version + "/fabric-loader-" + version + ".jar";
    services.serve("/fabric-maven/" + jar, "loader");
    const json profile = {{"id", "fabric-loader-" + version + "-1.20.1"},
                          {"mainClass", "net.fabricmc.loader.impl.launch.knot.KnotClient"},
                          {"libraries", json::array({{{"name", "net.fabricmc:fabric-loader:" + version},
                                                      {"url", services.url("/fabric-maven/")}}})}};
    services.serve("/fabric/v2/versions/loader/1.20.1/" + version + "/profile/json", profile.dump());
  }

  // The Forge 47.2.0 installer: a real program that writes a server's run
  // scripts.
  void serve_forge_installer() {
    ASSERT_TRUE(settings::set_setting(base::endpoints::kForgeMaven, services.url("/forge-maven")));
    services.serve("/forge-maven/net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar",
                   game::testing::installer_jar("unused", "{}", "{}"));
  }

  GameServices services;
  EventLog events;
  const std::string library_body = "lwjgl classes";
  const std::string client_body = "client jar bytes";
  const std::string server_body = "server jar bytes";
};

TEST_F(InstancesInstallTest, InstallsVanillaClientThenRepairRestoresBrokenFiles) {
  insert_instance("alpha");
  const fs::path library = base::libraries_dir() / kLibraryPath;
  const fs::path client_jar = *base::version_jar_path(kVersion);

  ASSERT_TRUE(instances::install_instance(instance("alpha"), *roles().events, *roles().downloads,
                                          base::rt::CancellationToken(), "instance-install-alpha"));

  // One "java" step without a loader suffix, two "minecraft" steps in either
  // order, then "complete".
  const auto steps = progress_steps("alpha");
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps.front(), "java");
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "minecraft"), 2);
  EXPECT_EQ(steps.back(), "complete");
  const auto progress = events.of("instance-install-progress");
  EXPECT_EQ(progress.front()["message"], "Загрузка Java + Minecraft...");
  EXPECT_EQ(progress.back()["message"], "");
  EXPECT_FALSE(events.of("download-progress").empty());
  EXPECT_EQ(instance("alpha").installation_step, "minecraft");
  EXPECT_EQ(read_file(library), library_body);
  EXPECT_EQ(read_file(client_jar), client_body);
  // A client gets no server files.
  EXPECT_FALSE(fs::exists(base::instances_dir() / "alpha" / "eula.txt"));
  EXPECT_FALSE(fs::exists(base::instances_dir() / "alpha" / "server.properties"));

  write_file(library, "tampered");
  write_file(client_jar, "truncated");
  ASSERT_TRUE(instances::commands::repair_instance("alpha"));
  ASSERT_TRUE(events.wait_for("instance-repaired").has_value());
  EXPECT_EQ(*events.wait_for("instance-repairing"), (json{{"id", "alpha"}, {"status", "repairing"}}));
  EXPECT_EQ(*events.wait_for("instance-repaired"), (json{{"id", "alpha"}, {"name", "World of alpha"}}));

  EXPECT_EQ(read_file(library), library_body);
  EXPECT_EQ(read_file(client_jar), client_body);
  const auto repaired = instance("alpha");
  EXPECT_EQ(repaired.status, InstanceStatus::Stopped);
  EXPECT_EQ(repaired.installation_step, std::nullopt);
  EXPECT_EQ(repaired.installation_error, std::nullopt);
  const auto all_steps = progress_steps("alpha");
  EXPECT_EQ(std::vector<std::string>(all_steps.begin() + 4, all_steps.end()),
            (std::vector<std::string>{"checking", "java", "minecraft"}));
}

TEST_F(InstancesInstallTest, CreatedInstanceInstallsInTheBackground) {
  // A registered runtime of the version's major spares the Java download.
  const fs::path java = base::java_dir() / "java-17" / "bin" / "java";
  write_file(java, "#!/bin/sh\n");
  exec_sql(
      "INSERT INTO java_installations (version, path, vendor, is_auto_installed, installed_at) VALUES ('17', "
      "'" +
      java.string() + "', 'Eclipse', 1, 't')");
  instances::CreateInstanceRequest request;
  request.name = "Fresh";
  request.version = std::string(kVersion);
  request.loader = "vanilla";
  request.instance_type = "client";
  auto created = instances::commands::create_instance(request);
  ASSERT_TRUE(created.has_value()) << created.error().display();
  EXPECT_EQ(created->status, InstanceStatus::Installing);

  const auto done = events.wait_for("instance-created");
  ASSERT_TRUE(done.has_value()) << events.of("instance-creation-failed").size();
  EXPECT_EQ((*done)["id"], created->id);
  EXPECT_EQ(progress_steps(created->id).back(), "complete");
  const auto installed = instance(created->id);
  EXPECT_EQ(installed.status, InstanceStatus::Stopped);
  EXPECT_EQ(installed.installation_step, std::nullopt);
  EXPECT_EQ(read_file(*base::version_jar_path(kVersion)), client_body);
}

TEST_F(InstancesInstallTest, VanillaServerGetsJarAndDefaultFilesOnlyWhenMissing) {
  insert_instance("srv", "server");
  const fs::path dir = base::instances_dir() / "srv";
  write_file(dir / "server.properties", "motd=mine\n");

  ASSERT_TRUE(instances::install_instance(instance("srv"), *roles().events, *roles().downloads,
                                          base::rt::CancellationToken(), "instance-install-srv"));
  EXPECT_EQ(read_file(dir / "server.jar"), server_body);
  EXPECT_EQ(read_file(dir / "server.properties"), "motd=mine\n");
  const std::string eula = read_file(dir / "eula.txt");
  EXPECT_TRUE(eula.starts_with(
      "#By changing the setting below to TRUE you are indicating your agreement to our EULA ("));
  EXPECT_TRUE(eula.ends_with("\neula=false\n"));

  // A lost server.jar comes back from the shared copy.
  fs::remove(dir / "server.jar");
  ASSERT_TRUE(instances::commands::repair_instance("srv"));
  ASSERT_TRUE(events.wait_for("instance-repaired").has_value());
  EXPECT_EQ(read_file(dir / "server.jar"), server_body);
}

TEST_F(InstancesInstallTest, DefaultServerPropertiesFollowThePort) {
  struct Case {
    std::optional<std::int32_t> port;
    std::string server_port;
    std::string rcon_port;
  };
  for (const Case& c : {Case{std::nullopt, "25565", "25566"}, Case{30000, "30000", "30001"}}) {
    const fs::path dir = base::instances_dir() / ("p" + c.server_port);
    fs::create_directories(dir);
    ASSERT_TRUE(instances::ensure_server_files(dir, c.port, "Hub"));
    const std::string text = read_file(dir / "server.properties");
    EXPECT_TRUE(text.starts_with(
        "#Minecraft server properties\n#Created by Corvane\nserver-port=" + c.server_port +
        "\nenable-query=false\nquery.port=" + c.server_port + "\nmotd=Corvane server: Hub\n"));
    EXPECT_NE(text.find("\nrcon.password=\nrcon.port=" + c.rcon_port + "\nspawn-protection=16\n"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("view-distance=10\nsimulation-distance=10\n"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 17);
  }
}

TEST_F(InstancesInstallTest, RepairIsRefusedWhileBusy) {
  insert_instance("busy", "client", "stopped");
  insert_instance("live", "client", "running");

  const auto refusal = [](const base::Status& status) {
    return status ? std::string() : status.error().code();
  };
  EXPECT_EQ(refusal(instances::commands::repair_instance("missing")), "INSTANCE_NOT_FOUND");
  EXPECT_EQ(refusal(instances::commands::repair_instance("live")), "INVALID_CONFIG");
  EXPECT_EQ(instances::commands::repair_instance("live").error().text, "Остановите экземпляр перед починкой");

  auto reset = base::register_cancellation_token("instance-reset-busy");
  EXPECT_EQ(refusal(instances::commands::repair_instance("busy")), "INSTALL_RUNNING");
  base::remove_cancellation_token("instance-reset-busy");

  auto repair = base::register_cancellation_token("instance-repair-busy");
  EXPECT_EQ(refusal(instances::commands::repair_instance("busy")), "REPAIR_RUNNING");
  base::remove_cancellation_token("instance-repair-busy");
  // Refusals leave the row alone.
  EXPECT_EQ(instance("busy").status, InstanceStatus::Stopped);
  EXPECT_TRUE(events.of("instance-repairing").empty());
}

TEST_F(InstancesInstallTest, CancelledRepairRestoresThePreviousStatus) {
  insert_instance("err", "client", "error");
  // The downloads of the repair stop on the cancelled token.
  ASSERT_TRUE(instances::start_instance_repair("err", {roles().events, roles().downloads, roles().pool},
                                               [](const std::string&) { return false; }));
  base::cancel_registered_operation("instance-repair-err");
  const auto failed = events.wait_for("instance-repair-failed");
  if (failed) {
    EXPECT_EQ(*failed, (json{{"id", "err"}, {"error", "Восстановление отменено"}, {"status", "error"}}));
    wait_until_repair_unregistered("err");
    EXPECT_EQ(instance("err").status, InstanceStatus::Error);
  } else {
    // The repair finished before the cancellation reached it.
    ASSERT_TRUE(events.wait_for("instance-repaired").has_value());
  }
}

TEST_F(InstancesInstallTest, CancelledInstallationStopsWithoutTouchingStatus) {
  insert_instance("gone");
  base::rt::CancellationToken token;
  token.cancel();
  auto outcome = instances::install_instance(instance("gone"), *roles().events, *roles().downloads, token,
                                             "instance-install-gone");
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().code(), "CANCELLED");
  EXPECT_EQ(instance("gone").status, InstanceStatus::Installing);
  EXPECT_TRUE(progress_steps("gone").empty());
}

TEST_F(InstancesInstallTest, FabricClientGetsTheNewestLoaderAndItsProfile) {
  serve_fabric_client("0.15.11");
  insert_instance("fab");
  exec_sql("UPDATE instances SET loader = 'fabric', loader_version = '  ' WHERE id = 'fab'");

  auto outcome = instances::install_instance(instance("fab"), *roles().events, *roles().downloads,
                                             base::rt::CancellationToken(), "op-fab");
  ASSERT_TRUE(outcome) << outcome.error().display();
  EXPECT_EQ(instance("fab").loader_version, "0.15.11");
  EXPECT_EQ(instance("fab").installation_step, "loader");
  const auto progress = events.of("instance-install-progress");
  EXPECT_EQ(progress.front()["message"], "Загрузка Java + Minecraft + Fabric installer...");
  std::vector<json> loader_steps;
  for (const json& p : progress)
    if (p["step"] == "loader") loader_steps.push_back(p["message"]);
  EXPECT_EQ(loader_steps, (std::vector<json>{"Установка Fabric...", "Библиотеки Fabric (0/1)...",
                                             "Библиотеки Fabric (1/1)..."}));
  EXPECT_EQ(progress.back()["step"], "complete");

  // The launch reads the kept profile back and finds its libraries shared.
  const std::string kept = read_file(base::instances_dir() / "fab" / "fabric-profile.json");
  auto read = game::FabricProfile::from_json_slice(
      std::span(reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size()));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->main_class, "net.fabricmc.loader.impl.launch.knot.KnotClient");
  EXPECT_EQ(read_file(base::libraries_dir() / "net/fabricmc/fabric-loader/0.15.11/fabric-loader-0.15.11.jar"),
            "loader");
}

TEST_F(InstancesInstallTest, CreatedFabricServerComesFromItsServerInstaller) {
  // The registered runtime of the version's major runs the Fabric installer;
  // this stand-in notes its arguments and leaves the launch jar.
  const fs::path java = base::java_dir() / "java-17" / "bin" / "java";
  write_file(java, "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.txt\ntouch fabric-server-launch.jar\n");
  fs::permissions(java, fs::perms::owner_all);
  exec_sql(
      "INSERT INTO java_installations (version, path, vendor, is_auto_installed, installed_at) VALUES ('17', "
      "'" +
      java.string() + "', 'Eclipse', 1, 't')");
  serve_fabric_installer();
  instances::CreateInstanceRequest request;
  request.name = "Fabric Hub";
  request.version = std::string(kVersion);
  request.loader = "fabric";
  request.loader_version = "0.15.11";
  request.instance_type = "server";
  request.port = 30000;
  auto created = instances::commands::create_instance(request);
  ASSERT_TRUE(created.has_value()) << created.error().display();

  const auto done = events.wait_for("instance-created");
  ASSERT_TRUE(done.has_value()) << events.of("instance-creation-failed").size();
  const fs::path dir = instance(created->id).dir;
  EXPECT_EQ(read_file(dir / "args.txt"),
            "-jar\nfabric-installer.jar\nserver\n-mcversion\n1.20.1\n-loader\n0.15.11\n-downloadMinecraft\n");
  EXPECT_TRUE(fs::exists(dir / "fabric-server-launch.jar"));
  EXPECT_FALSE(fs::exists(dir / "fabric-installer.jar"));
  EXPECT_NE(read_file(dir / "server.properties").find("\nserver-port=30000\n"), std::string::npos);
  EXPECT_NE(read_file(dir / "eula.txt").find("eula=false"), std::string::npos);
  EXPECT_EQ(instance(created->id).status, InstanceStatus::Stopped);
}

TEST_F(InstancesInstallTest, FailedFabricServerInstallerEndsTheInstallation) {
  const corvane::testing::TempDir tools;
  const fs::path java = tools / "java";
  write_file(java, "#!/bin/sh\necho 'no space left' >&2\nexit 1\n");
  fs::permissions(java, fs::perms::owner_all);
  serve_fabric_installer();
  insert_instance("fsrv", "server");
  exec_sql("UPDATE instances SET loader = 'quilt', loader_version = '0.19.2', java_path = '" + java.string() +
           "' WHERE id = 'fsrv'");
  ASSERT_TRUE(settings::set_setting(base::endpoints::kQuiltMeta, services.url("/quilt/v3")));
  ASSERT_TRUE(settings::set_setting(base::endpoints::kQuiltMaven, services.url("/quilt-maven")));
  services.serve("/quilt/v3/versions/installer", json::array({{{"version", "0.9.1"}}}).dump());
  services.serve("/quilt-maven/org/quiltmc/quilt-installer/0.9.1/quilt-installer-0.9.1.jar", "installer");

  auto outcome = instances::install_instance(instance("fsrv"), *roles().events, *roles().downloads,
                                             base::rt::CancellationToken(), "op-fsrv");
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().display(),
            "Invalid configuration: Loader installation failed: Инсталлятор Quilt завершился с кодом 1:\n"
            "no space left");
  EXPECT_EQ(instance("fsrv").installation_step, "loader");
  EXPECT_FALSE(fs::exists(base::instances_dir() / "fsrv" / "server.properties"));
}

TEST_F(InstancesInstallTest, ForgeServerRunsTheForgeInstallerInServerMode) {
  serve_forge_installer();
  insert_instance("forge", "server");
  exec_sql("UPDATE instances SET loader = 'forge', loader_version = '47.2.0' WHERE id = 'forge'");

  auto outcome = instances::install_instance(instance("forge"), *roles().events, *roles().downloads,
                                             base::rt::CancellationToken(), "op-forge");
  ASSERT_TRUE(outcome) << outcome.error().display();
  const fs::path dir = base::instances_dir() / "forge";
  EXPECT_EQ(read_file(dir / "run.sh"), "#!/bin/sh\njava @user_jvm_args.txt @libraries/args.txt \"$@\" nogui");
  EXPECT_FALSE(fs::exists(dir / "forge-installer.jar"));
  EXPECT_FALSE(fs::exists(dir / "installed.txt"));
  EXPECT_TRUE(fs::exists(dir / "server.properties"));
  EXPECT_TRUE(fs::exists(dir / "eula.txt"));
  const auto progress = events.of("instance-install-progress");
  EXPECT_NE(std::find(progress.begin(), progress.end(),
                      json{{"id", "forge"}, {"step", "loader"}, {"message", "Forge: Downloading libraries"}}),
            progress.end());
}

TEST_F(InstancesInstallTest, RepairRestoresAMissingOrForeignFabricProfile) {
  serve_fabric_client("0.15.11");
  insert_instance("fab", "client", "stopped");
  exec_sql("UPDATE instances SET loader = 'fabric', loader_version = '0.15.11' WHERE id = 'fab'");
  ASSERT_TRUE(instances::install_instance(instance("fab"), *roles().events, *roles().downloads,
                                          base::rt::CancellationToken(), "op-fab"));
  const fs::path profile = base::instances_dir() / "fab" / "fabric-profile.json";
  const std::string installed = read_file(profile);

  struct Case {
    std::string loader_version;
    std::optional<std::string> profile;  // none: deleted
    bool reinstalled;
  };
  const std::string short_profile = json{{"id", "fabric-loader-0.15.11-1.20.1"}}.dump();
  const std::vector<Case> cases = {
      // Blanks around the wanted version don't count.
      {" 0.15.11 ", short_profile, false},
      {"0.15.11", std::nullopt, true},
      {"0.15.11", json{{"id", "fabric-loader-0.15.6-1.20.1"}}.dump(), true},
  };
  std::size_t repairs = 0;
  for (const Case& c : cases) {
    exec_sql("UPDATE instances SET loader_version = '" + c.loader_version + "' WHERE id = 'fab'");
    if (c.profile) {
      write_file(profile, *c.profile);
    } else {
      fs::remove(profile);
    }
    ASSERT_TRUE(instances::commands::repair_instance("fab"));
    ASSERT_TRUE(events.wait_for("instance-repaired", ++repairs).has_value());
    wait_until_repair_unregistered("fab");
    EXPECT_EQ(read_file(profile), c.reinstalled ? installed : *c.profile) << c.profile.value_or("deleted");
    EXPECT_EQ(instance("fab").status, InstanceStatus::Stopped);
  }
  EXPECT_TRUE(events.of("instance-repair-failed").empty());
}

// The stages of one conversion, in order.
std::vector<std::string> stages(EventLog& events) {
  std::vector<std::string> out;
  for (const json& p : events.of("conversion-progress")) out.push_back(p["stage"]);
  return out;
}

TEST_F(InstancesInstallTest, ConvertsAVanillaClientInPlaceKeepingItsFiles) {
  insert_instance("conv", "client", "stopped");
  const fs::path dir = base::instances_dir() / "conv";
  write_file(dir / "eula.txt", "eula=true\n");
  ASSERT_TRUE(settings::set_setting(base::endpoints::kModrinthApi, services.url("/v2")));

  auto converted = instances::commands::convert_client_to_server("conv", std::nullopt, false);
  ASSERT_TRUE(converted.has_value()) << converted.error().display();
  EXPECT_EQ(converted->id, "conv");
  EXPECT_EQ(converted->name, "World of conv");
  EXPECT_TRUE(converted->is_server());
  EXPECT_EQ(converted->port, 25565);
  EXPECT_EQ(converted->rcon_port, 25566);
  EXPECT_FALSE(converted->rcon_enabled);
  EXPECT_EQ(stages(events), (std::vector<std::string>{"preparing", "directories", "loader", "eula",
                                                      "properties", "mods", "database", "complete"}));
  EXPECT_EQ(events.of("conversion-progress")[2]["message"], "Устанавливаем серверные файлы (Vanilla)...");
  EXPECT_EQ(events.of("conversion-progress").back(),
            (json{{"stage", "complete"}, {"message", "Conversion complete!"}, {"disabled_mods", 0}}));
  EXPECT_TRUE(events.of("instance-created").empty());
  EXPECT_EQ(read_file(dir / "server.jar"), server_body);
  EXPECT_EQ(read_file(dir / "eula.txt"), "eula=true\n");
  EXPECT_TRUE(fs::is_directory(dir / "world"));
  EXPECT_TRUE(fs::is_directory(dir / "plugins"));
  const std::string properties = read_file(dir / "server.properties");
  EXPECT_TRUE(
      properties.starts_with("#Minecraft server properties\n#Created by Corvane conversion\n"
                             "server-port=25565\nenable-query=false\nquery.port=25565\n"
                             "motd=Converted from World of conv modpack\n"));
  EXPECT_NE(properties.find("\nrcon.port=25566\n"), std::string::npos);

  // A server is not converted again, and says nothing while refusing.
  const std::size_t sent = events.of("conversion-progress").size();
  auto again = instances::commands::convert_client_to_server("conv", 30000, true);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().display(), "Invalid configuration: Instance is already a server");
  EXPECT_EQ(events.of("conversion-progress").size(), sent);
}

TEST_F(InstancesInstallTest, CopyModeMakesAFabricServerBesideTheClient) {
  insert_instance("fab", "client", "stopped");
  const corvane::testing::TempDir tools;
  const fs::path java = tools / "java";
  write_file(java, "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.txt\ntouch fabric-server-launch.jar\n");
  fs::permissions(java, fs::perms::owner_all);
  exec_sql("UPDATE instances SET loader = 'fabric', loader_version = '0.14.21', java_path = '" +
           java.string() + "' WHERE id = 'fab'");
  exec_sql(
      "INSERT INTO mods (instance_id, slug, name, version, minecraft_version, source, file_name, enabled, "
      "installed_at, updated_at) VALUES ('fab', 'sodium', 'Sodium', '1', '1.20.1', 'modrinth', 'sodium.jar', "
      "1, "
      "'then', 'then');"
      "INSERT INTO resourcepacks (instance_id, slug, name, version, source, file_name, is_global, "
      "installed_at, "
      "updated_at) VALUES ('fab', 'own', 'Own', '1', 'local', 'own.zip', 0, 'then', 'then'), "
      "(NULL, 'global', 'Global', '1', 'local', 'g.zip', 1, 'then', 'then');");
  ASSERT_TRUE(settings::set_setting(base::endpoints::kFabricMeta, services.url("/v2")));
  ASSERT_TRUE(settings::set_setting(base::endpoints::kFabricMaven, services.url("")));
  ASSERT_TRUE(settings::set_setting(base::endpoints::kModrinthApi, services.url("/v2")));
  services.serve("/v2/versions/installer", json::array({{{"version", "1.0.0"}, {"stable", true}}}).dump());
  services.serve("/net/fabricmc/fabric-installer/1.0.0/fabric-installer-1.0.0.jar", "installer");

  auto created = instances::commands::convert_client_to_server("fab", 30000, true);
  ASSERT_TRUE(created.has_value()) << created.error().display();
  EXPECT_EQ(created->name, "World of fab (Server)");
  EXPECT_EQ(created->id.size(), 12u);
  EXPECT_EQ(fs::path(created->dir), base::instances_dir() / created->id);
  EXPECT_EQ(created->port, 30000);
  EXPECT_EQ(created->rcon_port, 30001);
  EXPECT_EQ(created->java_path, java.string());
  EXPECT_EQ(stages(events), (std::vector<std::string>{"preparing", "copying", "directories", "loader", "eula",
                                                      "properties", "mods", "database", "complete"}));
  EXPECT_EQ(events.of("instance-created"),
            (std::vector<json>{{{"id", created->id}, {"name", "World of fab (Server)"}}}));
  const fs::path dir = created->dir;
  EXPECT_TRUE(read_file(dir / "args.txt")
                  .starts_with("-jar\nfabric-installer.jar\nserver\n-mcversion\n1.20.1\n"
                               "-loader\n0.14.21\n"));
  EXPECT_NE(read_file(dir / "server.properties").find("server-port=30000\n"), std::string::npos);
  EXPECT_NE(read_file(dir / "eula.txt").find("eula=false"), std::string::npos);
  EXPECT_FALSE(instance("fab").is_server());
  EXPECT_FALSE(fs::exists(base::instances_dir() / "fab" / "server.properties"));

  auto conn = db::get_pooled_conn();
  ASSERT_TRUE(conn.has_value());
  auto count = [&](const std::string& sql) {
    auto n = (*conn)->query_value<std::int64_t>(sql, created->id);
    EXPECT_TRUE(n.has_value() && n->has_value());
    return n.value_or(std::nullopt).value_or(-1);
  };
  EXPECT_EQ(count("SELECT COUNT(*) FROM mods WHERE instance_id = ?1 AND file_name = 'sodium.jar' AND "
                  "installed_at <> 'then'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM resourcepacks WHERE instance_id = ?1"), 1);
}

TEST_F(InstancesInstallTest, ConvertedForgeClientGetsTheForgeServerFiles) {
  serve_forge_installer();
  insert_instance("forge", "client", "stopped");
  exec_sql("UPDATE instances SET loader = 'forge', loader_version = '47.2.0' WHERE id = 'forge'");
  ASSERT_TRUE(settings::set_setting(base::endpoints::kModrinthApi, services.url("/v2")));

  auto converted = instances::commands::convert_client_to_server("forge", std::nullopt, false);
  ASSERT_TRUE(converted.has_value()) << converted.error().display();
  EXPECT_TRUE(converted->is_server());
  EXPECT_EQ(events.of("conversion-progress")[2]["message"], "Устанавливаем серверные файлы (Forge)...");
  const fs::path dir = base::instances_dir() / "forge";
  EXPECT_EQ(read_file(dir / "run.sh"), "#!/bin/sh\njava @user_jvm_args.txt @libraries/args.txt \"$@\" nogui");
  EXPECT_FALSE(fs::exists(dir / "forge-installer.jar"));
  EXPECT_NE(read_file(dir / "server.properties").find("motd=Converted from World of forge modpack\n"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "eula.txt"));
}

}  // namespace
}  // namespace corvane::app
