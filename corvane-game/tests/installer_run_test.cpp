// SPDX-License-Identifier: MIT
// The pieces of an installer run that stand on their own: output lines turned
// into progress texts and tails, the run-script edit, the checksum lookup, the
// validation of a downloaded jar, and the reading of installer archives.
#include "corvane/game/installer_run.hpp"

#include <gtest/gtest.h>

#include "corvane/base/log.hpp"
#include "corvane/game/forge_profile.hpp"
#include "corvane/testing/loader_fixture.hpp"

namespace corvane::game::testing {
namespace {

TEST(InstallerOutputTest, ProgressMessagesAreClassifiedAndNotRepeated) {
  struct Step {
    std::string line;
    std::optional<std::string> message;
  };
  std::optional<std::string> last;
  for (const Step& step : std::vector<Step>{
           {"  Downloading net/x/y.jar  ", "Forge: Downloading net/x/y.jar"},
           {"Downloading net/x/y.jar", std::nullopt},  // same text once more
           {"MESSAGE: Patching client", "Forge: Патчинг клиента..."},
           {"Processing step 3", std::nullopt},  // gives the same text
           {"EXTRACTING files", "Forge: Распаковка файлов..."},
           {"message: patching again", std::nullopt},  // the prefix only counts in capitals
           {"MESSAGE: tiny", std::nullopt},
           {"short", std::nullopt},
           {"download", "Forge: download"},
           {"processing again", "Forge: Патчинг клиента..."},
       }) {
    EXPECT_EQ(installer_progress_message(last, "Forge", step.line), step.message) << step.line;
  }
}

TEST(InstallerOutputTest, TailKeepsTheLastSixtyLinesAndStopsAtBadBytes) {
  InstallerOutputTail tail;
  EXPECT_EQ(tail.text(), "");
  for (int i = 1; i <= 61; ++i) tail.push(fmt::format("l{}", i));
  const std::string text = tail.text();
  EXPECT_TRUE(text.starts_with("l2\nl3\n"));
  EXPECT_TRUE(text.ends_with("l61\n"));

  auto sink = std::make_shared<RecordingSink>();
  const LoaderInstaller installer = quick_installer(sink);
  InstallerStreamReader out("NeoForge", "inst", &installer);
  out.line("Downloading a\r");
  out.line("\xff\xfe broken");
  out.line("Downloading b");
  EXPECT_EQ(out.tail_text(), "Downloading a\n");
  EXPECT_EQ(sink->messages(), std::vector<std::string>{"inst: NeoForge: Downloading a"});
}

TEST(InstallerRunScriptTest, NoguiGoesAtTheEndOfTheFirstJavaLine) {
  struct Case {
    std::string before;
    std::string after;
  };
  TempDir dir;
  for (const Case& c : std::vector<Case>{
           {"@echo off\r\njava @user_jvm_args.txt %*\r\npause\r\n",
            "@echo off\r\njava @user_jvm_args.txt %* nogui\r\npause\r\n"},
           {"#!/bin/sh\njava @user_jvm_args.txt \"$@\"", "#!/bin/sh\njava @user_jvm_args.txt \"$@\" nogui"},
           {"java @user_jvm_args.txt a\njava @user_jvm_args.txt b\n",
            "java @user_jvm_args.txt a nogui\njava @user_jvm_args.txt b\n"},
           {"REM NOGUI wanted\njava @user_jvm_args.txt\n", "REM NOGUI wanted\njava @user_jvm_args.txt\n"},
           {"java -jar server.jar\n", "java -jar server.jar\n"},
       }) {
    write_file(dir / "run.sh", c.before);
    inject_nogui_into_run_script(dir / "run.sh");
    EXPECT_EQ(read_file(dir / "run.sh"), c.after);
    inject_nogui_into_run_script(dir / "run.sh");
    EXPECT_EQ(read_file(dir / "run.sh"), c.after) << "a second run changes nothing";
  }
  inject_nogui_into_run_script(dir / "missing.bat");
  EXPECT_FALSE(fs::exists(dir / "missing.bat"));
}

TEST(InstallerChecksumTest, OfficialSha1IsTheFirstWordWhenItIsADigest) {
  reset_data_folder();
  GameServices services;
  const std::string digest(40, 'A');
  services.serve("/good.jar.sha1", digest + "  good.jar\n");
  services.serve("/short.jar.sha1", std::string(39, 'a'));
  services.serve("/odd.jar.sha1", std::string(39, 'a') + "g");
  services.serve("/empty.jar.sha1", "");
  EXPECT_EQ(fetch_official_sha1(services.url("/good.jar"), "Forge"), std::string(40, 'a'));
  for (const char* name : {"/short.jar", "/odd.jar", "/empty.jar", "/missing.jar"}) {
    EXPECT_EQ(fetch_official_sha1(services.url(name), "Forge"), std::nullopt) << name;
  }
}

TEST(InstallerValidationTest, RefusesWhatCannotBeAnInstaller) {
  TempDir dir;
  struct Case {
    std::string name;
    std::optional<std::string> content;  // none: no file at all
    std::string error;
    bool deleted;
  };
  std::string damaged = "PK\x03\x04" + random_bytes(2'000'000);
  for (const Case& c : std::vector<Case>{
           {"small", std::string(999'999, 'x'),
            "Forge installer is too small (999999 bytes), download may be corrupted", true},
           {"missing", std::nullopt, "Forge installer is too small (0 bytes), download may be corrupted",
            true},
           {"page", std::string(1'000'000, '<'), "Forge installer is not a valid JAR file", true},
           {"damaged", damaged, "Forge installer is corrupted or incomplete", true},
       }) {
    const fs::path path = dir / (c.name + ".jar");
    if (c.content) write_file(path, *c.content);
    auto outcome = validate_installer_jar(path, "Forge");
    ASSERT_FALSE(outcome) << c.name;
    EXPECT_EQ(outcome.error().code(), "DOWNLOAD_FAILED");
    EXPECT_EQ(outcome.error().text, c.error);
    EXPECT_EQ(fs::exists(path), !c.deleted);
  }

  base::log::Capture capture;
  write_file(dir / "good.jar", installer_jar("x", "{}", "{}"));
  ASSERT_TRUE(validate_installer_jar(dir / "good.jar", "Forge"));
  EXPECT_TRUE(capture.any_contains("Forge installer validated: 7 files in archive"));
}

TEST(InstallerArchiveTest, LegacyProfilesAreToldApartFromModernOnes) {
  TempDir dir;
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
    bool legacy;
  };
  for (const Case& c : std::vector<Case>{
           {"both", {{"install_profile.json", R"({"install": null, "versionInfo": null})"}}, true},
           {"half", {{"install_profile.json", R"({"install": {}})"}}, false},
           {"array", {{"install_profile.json", R"([{"install": 1, "versionInfo": 2}])"}}, false},
       }) {
    write_file(dir / "a.jar", make_jar(c.entries));
    auto text = read_install_profile_text(dir / "a.jar");
    ASSERT_TRUE(text) << c.name;
    EXPECT_EQ(text->has_value(), c.legacy) << c.name;
  }
  write_file(dir / "nested.jar", make_jar({{"data/install_profile.json", "{}"}}));
  EXPECT_EQ(read_install_profile_text(dir / "nested.jar").error().text,
            "install_profile.json not found in Forge installer");
  write_file(dir / "page.jar", "<html>not a jar</html>");
  EXPECT_EQ(read_install_profile_text(dir / "page.jar").error().code(), "ZIP_ERROR");
  EXPECT_EQ(collect_installer_libraries(dir / "page.jar").error().code(), "ZIP_ERROR");
  EXPECT_FALSE(check_installer_archive(dir / "page.jar", "Forge"));
  EXPECT_EQ(extract_installer_entry(dir / "nested.jar", "universal.jar", dir / "out/u.jar").error().text,
            fmt::format("Entry universal.jar not found inside {}", (dir / "nested.jar").string()));
}

TEST(InstallerArchiveTest, LibrariesAreCollectedOncePerName) {
  TempDir dir;
  const std::string profile =
      R"({"spec": 1, "libraries": [{"name": "a:b:1", "downloads": {"artifact": {"path": "a/b/1/b-1.jar", "url": ""}}},
                                    {"name": "A:b:1"}]})";
  const std::string version = R"({"libraries": [{"name": "a:b:1"}, {"name": "c:d:2"}]})";
  write_file(dir / "i.jar", make_jar({{"install_profile.json", profile}, {"version.json", version}}));
  auto libraries = collect_installer_libraries(dir / "i.jar");
  ASSERT_TRUE(libraries) << libraries.error().display();
  ASSERT_EQ(libraries->size(), 3u);
  EXPECT_EQ((*libraries)[0].name, "a:b:1");
  EXPECT_TRUE((*libraries)[0].downloads.has_value()) << "the install profile's record wins";
  EXPECT_EQ((*libraries)[1].name, "A:b:1");
  EXPECT_EQ((*libraries)[2].name, "c:d:2");

  // An entry that does not decode is passed over; no libraries at all is an error.
  write_file(dir / "j.jar", make_jar({{"install_profile.json", "[1]"}, {"version.json", version}}));
  EXPECT_EQ(collect_installer_libraries(dir / "j.jar")->size(), 2u);
  write_file(dir / "k.jar",
             make_jar({{"install_profile.json", "{}"}, {"version.json", "{\"libraries\": []}"}}));
  EXPECT_EQ(collect_installer_libraries(dir / "k.jar").error().text, "No libraries found in Forge installer");
}

