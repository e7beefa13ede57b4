// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "codec_records.hpp"

namespace codec_test {
namespace {

using corvane::base::codec::from_json;
using corvane::base::codec::from_value;
using corvane::base::codec::to_json;

TEST(CodecEnum, UnitVariants) {
  const char* severities = "one of `info`, `warning`, `error`, `critical`";
  run_table({
      {"\"warning\"", tree_error<Severity>, "ok"},
      {"\"Warning\"", tree_error<Severity>,
       (std::string("unknown variant `Warning`, expected ") + severities).c_str()},
      {"\"github\"", tree_error<ApiSource>, "unknown variant `github`, expected `modrinth` or `curseforge`"},
      {"\"everyone\"", tree_error<ServerVisibility>,
       "unknown variant `everyone`, expected one of `Invisible`, `FriendsOnly`, `AuthorizedOnly`, "
       "`Everyone`"},
      {"{}", tree_error<Severity>, "invalid value: map, expected map with a single key"},
      {R"({"info":null,"error":null})", tree_error<Severity>,
       "invalid value: map, expected map with a single key"},
      {R"({"nope":1})", tree_error<Severity>,
       (std::string("unknown variant `nope`, expected ") + severities).c_str()},
      {R"({"info":null})", tree_error<Severity>, "ok"},
      {R"({"info":0})", tree_error<Severity>, "invalid type: integer `0`, expected unit"},
      {"2", tree_error<Severity>, "invalid type: integer `2`, expected string or map"},
      {"true", tree_error<Severity>, "invalid type: boolean `true`, expected string or map"},
      {"null", tree_error<Severity>, "invalid type: null, expected string or map"},
      {"[\"info\"]", tree_error<Severity>, "invalid type: sequence, expected string or map"},
      // JSON text: the single-key object form, anything else is no value.
      {R"( { "info" : null } )", text_error<Severity>, "ok"},
      {"2", text_error<Severity>, "expected value at line 1 column 0"},
      {R"({"info":null,"error":null})", text_error<Severity>, "expected value at line 1 column 12"},
      {R"({"info":1})", text_error<Severity>, "invalid type: integer `1`, expected unit at line 1 column 9"},
  });
}

TEST(CodecEnum, FallbackVariant) {
  for (const char* text : {"\"other\"", "\"\"", "\"tiktok\""}) {
    auto k = from_json<CodeKind>(text);
    ASSERT_TRUE(k) << text;
    EXPECT_EQ(*k, CodeKind::Other);
  }
  auto referral = from_value<CodeKind>(nlohmann::json::parse(R"({"referral":null})"));
  ASSERT_TRUE(referral);
  EXPECT_EQ(*referral, CodeKind::Referral);
  EXPECT_EQ(tree_error<CodeKind>(R"({"referral":1})"), "invalid type: integer `1`, expected unit");
}

TEST(CodecEnum, ExternallyTaggedVariants) {
  run_table({
      {"\"set_category\"", tree_error<SyncRuleAction>,
       "invalid type: unit variant, expected newtype variant"},
      {R"({"set_category":"visual"})", tree_error<SyncRuleAction>, "ok"},
      {R"({"set_category":{"gameplay":null}})", tree_error<SyncRuleAction>, "ok"},
      {R"({"set_category":null})", tree_error<SyncRuleAction>, "invalid type: null, expected string or map"},
      {R"({"never_sync":null})", tree_error<SyncRuleAction>, "ok"},
      {"\"sometimes\"", tree_error<SyncRuleAction>,
       "unknown variant `sometimes`, expected one of `always_sync`, `never_sync`, `set_category`"},
      {R"({"manual":null})", tree_error<BackupTrigger>, "ok"},
      {R"({"before_mod_install":null})", tree_error<BackupTrigger>,
       "invalid type: null, expected struct variant"},
      {R"({"before_mod_install":{"mod_name":"x"}})", tree_error<BackupTrigger>, "ok"},
      {"\"before_mod_install\"", tree_error<BackupTrigger>,
       "invalid type: unit variant, expected struct variant"},
      {R"({"before_mod_install":5})", text_error<BackupTrigger>,
       "invalid type: integer `5`, expected struct variant BackupTrigger::BeforeModInstall at line 1 column "
       "23"},
      {R"({"before_mod_install":[]})", text_error<BackupTrigger>,
       "invalid length 0, expected struct variant BackupTrigger::BeforeModInstall with 1 element at line 1 "
       "column 24"},
  });
  auto a = from_json<SyncRuleAction>(R"({"set_category":{"gameplay":null}})");
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(std::get<SettingCategory>(*a), SettingCategory::Gameplay);
  EXPECT_EQ(to_json(*a), R"({"set_category":"gameplay"})");
  EXPECT_EQ(to_json(SyncRuleAction{NeverSync{}}), "\"never_sync\"");
  EXPECT_EQ(to_json(BackupTrigger{BeforeModInstall{"m"}}), R"({"before_mod_install":{"mod_name":"m"}})");
}

TEST(CodecEnum, InternallyTaggedVariants) {
  const char* tags = "one of `remove_mod`, `change_jvm_arg`, `increase_ram`, `reset_configs`";
  run_table({
      {R"({"type":"remove_mod","filename":"a.jar"})", tree_error<AutoFix>, "ok"},
      {R"(["remove_mod","a.jar"])", tree_error<AutoFix>, "ok"},
      {R"({"new_arg":"-Xmx4G","type":"change_jvm_arg"})", tree_error<AutoFix>, "ok"},
      {R"({"type":"reset_configs","filename":"x"})", tree_error<AutoFix>, "ok"},
      {R"(["reset_configs"])", tree_error<AutoFix>, "ok"},
      {R"(["reset_configs","x"])", tree_error<AutoFix>, "invalid length 1, expected 0 elements in sequence"},
      {R"(["remove_mod","a","b"])", tree_error<AutoFix>, "invalid length 2, expected 1 element in sequence"},
      {R"(["remove_mod"])", tree_error<AutoFix>,
       "invalid length 0, expected struct variant AutoFix::RemoveMod with 1 element"},
      {R"({"filename":"x"})", tree_error<AutoFix>, "missing field `type`"},
      {"[]", tree_error<AutoFix>, "missing field `type`"},
      {R"({"type":"Remove_mod"})", tree_error<AutoFix>,
       (std::string("unknown variant `Remove_mod`, expected ") + tags).c_str()},
      {R"({"type":true})", tree_error<AutoFix>, "invalid type: boolean `true`, expected variant identifier"},
      {"null", tree_error<AutoFix>, "invalid type: unit value, expected internally tagged enum AutoFix"},
      {"\"remove_mod\"", tree_error<AutoFix>,
       "invalid type: string \"remove_mod\", expected internally tagged enum AutoFix"},
      {R"({"type":"increase_ram","recommended_mb":4096})", tree_error<AutoFix>, "ok"},
      {R"({"type":"increase_ram","recommended_mb":4096.0})", tree_error<AutoFix>,
       "invalid type: floating point `4096.0`, expected u32"},
      {R"({"type":"increase_ram","recommended_mb":"4096"})", tree_error<AutoFix>,
       "invalid type: string \"4096\", expected u32"},
      {R"({"type":"increase_ram","recommended_mb":-1})", tree_error<AutoFix>,
       "invalid value: integer `-1`, expected u32"},
      {R"({"type":"increase_ram","recommended_mb":4294967296})", tree_error<AutoFix>,
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"type":"change_jvm_arg","new_arg":null})", tree_error<AutoFix>,
       "invalid type: unit value, expected a string"},
      // From text the error stands after the whole tagged value.
      {R"({"type":"remove_mod"} )", text_error<AutoFix>, "missing field `filename` at line 1 column 21"},
      {R"({"type":"direct","url":"a","url":"b"})", text_error<RecoverySource>,
       "duplicate field `url` at line 1 column 37"},
      {R"({"type":"direct","type":"direct","url":"a"})", text_error<RecoverySource>,
       "duplicate field `type` at line 1 column 43"},
      {R"({"type":"curse_forge"})", text_error<RecoverySource>,
       "unknown variant `curse_forge`, expected `curseforge` or `direct` at line 1 column 22"},
      {R"({"type":"curseforge","project_id":"12","file_id":345})", tree_error<RecoverySource>,
       "invalid type: string \"12\", expected u64"},
      {R"({"type":"curseforge","project_id":-12,"file_id":345})", tree_error<RecoverySource>,
       "invalid value: integer `-12`, expected u64"},
      {R"({"to":"instance"})", tree_error<Target>, "missing field `instance_id`"},
      {R"({"to":"instance","instance_id":42})", tree_error<Target>,
       "invalid type: integer `42`, expected a string"},
      {R"({"to":"window","instance_id":"x"})", tree_error<Target>, "ok"},
      {R"({"type":"inbox"})", tree_error<Target>, "missing field `to`"},
      {R"(["instance"])", tree_error<Target>,
       "invalid length 0, expected struct variant Target::Instance with 1 element"},
  });
  auto source = from_json<RecoverySource>(R"({"project_id":12,"type":"curseforge","file_id":345})");
  ASSERT_TRUE(source) << source.error();
  EXPECT_EQ(to_json(*source), R"({"type":"curseforge","project_id":12,"file_id":345,"url":null})");
  auto jvm = from_json<AutoFix>(R"({"type":"change_jvm_arg","new_arg":"-Xmx4G"})");
  ASSERT_TRUE(jvm);
  EXPECT_EQ(to_json(*jvm), R"({"type":"change_jvm_arg","old_arg":null,"new_arg":"-Xmx4G"})");
  EXPECT_EQ(to_json(AutoFix{ResetConfigs{}}), R"({"type":"reset_configs"})");
}

