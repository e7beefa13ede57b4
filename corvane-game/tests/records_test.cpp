// SPDX-License-Identifier: MIT
// Reading and writing of the version records and the documents read by the
// same rules, with their exact error texts; lookup and inheritance.
#include <gtest/gtest.h>

#include "corvane/base/log.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/game/version.hpp"
#include "corvane/game/version_lookup.hpp"
#include "corvane/game/version_numbers.hpp"
#include "corvane/game/version_profiles.hpp"
#include "corvane/testing/game_fixture.hpp"

namespace corvane::game {
namespace {

std::string nested(int levels, std::string_view inner) {
  return std::string(static_cast<std::size_t>(levels), '[') + std::string(inner) +
         std::string(static_cast<std::size_t>(levels), ']');
}

TEST(VersionRecord, ReadingErrorsCarryTheReadersTexts) {
  struct Case {
    std::string text;
    std::string error;  // empty: reads
  };
  const Case cases[] = {
      {R"({"id":"x","type":"r","libraries":[],"mainClass":"M"})", ""},
      {R"({"id":"x","type":"r","libraries":[]})", "missing field `mainClass` at line 1 column 36"},
      {R"({"id":"x","libraries":[]})", "missing field `type` at line 1 column 25"},
      {R"({"id":"x","type":null,"libraries":[],"mainClass":"M"})",
       "invalid type: null, expected a string at line 1 column 21"},
      {R"({"id":"x","id":"y","type":"r","libraries":[],"mainClass":"M"})",
       "duplicate field `id` at line 1 column 14"},
      {R"({"id":"x","type":"r","libraries":[{"name":"a"}],"mainClass":"M"})",
       "missing field `downloads` at line 1 column 46"},
      {R"({"id":"x","type":"r","libraries":[],"mainClass":"M","javaVersion":{"majorVersion":17.0}})",
       "invalid type: floating point `17.0`, expected u32 at line 1 column 86"},
      {R"({"id":"x","type":"r","libraries":[],"mainClass":"M","javaVersion":{"majorVersion":4294967296}})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 92"},
      {R"({"id":"x","type":"r","libraries":[],"mainClass":"M","arguments":{"game":[]}})",
       "missing field `jvm` at line 1 column 75"},
      {R"({"id":"x","type":"r","libraries":[],"mainClass":"M","arguments":{"game":[5],"jvm":[]}})",
       "data did not match any variant of untagged enum ArgumentValue at line 1 column 74"},
      {R"({"id":"x","type":"r","libraries":[],"mainClass":"M","arguments":{"game":[{"value":"a"}],"jvm":[]}})",
       "data did not match any variant of untagged enum ArgumentValue at line 1 column 86"},
      {R"({"id":"x","type":"r","libraries":[],"mainClass":"M","arguments":{"game":[{"rules":[],"value":5}],"jvm":[]}})",
       "data did not match any variant of untagged enum ArgumentValue at line 1 column 95"},
      {R"(["x","r",null,null,null,null,[],"M",null,null])",
       "invalid length 10, expected struct VersionJson with 11 elements at line 1 column 46"},
      {R"(["x","r",null,null,null,null,[],"M",null,null,null,null])",
       "trailing characters at line 1 column 52"},
      {R"({"id":"x","type":"r","libraries":[["a",{}]],"mainClass":"M"})",
       "invalid length 2, expected struct Library with 5 elements at line 1 column 42"},
      {R"({"id":"x","type":"r","libraries":[["a",[null],null]],"mainClass":"M"})", ""},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {R"({"id":"x","type":"r","libraries":[],"mainClass":"M","unknown":)" + nested(200, "") + "}", ""},
      {R"({"id":"x","type":"r","libraries":[],"mainClass":"M","arguments":{"game":[)" + nested(124, "") +
           R"(],"jvm":[]}})",
       "data did not match any variant of untagged enum ArgumentValue at line 1 column 321"},
      {R"({"id":"x","type":"r","libraries":[],"mainClass":"M","arguments":{"game":[)" + nested(125, "") +
           R"(],"jvm":[]}})",
       "recursion limit exceeded at line 1 column 198"},
  };
  for (const Case& c : cases) {
    auto read = VersionJson::from_json_slice(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(read) << c.text << ": " << read.error();
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error(), c.error) << c.text;
    }
  }
}

TEST(VersionRecord, ArgumentListsAndRuleShapes) {
  using base::codec::from_json;
  auto arguments = from_json<std::vector<ArgumentValue>>(
      R"(["--demo",{"rules":[{"action":"allow","features":{"x":true}}],"value":[]},
          [[{"action":"allow","os":{"arch":"x86"}}],["-a","-b"]]])");
  ASSERT_TRUE(arguments) << arguments.error();
  EXPECT_EQ(std::get<std::string>((*arguments)[0]), "--demo");
  const auto& empty = std::get<ArgumentObject>((*arguments)[1]);
  EXPECT_FALSE(empty.rules[0].os);
  EXPECT_TRUE(std::get<std::vector<std::string>>(empty.value).empty());
  const auto& positional = std::get<ArgumentObject>((*arguments)[2]);
  EXPECT_FALSE(positional.rules[0].os->name);
  EXPECT_EQ(std::get<std::vector<std::string>>(positional.value), (std::vector<std::string>{"-a", "-b"}));

