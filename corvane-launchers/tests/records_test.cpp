// SPDX-License-Identifier: MIT
#include "corvane/launchers/records.hpp"

#include <gtest/gtest.h>

#include "corvane/testing/files.hpp"

namespace corvane::launchers {
namespace {

namespace fs = std::filesystem;
using corvane::testing::TempDir;
using corvane::testing::write_file;

constexpr std::string_view kFullInstance =
    R"({"name":"Pack","path":"/home/u/inst","minecraft_version":"1.20.1","loader":"fabric",)"
    R"("loader_version":"0.15.7","instance_type":"client","mods_count":3,"total_size":1024,)"
    R"("last_played":"2024-05-01","total_playtime_secs":5400,"icon_path":null,"java_args":null,)"
    R"("memory_min":512,"memory_max":4096,"source_launcher":"prism","notes":null,"confidence":95})";

TEST(LauncherRecords, InstanceTravelsAsItsSeventeenFields) {
  auto decoded = base::codec::from_json<LauncherInstance>(kFullInstance);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->source_launcher, LauncherType::Prism);
  EXPECT_EQ(decoded->total_playtime_secs, 5400);
  EXPECT_EQ(base::codec::to_json(*decoded), kFullInstance);

  // Optional keys may be missing; the array form holds every field in order.
  auto sparse = base::codec::from_json<LauncherInstance>(
      R"({"name":"a","path":"/p","minecraft_version":"1.8.9","loader":"vanilla","instance_type":"server",)"
      R"("mods_count":0,"total_size":0,"source_launcher":{"a_t_launcher":null},"confidence":0})");
  ASSERT_TRUE(sparse.has_value()) << sparse.error();
  EXPECT_FALSE(sparse->notes || sparse->icon_path || sparse->last_played);
  EXPECT_EQ(sparse->source_launcher, LauncherType::AtLauncher);
  auto as_array = base::codec::from_json<LauncherInstance>(
      R"(["a","/p","1.8.9","vanilla",null,"client",0,0,null,null,null,null,null,null,"modrinth",null,7])");
  ASSERT_TRUE(as_array.has_value()) << as_array.error();
  EXPECT_EQ(as_array->confidence, 7);
}

TEST(LauncherRecords, BadArgumentsAreRefused) {
  struct Case {
    std::string json;
    std::string error_part;
  };
  std::string without_confidence(kFullInstance);
  without_confidence.replace(without_confidence.find(",\"confidence\":95"), 16, "");
  std::string too_sure(kFullInstance);
  too_sure.replace(too_sure.find("95"), 2, "256");
  std::string capital(kFullInstance);
  capital.replace(capital.find("\"prism\""), 7, "\"Prism\"");
  std::string twice(kFullInstance);
  twice.replace(twice.find("\"confidence\""), 0, "\"name\":\"b\",");
  const Case cases[] = {
      {without_confidence, "missing field `confidence`"},
      {too_sure, "256"},
      {capital, "unknown variant `Prism`"},
      {twice, "duplicate field `name`"},
      {R"(["a","/p"])", "struct LauncherInstance with 17 elements"},
      {R"(["multi_m_c","/r"])", "struct DetectedLauncher with 5 elements"},
  };
  for (const auto& c : cases) {
    const std::string error = c.json.starts_with("[\"multi")
                                  ? base::codec::from_json<DetectedLauncher>(c.json).error()
                                  : base::codec::from_json<LauncherInstance>(c.json).error();
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  }
}

TEST(LauncherRecords, ErrorsReadInEitherLanguage) {
  const ForeignLauncherError nothing = ForeignLauncherError::invalid_format("Could not detect launcher type");
  EXPECT_EQ(error_text(nothing, false), "Invalid launcher format: Could not detect launcher type");
  EXPECT_EQ(error_text(nothing, true), "Папка не похожа на лаунчер: Could not detect launcher type");
  const auto io = ForeignLauncherError::io(std::make_error_code(std::errc::permission_denied));
  EXPECT_EQ(error_text(io, true),
            "Ошибка чтения или записи: " + std::make_error_code(std::errc::permission_denied).message());
  EXPECT_EQ(error_text(ForeignLauncherError::database("locked"), false), "Database error: locked");
  EXPECT_EQ(error_text(ForeignLauncherError::launcher_not_found("/x"), true), "Лаунчер не найден: /x");
  EXPECT_EQ(import_display_name(LauncherType::GdLauncher), "GDLauncher");
  EXPECT_EQ(wire_name(LauncherType::LegacyLauncher), "legacy_launcher");
}

TEST(LauncherFolders, ModFilesAreCountedByExactName) {
  TempDir dir;
  for (auto name : {"a.jar", "b.jar.disabled", "c.JAR", "d.zip", ".jar"})
    write_file(dir / "mods" / name, "x");
  fs::create_directories(dir / "mods" / "e.jar");
  write_file(dir / "mods" / "sub" / "f.jar", "x");
  EXPECT_EQ(count_mod_files(dir / "mods"), 4u);
  EXPECT_EQ(count_mod_files(dir / "missing"), 0u);
  EXPECT_EQ(count_mod_files(dir / "mods" / "a.jar"), 0u);
}

TEST(LauncherFolders, SizeCountsLinksAsThemselves) {
  TempDir dir, big;
  write_file(dir / "a" / "ten.bin", std::string(10, 'x'));
  write_file(dir / "a" / "deep" / "five.bin", std::string(5, 'x'));
  write_file(big / "large.bin", std::string(100000, 'x'));
  fs::create_directory_symlink(big.path(), dir / "a" / "link");
  fs::create_directory_symlink(dir / "a", dir / "a" / "deep" / "loop");
  const auto link_len = [](const fs::path& p) { return fs::read_symlink(p).string().size(); };
  EXPECT_EQ(folder_size(dir / "a"),
            15 + link_len(dir / "a" / "link") + link_len(dir / "a" / "deep" / "loop"));
  EXPECT_EQ(folder_size(dir / "missing"), 0u);
}

TEST(LauncherOrders, NameAndPlayOrders) {
  auto instance = [](std::string name, std::optional<std::string> played) {
    LauncherInstance i;
    i.name = std::move(name);
    i.last_played = std::move(played);
    return i;
  };
  std::vector<LauncherInstance> list = {instance("b", {}), instance("a", {}), instance("c", "2024-05-01"),
                                        instance("d", "2025-01-02")};
  sort_instances_by_play(list);
  std::string order;
  for (const auto& i : list) order += i.name;
  EXPECT_EQ(order, "abdc");
  list = {instance("alpha", {}), instance("Zeta", {}), instance("al", {})};
  sort_instances_by_name(list);
  order.clear();
  for (const auto& i : list) order += i.name + " ";
  EXPECT_EQ(order, "Zeta al alpha ");
}

}  // namespace
}  // namespace corvane::launchers