TEST(CodecEnum, UntaggedAndAdjacentlyTagged) {
  const char* none = "data did not match any variant of untagged enum SupportedFormats";
  run_table({
      {R"({"min_inclusive":15,"max_inclusive":34})", tree_error<SupportedFormats>, "ok"},
      {R"({"min_inclusive":15})", tree_error<SupportedFormats>, none},
      {"\"x\"", tree_error<SupportedFormats>, none},
      {"\"x\"", text_error<SupportedFormats>, (std::string(none) + " at line 1 column 3").c_str()},
      {R"({"t":"progress","c":{"percent":5}})", tree_error<Stage>, "ok"},
      {R"({"t":"started"})", tree_error<Stage>, "ok"},
      {R"({"t":"progress"})", tree_error<Stage>, "missing field `c`"},
      {R"({"c":1})", tree_error<Stage>, "missing field `t`"},
      {"5", tree_error<Stage>, "invalid type: integer `5`, expected adjacently tagged enum Stage"},
  });
  auto list = from_json<SupportedFormats>("[15,34]");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->index(), 1u);
  auto single = from_json<SupportedFormats>("15");
  ASSERT_TRUE(single);
  EXPECT_EQ(single->index(), 2u);
  EXPECT_EQ(to_json(*list), "[15,34]");
  EXPECT_EQ(to_json(Stage{std::string("boom")}), R"({"t":"failed","c":"boom"})");
  auto failed = from_json<Stage>(R"({"c":"boom","t":"failed"})");
  ASSERT_TRUE(failed);
  EXPECT_EQ(std::get<std::string>(*failed), "boom");
}

}  // namespace
}  // namespace codec_test