  EXPECT_EQ(from_json<std::vector<ArgumentValue>>(R"([{"rules":[],"value":[1]}])").error(),
            "data did not match any variant of untagged enum ArgumentValue at line 1 column 25");
  EXPECT_EQ(from_json<ArgumentValueType>("[1]").error(),
            "data did not match any variant of untagged enum ArgumentValueType at line 1 column 3");
  EXPECT_EQ(from_json<std::vector<Rule>>(R"([{"action":"allow","action":"allow"}])").error(),
            "duplicate field `action` at line 1 column 27");
  EXPECT_EQ(from_json<std::vector<Rule>>(R"([["allow"]])").error(),
            "invalid length 1, expected struct Rule with 2 elements at line 1 column 10");
}

TEST(VersionRecord, WrittenFormReadsBackEqual) {
  const std::string text = R"({"id":"1.20.1","type":"release","inheritsFrom":null,"assets":"5",
    "libraries":[{"name":"a:b:1","downloads":{"artifact":{"path":"a/b.jar","url":"u","sha1":"s","size":3}},
      "natives":{"linux":"natives-linux","linux":"natives-linux-2"}}],
    "mainClass":"M","arguments":{"game":["--a",{"rules":[{"action":"allow"}],"value":["x","y"]}],"jvm":[]}})";
  auto read = VersionJson::from_json_slice(text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->libraries[0].natives->at("linux"), "natives-linux-2");
  const std::string written = read->serialize_pretty();
  EXPECT_TRUE(
      written.starts_with("{\n  \"id\": \"1.20.1\",\n  \"type\": \"release\",\n  \"inheritsFrom\": null,"));
  EXPECT_NE(written.find("\"minecraftArguments\": null"), std::string::npos);
  EXPECT_NE(written.find("\"jvm\": []"), std::string::npos);
  EXPECT_TRUE(written.ends_with("}"));
  auto again = VersionJson::from_json_slice(written);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->serialize_pretty(), written);
}

TEST(AssetIndexDocument, FlagsDefaultToFalse) {
  auto array_form = AssetIndexJson::from_json_slice(R"([{}])");
  ASSERT_TRUE(array_form);
  EXPECT_TRUE(array_form->objects.empty());
  EXPECT_FALSE(array_form->is_virtual);
  EXPECT_EQ(AssetIndexJson::from_json_slice("{}").error(), "missing field `objects` at line 1 column 2");
  auto flagged =
      AssetIndexJson::from_json_slice(R"({"objects":{"a/b.ogg":{"hash":"ab12","size":4}},"virtual":true})");
  ASSERT_TRUE(flagged);
  EXPECT_TRUE(flagged->is_virtual);
  EXPECT_EQ(flagged->objects.at("a/b.ogg").hash, "ab12");
}

