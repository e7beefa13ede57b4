// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "codec_records.hpp"
#include "corvane/base/error.hpp"

namespace codec_test {
namespace {

using namespace corvane::base::codec;

struct Lookup {
  std::vector<std::string> hashes;
  std::string algorithm;
};
CORVANE_RECORD(Lookup, "Lookup", field(&Lookup::hashes, "hashes"), field(&Lookup::algorithm, "algorithm"))

struct Sparse {
  std::string id;
  std::optional<std::string> hint;
  std::optional<std::string> note;
};
CORVANE_RECORD(Sparse, "Sparse", field(&Sparse::id, "id"), field(&Sparse::hint, "hint").skip_if_none(),
               field(&Sparse::note, "note"))

TEST(CodecWrite, CompactForm) {
  EXPECT_EQ(to_json(Sparse{"a", std::nullopt, std::nullopt}), R"({"id":"a","note":null})");
  EXPECT_EQ(to_json(Sparse{"a", "h", "n"}), R"({"id":"a","hint":"h","note":"n"})");
  EXPECT_EQ(to_json(std::string("\x1f\t/\x7f\xC3\xA9\"\\\b\f\r\n\x01")),
            "\"\\u001f\\t/\x7f\xC3\xA9\\\"\\\\\\b\\f\\r\\n\\u0001\"");
  struct FloatCase {
    double value;
    const char* text;
  };
  for (auto [value, text] : std::vector<FloatCase>{{20.0, "20.0"},
                                                   {0.0, "0.0"},
                                                   {2.5, "2.5"},
                                                   {-1.25, "-1.25"},
                                                   {0.1, "0.1"},
                                                   {1e16, "1e16"},
                                                   {1.5e-7, "1.5e-7"},
                                                   {123456789012345.6, "123456789012345.6"},
                                                   {std::nan(""), "null"},
                                                   {std::numeric_limits<double>::infinity(), "null"}}) {
    EXPECT_EQ(to_json(value), text);
  }
  EXPECT_EQ(to_json(0.1f), "0.1");
  EXPECT_EQ(to_json(std::int64_t{-5}), "-5");
  EXPECT_EQ(to_json(std::uint64_t{18446744073709551615u}), "18446744073709551615");
  EXPECT_EQ(to_json(Severity::Critical), "\"critical\"");
  EXPECT_EQ(to_json(std::vector<int>{}), "[]");
  EXPECT_EQ(to_json(std::map<std::string, int>{}), "{}");
}

TEST(CodecWrite, FloatsReadBackExactly) {
  for (double d : {0.1, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, 123.456e-10, 9007199254740993.0}) {
    auto back = from_json<double>(to_json(d));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, d);
  }
}

TEST(CodecWrite, PrettyForm) {
  Lookup empty{{}, "sha1"};
  EXPECT_EQ(to_json_pretty(empty), "{\n  \"hashes\": [],\n  \"algorithm\": \"sha1\"\n}");
  WatchConfig w{"m", "p", std::nullopt, true, 60};
  std::map<std::string, WatchConfig> watches{{"k", w}};
  EXPECT_EQ(to_json_pretty(watches),
            "{\n  \"k\": {\n    \"modpack_name\": \"m\",\n    \"peer_id\": \"p\",\n    \"note\": null,\n"
            "    \"enabled\": true,\n    \"interval\": 60\n  }\n}");
}

TEST(CodecWrite, ValueTreeOrdersKeys) {
  Lookup lookup{{"abc"}, "sha1"};
  EXPECT_EQ(to_json(lookup), R"({"hashes":["abc"],"algorithm":"sha1"})");
  auto tree = to_value(lookup);
  EXPECT_EQ(to_json(tree), R"({"algorithm":"sha1","hashes":["abc"]})");
  EXPECT_TRUE(to_value(std::nan("")).is_null());
  auto back = from_value<Lookup>(tree);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->hashes, lookup.hashes);
}

TEST(CodecWrite, CommandErrorObjectListsMembersByName) {
  auto text = to_json(corvane::base::LauncherError::instance_not_found("x").to_command_error());
  EXPECT_EQ(text.find("{\"code\":"), 0u) << text;
  EXPECT_LT(text.find("\"details\":"), text.find("\"message\":"));
  EXPECT_LT(text.find("\"message\":"), text.find("\"recovery_hint\":"));
}

TEST(CodecWrite, RoundTripThroughEveryForm) {
  Everything e;
  e.name = "n\"\n";
  e.flag = true;
  e.small = 200;
  e.big = -9000000000;
  e.ratio = 0.25;
  e.scale = 1.5f;
  e.numbers = {1, 70000};
  e.tags = {"a", "b"};
  e.watches["w"] = WatchConfig{"m", "p", "note", false, 7};
  e.severity = Severity::Error;
  e.fix = AutoFix{ChangeJvmArg{std::nullopt, "-Xmx2G"}};
  e.action = SyncRuleAction{SettingCategory::Visual};
  e.extra = nlohmann::json::parse(R"({"z":[1,-2,2.5,null],"a":"s"})");
  const std::string compact = to_json(e);
  auto from_text = from_json<Everything>(compact);
  ASSERT_TRUE(from_text) << from_text.error();
  EXPECT_EQ(to_json(*from_text), compact);
  auto from_pretty = from_json<Everything>(to_json_pretty(e));
  ASSERT_TRUE(from_pretty) << from_pretty.error();
  EXPECT_EQ(to_json(*from_pretty), compact);
  auto from_tree = from_value<Everything>(to_value(e));
  ASSERT_TRUE(from_tree) << from_tree.error();
  EXPECT_EQ(to_json(*from_tree), compact);
  auto from_named = from_msgpack<Everything>(to_msgpack(e));
  ASSERT_TRUE(from_named) << from_named.error();
  EXPECT_EQ(to_json(*from_named), compact);
  auto from_positional = from_msgpack<Everything>(to_msgpack_positional(e));
  ASSERT_TRUE(from_positional) << from_positional.error();
  EXPECT_EQ(to_json(*from_positional), compact);
}

}  // namespace
}  // namespace codec_test