TEST(LegacyForgeRecordsTest, DefaultsAndThreeClientStates) {
  const std::string text =
      R"({"install": {"path": "net.minecraftforge:forge:1.7.10-10.13.4.1614", "filePath": "u.jar"},
      "versionInfo": {"mainClass": "net.minecraft.launchwrapper.Launch", "arguments": {"game": []},
        "libraries": [{"name": "a:b:1", "clientreq": false}, {"name": "c:d:1", "clientreq": true},
                      {"name": "e:f:1", "serverreq": true, "url": null}]}})";
  auto profile = LegacyForgeInstallProfile::from_json_slice(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_EQ(profile->version_info.type, "release");
  EXPECT_EQ(profile->version_info.minecraft_arguments, std::nullopt);
  ASSERT_EQ(profile->version_info.libraries.size(), 3u);
  EXPECT_EQ(profile->version_info.libraries[0].clientreq, false);
  EXPECT_EQ(profile->version_info.libraries[1].clientreq, true);
  EXPECT_EQ(profile->version_info.libraries[2].clientreq, std::nullopt);

  const std::string no_install = R"({"versionInfo": {"mainClass": "M"}})";
  auto refused = LegacyForgeInstallProfile::from_json_slice(
      std::span(reinterpret_cast<const std::uint8_t*>(no_install.data()), no_install.size()));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("missing field `install`")) << refused.error();
}

}  // namespace
}  // namespace corvane::game::testing