TEST(LibraryKey, CoordinatesAndSafety) {
  EXPECT_EQ(library_key("a:b:1.0"), "a:b");
  EXPECT_EQ(library_key("a:b"), "a:b");
  EXPECT_EQ(library_key("a:b:1.0:natives-windows"), "a:b:natives-windows");
  EXPECT_EQ(library_key("a:b:1.0:x@zip"), "a:b:x");
  EXPECT_EQ(library_key("plain"), "plain");

  base::log::Capture capture;
  auto record = VersionJson::from_json_slice(R"({"id":"x","type":"r","mainClass":"M","libraries":[
    {"name":"dots","downloads":{"artifact":{"path":"../x.jar","url":"u","sha1":"s","size":1}}},
    {"name":"root","downloads":{"artifact":{"path":"/x.jar","url":"u","sha1":"s","size":1}}},
    {"name":"drive","downloads":{"artifact":{"path":"C:x.jar","url":"u","sha1":"s","size":1}}},
    {"name":"empty","downloads":{"artifact":{"path":"","url":"u","sha1":"s","size":1}}},
    {"name":"classifier","downloads":{"artifact":{"path":"ok.jar","url":"u","sha1":"s","size":1},
      "classifiers":{"n":{"path":"a/../../x.jar","url":"u","sha1":"s","size":1}}}},
    {"name":"current","downloads":{"artifact":{"path":"./a/x.jar","url":"u","sha1":"s","size":1}}},
    {"name":"bare","downloads":{}}]})");
  ASSERT_TRUE(record);
  record->retain_safe_libraries();
  ASSERT_EQ(record->libraries.size(), 2u);
  EXPECT_EQ(record->libraries[0].name, "current");
  EXPECT_EQ(record->libraries[1].name, "bare");
  EXPECT_EQ(capture.lines("corvane_game::minecraft").size(), 5u);
}

class LookupTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_data_folder(); }
  static void write_record(const std::filesystem::path& path, std::string_view body) {
    testing::write_file(path, body);
  }
};

TEST_F(LookupTest, SharedFileFirstThenInstancesAndOneLevelOfInheritance) {
  EXPECT_EQ(load_version_json("x").error().display(), "Invalid configuration: Version x JSON not found");
  const auto instance_copy = base::instances_dir() / "one" / "versions" / "child" / "child.json";
  write_record(instance_copy, R"({"id":"child","inheritsFrom":"parent","type":"r","mainClass":"C",
    "arguments":{"game":["--child"],"jvm":[]},
    "libraries":[{"name":"a:b:2.0","downloads":{}},{"name":"a:b:2.0:natives-windows","downloads":{}}]})");
  base::log::Capture capture;
  EXPECT_EQ(locate_version_json("child").value(), instance_copy);
  EXPECT_TRUE(capture.any_contains("Found version JSON in instance: "));
  EXPECT_EQ(load_version_json("child").error().display(),
            "Invalid configuration: Parent version parent not found");
  EXPECT_EQ(load_version_json_async("child").error().display(),
            "Invalid configuration: Parent version parent not found. Install vanilla parent first.");

  write_record(*base::version_json_path("parent"), R"({"id":"parent","inheritsFrom":"grandparent","type":"p",
    "mainClass":"P","assets":"5","javaVersion":{"majorVersion":17},"arguments":{"game":["--parent"],"jvm":["-Dp"]},
    "libraries":[{"name":"a:b:1.0","downloads":{}},{"name":"c:d:1.0","downloads":{}},
      {"name":"bad:path:1","downloads":{"artifact":{"path":"../x","url":"u","sha1":"s","size":1}}}]})");
  for (auto* load : {&load_version_json, &load_version_json_async}) {
    auto merged = (*load)("child");
    ASSERT_TRUE(merged) << merged.error().display();
    EXPECT_EQ(merged->main_class, "C");
    EXPECT_EQ(merged->inherits_from, "parent");
    EXPECT_EQ(merged->assets, "5");
    EXPECT_EQ(merged->java_version->major_version, 17u);
    std::vector<std::string> names;
    for (const auto& library : merged->libraries) names.push_back(library.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a:b:2.0", "a:b:2.0:natives-windows", "c:d:1.0"}));
    ASSERT_EQ(merged->arguments->game.size(), 2u);
    EXPECT_EQ(std::get<std::string>(merged->arguments->game[0]), "--parent");
    EXPECT_EQ(merged->arguments->jvm.size(), 1u);
  }
  write_record(*base::version_json_path("broken"), "{");
  EXPECT_EQ(load_version_json("broken").error().kind, base::ErrorKind::Json);
  write_record(*base::version_json_path("latin1"), "{\"id\":\"\xE9\"}");
  EXPECT_EQ(load_version_json("latin1").error().display(), "IO error: stream did not contain valid UTF-8");
}

