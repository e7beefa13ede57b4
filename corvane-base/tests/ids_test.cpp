// SPDX-License-Identifier: MIT
#include "corvane/base/ids.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::base {
namespace {

using namespace std::string_literals;

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(PathIds, RealIdsOfGamesAndLoadersPass) {
  const std::vector<std::string> real = {"1.20.1",
                                         "1.20.1-forge-47.2.0",
                                         "24w14a",
                                         "1.19.4-pre1",
                                         "1.14 Pre-Release 1",
                                         "b1.7.3",
                                         "a1.0.4",
                                         "c0.0.11a",
                                         "rd-132211",
                                         "inf-20100618",
                                         "3D Shareware v1.34",
                                         "0.15.11",
                                         "20.4.237",
                                         "1.20.1-rc1",
                                         "fabric-loader-0.15.11-1.20.1",
                                         "1.7.10-Forge10.13.4.1614-1.7.10",
                                         "1.20.1-OptiFine_HD_U_I6",
                                         "17",
                                         "err_20240101_120000_123",
                                         "20240101_120000_123",
                                         repeated("x", kMaxIdBytes),
                                         "версия-1"};
  for (const auto& id : real) EXPECT_TRUE(validate_version_id(id)) << id;
}

TEST(PathIds, AnythingButOnePlainShortNameIsRefusedWithABoundedText) {
  struct Case {
    std::string id;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"", "Invalid version id: it is empty"},
      {".", "Invalid version id: ."},
      {"..", "Invalid version id: .."},
      {"../../evil", "Invalid version id: ../../evil"},
      {"a/b", "Invalid version id: a/b"},
      {"1.20.1/", "Invalid version id: 1.20.1/"},
      {"a\\..\\b", "Invalid version id: a\\..\\b"},
      {"/etc", "Invalid version id: /etc"},
      {"C:x", "Invalid version id: C:x"},
      {"1.20\0.1"s, "Invalid version id: it contains a control character"},
      {"1.20\n", "Invalid version id: it contains a control character"},
      {"x\x7f", "Invalid version id: it contains a control character"},
      {"x\u0085", "Invalid version id: it contains a control character"},
      {"x\xff", "Invalid version id: it is not valid UTF-8"},
      {repeated("x", kMaxIdBytes + 1), "Invalid version id: it is longer than 128 bytes"},
      {repeated("../", 4'000'000), "Invalid version id: it is longer than 128 bytes"},
  };
  for (const auto& c : cases) {
    auto checked = validate_version_id(c.id);
    ASSERT_FALSE(checked) << c.text;
    EXPECT_EQ(checked.error().kind, ErrorKind::InvalidConfig);
    EXPECT_EQ(checked.error().text, c.text);
  }
  EXPECT_EQ(validate_loader_version("..").error().text, "Invalid loader version: ..");
  EXPECT_EQ(validate_path_id("asset index id", "a/b").error().text, "Invalid asset index id: a/b");
}

TEST(NamesAndNotes, BoundsCountCharactersAndOnlyNotesKeepLineBreaks) {
  struct Case {
    std::string text;
    bool name_ok;
    bool notes_ok;
  };
  const std::vector<Case> cases = {
      {"", true, true},
      {"My world", true, true},
      {"Мир 🌍 (Server)", true, true},
      {repeated("я", kMaxNameChars), true, true},
      {repeated("🌍", kMaxNameChars), true, true},
      {repeated("я", kMaxNameChars + 1), false, true},
      {"line one\nline two\r\n\ttabbed", false, true},
      {"nul\0inside"s, false, false},
      {"\x1b[31mred", false, false},
      {"bell\x07", false, false},
      {"next\u0085line", false, false},
      {"bad\xc3", false, false},
      {repeated("n", kMaxNotesChars), false, true},
      {repeated("ж", kMaxNotesChars + 1), false, false},
      {repeated("g", 10 * 1024 * 1024), false, false},
  };
  for (const auto& c : cases) {
    const std::string shown = c.text.substr(0, 40);
    EXPECT_EQ(validate_name("Group name", c.text).has_value(), c.name_ok) << shown;
    EXPECT_EQ(validate_notes(c.text).has_value(), c.notes_ok) << shown;
  }
  EXPECT_EQ(validate_name("Group name", repeated("g", 10 * 1024 * 1024)).error().text,
            "Group name is longer than 256 characters");
  EXPECT_EQ(validate_name("Instance name", "a\0b"s).error().text,
            "Instance name contains a control character");
  EXPECT_EQ(validate_notes("\xff").error().text, "Notes is not valid UTF-8");
}

TEST(JavaPaths, OnlyAbsolutePathsWithoutControlCharactersNameAProgram) {
  for (std::string ok :
       {"/usr/lib/jvm/java-17/bin/java", "/opt/Java Home/bin/java", "/home/игрок/jdk/bin/java"}) {
    auto program = java_program_path(ok);
    ASSERT_TRUE(program) << ok;
    EXPECT_EQ(*program, std::filesystem::path(ok));
  }
  struct Case {
    std::string path;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"", "Invalid Java path: it is empty"},
      {"java", "Invalid Java path: not an absolute path: java"},
      {"../jdk/bin/java", "Invalid Java path: not an absolute path: ../jdk/bin/java"},
      {"/usr/bin/ja\nva", "Invalid Java path: it contains a control character"},
      {"/usr/bin/java\0 -jar x"s, "Invalid Java path: it contains a control character"},
      {"/usr/\xff/java", "Invalid Java path: it is not valid UTF-8"},
      {"/" + repeated("j", kMaxJavaPathBytes), "Invalid Java path: it is longer than 4096 bytes"},
      {repeated("j", 1000), "Invalid Java path: not an absolute path: " + repeated("j", 256) + "…"},
  };
  for (const auto& c : cases) {
    auto program = java_program_path(c.path);
    ASSERT_FALSE(program) << c.text;
    EXPECT_EQ(program.error().text, c.text);
  }
}

}  // namespace
}  // namespace corvane::base
