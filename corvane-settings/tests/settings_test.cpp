// SPDX-License-Identifier: MIT
#include "corvane/settings/settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "corvane/db/pool.hpp"
#include "corvane/settings/after_save.hpp"
#include "corvane/settings/commands.hpp"
#include "corvane/settings/store.hpp"
#include "corvane/testing/data_folder.hpp"

namespace corvane::settings {
namespace {

using testing::exec_sql;

std::optional<std::string> stored(const std::string& key) {
  auto value = get_setting(key);
  EXPECT_TRUE(value.has_value());
  return value ? *value : std::nullopt;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::process_data_root();
    exec_sql("DELETE FROM settings");
  }
  void TearDown() override {
    set_download_concurrency_reaction({});
    set_experimental_shutdown_reaction({});
    set_telemetry_wake_reaction({});
  }
  void put(const std::string& key, const std::string& value) {
    ASSERT_TRUE(set_setting(key, value).has_value());
  }
};

// A record with every field away from its default.
Settings changed_record() {
  Settings s;
  s.language = "pt-BR";
  s.developer_mode = true;
  s.experimental_features = true;
  s.default_username = "";
  s.default_memory_min = 1024;
  s.default_memory_max = 8192;
  s.default_java_args = "-Xss4M";
  s.default_game_args = "--demo";
  s.version_java_args = {{"1.20", "-Xss2M"}, {"1", ""}};
  s.default_launch_hooks.wrapper = "gamemoderun";
  s.default_launch_hooks.env = std::map<std::string, std::string>{};
  s.java_auto_install = false;
  s.launch_behavior = LaunchBehavior::KeepOpen;
  s.auto_update_mods = true;
  s.prefer_modrinth = true;
  s.download_threads = 32;
  s.max_concurrent_downloads = 8;
  s.bandwidth_limit = std::numeric_limits<std::uint64_t>::max();
  s.auth_type = "ely_by";
  s.ely_by_server_url = "http://127.0.0.1:1/auth";
  s.microsoft_client_id = "client";
  s.selected_gpu = "1";
  s.check_app_updates = false;
  s.update_channel = UpdateChannel::Beta;
  s.open_links = LinkOpening::Browser;
  s.os_notifications = false;
  s.telemetry_enabled = false;
  s.backup_enabled = false;
  s.backup_max_count = 100;
  s.backup_include_saves = false;
  s.sync_video = false;
  s.sync_sound = false;
  s.sync_controls = true;
  s.sync_chat = false;
  s.sync_accessibility = false;
  s.sync_language = true;
  return s;
}

// The page's form of the record, and the record read back from it.
nlohmann::ordered_json to_json(const Settings& settings) {
  return nlohmann::ordered_json::parse(base::codec::to_json(settings));
}
std::expected<Settings, std::string> settings_from_json(const nlohmann::json& value) {
  return base::codec::decode_arg<Settings>(value);
}

TEST_F(SettingsTest, EmptyTableLoadsTheDefaults) {
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  auto defaults = default_settings();
  EXPECT_EQ(defaults.language, "en");
  EXPECT_EQ(defaults.default_memory_min, 2048);
  EXPECT_EQ(defaults.default_memory_max, 4096);
  EXPECT_EQ(defaults.default_java_args, std::string(kDefaultJavaArgs));
  EXPECT_EQ(defaults.ely_by_server_url, std::string(kDefaultElyByServerUrl));
  EXPECT_FALSE(defaults.default_username.has_value());
  EXPECT_EQ(defaults.auth_type, "offline");
  EXPECT_EQ(defaults.max_concurrent_downloads, 64);
  EXPECT_EQ(load_settings().value(), defaults);
  auto json = to_json(defaults);
  EXPECT_EQ(json.size(), 35u);
  EXPECT_EQ(json.begin().key(), "language");
  EXPECT_EQ(std::prev(json.end()).key(), "sync_language");
  EXPECT_EQ(json["launch_behavior"], "minimize_to_tray");

  for (const char* locale : {"ru_RU.UTF-8", "C", ""}) {
    setenv("LC_ALL", locale, 1);
    setenv("LANG", "", 1);
    EXPECT_EQ(default_settings().language, "ru") << locale;
  }
  unsetenv("LC_ALL");
}

TEST_F(SettingsTest, AllFieldsRoundTripThroughTableAndJson) {
  auto record = changed_record();
  ASSERT_TRUE(save_settings_record(record).has_value());
  EXPECT_EQ(load_settings().value(), record);
  EXPECT_EQ(stored("default_username"), "");
  EXPECT_EQ(stored("max_concurrent_downloads_applies"), "1");
  EXPECT_EQ(stored("launch_behavior"), "keep_open");
  EXPECT_EQ(stored("bandwidth_limit"), "18446744073709551615");

  auto decoded = settings_from_json(to_json(record));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(*decoded, record);

  // Saved absent, optional texts lose their rows and load their defaults again.
  record.default_username.reset();
  record.default_java_args.reset();
  record.ely_by_server_url.reset();
  record.version_java_args.clear();
  record.default_launch_hooks = {};
  ASSERT_TRUE(save_settings_record(record).has_value());
  for (const char* key : {"default_username", "default_java_args", "ely_by_server_url", "version_java_args",
                          "default_launch_hooks"}) {
    EXPECT_FALSE(stored(key).has_value()) << key;
  }
  auto loaded = load_settings().value();
  EXPECT_EQ(loaded.default_java_args, std::string(kDefaultJavaArgs));
  EXPECT_EQ(loaded.ely_by_server_url, std::string(kDefaultElyByServerUrl));
  EXPECT_FALSE(loaded.default_username.has_value());
}

TEST_F(SettingsTest, UnusableStoredValuesKeepTheirDefaults) {
  struct Case {
    const char* key;
    const char* text;
    std::function<bool(const Settings&)> check;
  } cases[] = {
      {"developer_mode", "TRUE", [](const Settings& s) { return !s.developer_mode; }},
      {"developer_mode", "1", [](const Settings& s) { return !s.developer_mode; }},
      {"developer_mode", "true", [](const Settings& s) { return s.developer_mode; }},
      {"launch_behavior", "keep_open",
       [](const Settings& s) { return s.launch_behavior == LaunchBehavior::KeepOpen; }},
      {"launch_behavior", "Keep_Open",
       [](const Settings& s) { return s.launch_behavior == LaunchBehavior::MinimizeToTray; }},
      {"language", "english", [](const Settings& s) { return s.language == default_interface_language(); }},
      {"language", "de", [](const Settings& s) { return s.language == "de"; }},
      {"default_memory_min", "lots", [](const Settings& s) { return s.default_memory_min == 2048; }},
      {"default_memory_min", "+1024", [](const Settings& s) { return s.default_memory_min == 1024; }},
      {"auth_type", "Offline", [](const Settings& s) { return s.auth_type == "Offline"; }},
      {"version_java_args", "{not json", [](const Settings& s) { return s.version_java_args.empty(); }},
      {"default_launch_hooks", "[1]", [](const Settings& s) { return s.default_launch_hooks.empty(); }},
      {"update_channel", "nightly",
       [](const Settings& s) { return s.update_channel == UpdateChannel::Stable; }},
      {"open_links", "ask", [](const Settings& s) { return s.open_links == LinkOpening::Ask; }},
      {"bandwidth_limit", "18446744073709551616", [](const Settings& s) { return s.bandwidth_limit == 0; }},
  };
  for (const auto& c : cases) {
    exec_sql("DELETE FROM settings");
    put(c.key, c.text);
    auto loaded = load_settings();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(c.check(*loaded)) << c.key << " = " << c.text;
  }
}

TEST_F(SettingsTest, ValidationRefusesWithTheseTextsAndWritesNothing) {
  struct Case {
    std::function<void(Settings&)> change;
    const char* text;
  } cases[] = {
      {[](Settings& s) { s.language = "en_US"; }, "Invalid language code: en_US"},
      {[](Settings& s) { s.default_memory_min = 127; }, "default_memory_min must be 128–65536, got 127"},
      {[](Settings& s) { s.default_memory_max = 65537; }, "default_memory_max must be 128–65536, got 65537"},
      {[](Settings& s) { s.default_memory_min = 4096, s.default_memory_max = 2048; },
       "default_memory_min (4096) must be <= default_memory_max (2048)"},
      {[](Settings& s) { s.auth_type = "Offline"; }, "Invalid auth_type: Offline"},
      {[](Settings& s) { s.download_threads = 33; }, "download_threads must be 1–32, got 33"},
      {[](Settings& s) { s.max_concurrent_downloads = 0; }, "max_concurrent_downloads must be 1–64, got 0"},
      {[](Settings& s) { s.max_concurrent_downloads = 65; }, "max_concurrent_downloads must be 1–64, got 65"},
      {[](Settings& s) { s.backup_max_count = 101; }, "backup_max_count must be 1–100, got 101"},
  };
  for (const auto& c : cases) {
    auto record = default_settings();
    c.change(record);
    auto saved = save_settings_record(record);
    ASSERT_FALSE(saved.has_value()) << c.text;
    EXPECT_EQ(saved.error().code(), "INVALID_CONFIG");
    EXPECT_EQ(saved.error().text, c.text);
  }
  EXPECT_FALSE(stored("language").has_value());

  auto edge = default_settings();
  edge.default_memory_min = edge.default_memory_max = 128;
  edge.max_concurrent_downloads = 64;
  edge.backup_max_count = 100;
  EXPECT_TRUE(save_settings_record(edge).has_value());
}

TEST_F(SettingsTest, FailedWriteLeavesEveryRowAsItWas) {
  auto before = changed_record();
  ASSERT_TRUE(save_settings_record(before).has_value());
  exec_sql(
      "CREATE TRIGGER refuse_write BEFORE INSERT ON settings WHEN NEW.key = 'check_app_updates' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto saved = save_settings_record(default_settings());
  exec_sql("DROP TRIGGER refuse_write");
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().code(), "DATABASE_ERROR");
  EXPECT_EQ(load_settings().value(), before);
}

TEST_F(SettingsTest, JsonDecoderRequiresCoreFieldsAndFillsOptionalOnes) {
  auto full = to_json(default_settings());
  nlohmann::json minimal = nlohmann::json::parse(full.dump());
  for (const char* omit :
       {"default_username", "default_java_args", "default_game_args", "ely_by_server_url",
        "microsoft_client_id", "selected_gpu", "version_java_args", "default_launch_hooks",
        "experimental_features", "update_channel", "open_links", "os_notifications", "telemetry_enabled"}) {
    minimal.erase(omit);
  }
  minimal["not_a_field"] = 1;
  auto decoded = settings_from_json(minimal);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_FALSE(decoded->default_java_args.has_value());
  EXPECT_FALSE(decoded->ely_by_server_url.has_value());
  EXPECT_TRUE(decoded->telemetry_enabled);
  EXPECT_TRUE(decoded->os_notifications);

  auto without_memory = minimal;
  without_memory.erase("default_memory_max");
  EXPECT_EQ(settings_from_json(without_memory).error(), "missing field `default_memory_max`");
  auto wrong_type = minimal;
  wrong_type["developer_mode"] = "yes";
  EXPECT_FALSE(settings_from_json(wrong_type).has_value());
  auto too_big = minimal;
  too_big["download_threads"] = 1LL << 40;
  EXPECT_FALSE(settings_from_json(too_big).has_value());
  auto bad_rule = minimal;
  bad_rule["version_java_args"] = nlohmann::json::array({{{"pattern", "1.20"}}});
  EXPECT_FALSE(settings_from_json(bad_rule).has_value());
}

TEST_F(SettingsTest, SingleKeyReaders) {
  struct MemoryCase {
    const char* text;
    std::int32_t expected;
  } memory[] = {{"1024", 1024}, {"+1024", 1024}, {" 1024", 512}, {"1024MB", 512},
                {"-5", -5},     {"", 512},       {"+", 512}};
  for (const auto& c : memory) {
    put("default_memory_min", c.text);
    EXPECT_EQ(get_default_memory_min().value(), c.expected) << c.text;
  }
  exec_sql("DELETE FROM settings");
  EXPECT_EQ(get_default_memory_min().value(), 512);
  EXPECT_EQ(get_default_memory_max().value(), 2048);

  put("max_concurrent_downloads", "8");
  EXPECT_EQ(get_max_concurrent_downloads().value(), 64);
  put("max_concurrent_downloads_applies", "1");
  EXPECT_EQ(get_max_concurrent_downloads().value(), 8);
  put("max_concurrent_downloads", "eight");
  EXPECT_EQ(get_max_concurrent_downloads().value(), 64);

  put("bandwidth_limit", "-1");
  EXPECT_EQ(get_bandwidth_limit().value(), 0u);
  put("bandwidth_limit", "18446744073709551615");
  EXPECT_EQ(get_bandwidth_limit().value(), std::numeric_limits<std::uint64_t>::max());

  put("default_java_args", "-Xdefault");
  put("version_java_args", R"([{"pattern":" 1.20 ","args":"-Xss2M"},{"pattern":"1","args":"-Xmx1G"}])");
  EXPECT_EQ(get_java_args_for_version("1.20.4").value(), "-Xss2M");
  EXPECT_EQ(get_java_args_for_version("1.20-pre2").value(), "-Xss2M");
  EXPECT_EQ(get_java_args_for_version("1.19").value(), "-Xmx1G");
  EXPECT_EQ(get_java_args_for_version("b1.7").value(), "-Xdefault");
  put("version_java_args", "[{\"pattern\": 1}]");
  EXPECT_EQ(get_java_args_for_version("1.20").value(), "-Xdefault");

  put("default_launch_hooks", R"({"pre_launch":"echo hi"})");
  EXPECT_EQ(get_default_launch_hooks().value().pre_launch, "echo hi");
}

TEST_F(SettingsTest, SetSettingReplacesOneRow) {
  put("k", "");
  EXPECT_EQ(stored("k"), "");
  put("k", "second");
  EXPECT_EQ(stored("k"), "second");
  EXPECT_FALSE(stored("missing").has_value());
}

TEST_F(SettingsTest, LanguageCodes) {
  for (const char* ok : {"de", "pt-BR", "zh-CN"}) EXPECT_TRUE(validate_language_code(ok).has_value()) << ok;
  for (std::string bad : {"en_US", "e", "english", "", "рус", "zh-Hant"}) {
    auto refused = set_interface_language_command(bad);
    ASSERT_FALSE(refused.has_value()) << bad;
    EXPECT_EQ(refused.error().text, "Invalid language code: " + bad);
  }
  ASSERT_TRUE(save_settings_record(changed_record()).has_value());
  ASSERT_TRUE(set_interface_language_command("de").has_value());
  auto expected = changed_record();
  expected.language = "de";
  EXPECT_EQ(load_settings().value(), expected);
}

TEST_F(SettingsTest, SaveCommandRunsAfterSaveStepsInOrder) {
  std::vector<std::string> steps;
  set_download_concurrency_reaction(
      [&](std::int32_t n) { steps.push_back("concurrency " + std::to_string(n)); });
  set_experimental_shutdown_reaction([&] { steps.push_back("shutdown"); });
  set_telemetry_wake_reaction([&] { steps.push_back("wake"); });

  auto record = default_settings();
  record.experimental_features = true;
  record.max_concurrent_downloads = 8;
  ASSERT_TRUE(save_settings_command(record).has_value());  // off -> on starts nothing
  EXPECT_EQ(steps, (std::vector<std::string>{"concurrency 8", "wake"}));

  steps.clear();
  record.experimental_features = false;
  ASSERT_TRUE(save_settings_command(record).has_value());
  EXPECT_EQ(steps, (std::vector<std::string>{"concurrency 8", "shutdown", "wake"}));

  steps.clear();
  record.max_concurrent_downloads = 0;
  EXPECT_FALSE(save_settings_command(record).has_value());
  EXPECT_TRUE(steps.empty());

  // A reset while experimental features are on shuts them down; the download
  // concurrency is not touched.
  record = changed_record();
  ASSERT_TRUE(save_settings_record(record).has_value());
  put("connect_settings", "{\"enabled\":true}");
  steps.clear();
  auto reset = reset_settings_command();
  ASSERT_TRUE(reset.has_value());
  EXPECT_EQ(steps, (std::vector<std::string>{"shutdown", "wake"}));
  auto expected = default_settings();
  expected.telemetry_enabled = false;
  EXPECT_EQ(*reset, expected);
  EXPECT_EQ(load_settings().value(), expected);
  EXPECT_EQ(stored("connect_settings"), "{\"enabled\":true}");
  EXPECT_EQ(stored("max_concurrent_downloads_applies"), "1");
  EXPECT_EQ(get_default_settings_command(), default_settings());
}

}  // namespace
}  // namespace corvane::settings