TEST(VersionNumbers, Components) {
  using V = std::vector<std::uint64_t>;
  EXPECT_EQ(version_components("1.20.4"), (V{1, 20, 4}));
  EXPECT_EQ(version_components("21.1.77-beta"), (V{21, 1, 77, 0}));
  EXPECT_EQ(version_components("1..2"), (V{1, 0, 2}));
  EXPECT_EQ(version_components(""), (V{0}));
  EXPECT_EQ(version_components("."), (V{0, 0}));
  EXPECT_EQ(version_components("+5.3"), (V{5, 3}));
  EXPECT_EQ(version_components("1234567890123456789012345"), (V{0}));
}

TEST(Manifest, JavaMajorByMinorAndRecordDigest) {
  const std::pair<const char*, std::uint32_t> cases[] = {{"1.16.5", 8},  {"1.17.1", 16}, {"1.18.2", 17},
                                                         {"1.20.6", 17}, {"1.21", 21},   {"24w14a", 8},
                                                         {"b1.7.3", 8},  {"1.+21", 21},  {"1.", 8}};
  for (const auto& [id, major] : cases) EXPECT_EQ(java_major_by_minor(id), major) << id;
  const std::string sha = "0123456789abcdef0123456789abcdef01234567";
  EXPECT_EQ(record_sha1_from_url("https://h/v1/packages/" + sha + "/1.20.1.json"), sha);
  EXPECT_EQ(record_sha1_from_url("https://h/versions/1.20.1.json"), std::nullopt);
}

TEST(Manifest, RefusedAsAWholeWhenAnEntryIsIncomplete) {
  constexpr std::string_view text =
      R"({"latest":{"release":"a","snapshot":"b"},"versions":[{"id":"a","type":"r","url":"u","time":"t"}]})";
  auto read = VersionManifest::from_json_slice(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "missing field `releaseTime` at line 1 column 95");
}

TEST(Profiles, LoaderProfilesReadByTheSameRules) {
  auto bytes = [](std::string_view s) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  auto neo =
      NeoForgeProfile::from_json_slice(bytes(R"({"minecraftVersion":"1.21","type":"release","id":"neo"})"));
  ASSERT_TRUE(neo);
  EXPECT_EQ(neo->minecraft_version, "1.21");
  EXPECT_EQ(NeoForgeProfile::from_json_slice(bytes(R"({"id":"n","minecraftVersion":"1"})")).error(),
            "missing field `type` at line 1 column 33");
  EXPECT_EQ(FabricProfile::from_json_slice(bytes(R"({"id":"f","libraries":[],"mainClass":"M"} {})")).error(),
            "trailing characters at line 1 column 43");
  EXPECT_EQ(FabricProfile::from_json_slice(bytes(R"(["f",[]])")).error(),
            "invalid length 2, expected struct FabricProfile with 3 elements at line 1 column 8");
}

}  // namespace
}  // namespace corvane::game
