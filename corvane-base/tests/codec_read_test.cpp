// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "codec_records.hpp"

namespace codec_test {
namespace {

using corvane::base::codec::from_json;
using corvane::base::codec::from_json_bytes;
using corvane::base::codec::from_value;

TEST(CodecRead, ScalarKindsAndRangesFromParsedValues) {
  run_table({
      {"255", tree_error<std::uint8_t>, "ok"},
      {"256", tree_error<std::uint8_t>, "invalid value: integer `256`, expected u8"},
      {"-1", tree_error<std::uint8_t>, "invalid value: integer `-1`, expected u8"},
      {"65535", tree_error<std::uint16_t>, "ok"},
      {"70000", tree_error<std::uint16_t>, "invalid value: integer `70000`, expected u16"},
      {"80.5", tree_error<std::uint16_t>, "invalid type: floating point `80.5`, expected u16"},
      {"\"80\"", tree_error<std::uint16_t>, "invalid type: string \"80\", expected u16"},
      {"4294967295", tree_error<std::uint32_t>, "ok"},
      {"4294967296", tree_error<std::uint32_t>, "invalid value: integer `4294967296`, expected u32"},
      {"1.0", tree_error<std::uint32_t>, "invalid type: floating point `1.0`, expected u32"},
      {"5.0", tree_error<std::uint32_t>, "invalid type: floating point `5.0`, expected u32"},
      {"1e3", tree_error<std::uint32_t>, "invalid type: floating point `1000.0`, expected u32"},
      {"18446744073709551615", tree_error<std::uint64_t>, "ok"},
      {"-1", tree_error<std::uint64_t>, "invalid value: integer `-1`, expected u64"},
      {"18446744073709551616", tree_error<std::uint64_t>,
       "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {"-128", tree_error<std::int8_t>, "ok"},
      {"-129", tree_error<std::int8_t>, "invalid value: integer `-129`, expected i8"},
      {"32768", tree_error<std::int16_t>, "invalid value: integer `32768`, expected i16"},
      {"-2147483648", tree_error<std::int32_t>, "ok"},
      {"-2147483649", tree_error<std::int32_t>, "invalid value: integer `-2147483649`, expected i32"},
      {"2147483648", tree_error<std::int32_t>, "invalid value: integer `2147483648`, expected i32"},
      {"-9223372036854775808", tree_error<std::int64_t>, "ok"},
      {"9223372036854775808", tree_error<std::int64_t>,
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"3", tree_error<double>, "ok"},
      {"null", tree_error<double>, "invalid type: null, expected f64"},
      {"\"x\"", tree_error<float>, "invalid type: string \"x\", expected f32"},
      {"1", tree_error<bool>, "invalid type: integer `1`, expected a boolean"},
      {"\"true\"", tree_error<bool>, "invalid type: string \"true\", expected a boolean"},
      {"null", tree_error<std::string>, "invalid type: null, expected a string"},
      {"true", tree_error<std::string>, "invalid type: boolean `true`, expected a string"},
      {"false", tree_error<std::string>, "invalid type: boolean `false`, expected a string"},
      {"[1]", tree_error<std::string>, "invalid type: sequence, expected a string"},
      {"{}", tree_error<std::string>, "invalid type: map, expected a string"},
      {"2.5", tree_error<std::string>, "invalid type: floating point `2.5`, expected a string"},
      {"0.001", tree_error<std::string>, "invalid type: floating point `0.001`, expected a string"},
      {"0.00001", tree_error<std::string>, "invalid type: floating point `0.00001`, expected a string"},
      {"1e16", tree_error<std::string>, "invalid type: floating point `1e16`, expected a string"},
      {"1.5e-7", tree_error<std::string>, "invalid type: floating point `1.5e-7`, expected a string"},
      {"1e20", tree_error<std::string>, "invalid type: floating point `1e20`, expected a string"},
      {"-0", tree_error<std::string>, "invalid type: floating point `-0.0`, expected a string"},
      // The number shown is the double that was read, in its shortest form, not the
      // digits of the input.
      {"0.10000000000000001", tree_error<bool>, "invalid type: floating point `0.1`, expected a boolean"},
      {"80.50", tree_error<bool>, "invalid type: floating point `80.5`, expected a boolean"},
      {"1E2", tree_error<bool>, "invalid type: floating point `100.0`, expected a boolean"},
      {"100000000000000000000", text_error<bool>,
       "invalid type: floating point `1e20`, expected a boolean at line 1 column 21"},
      {"9007199254740993.0", text_error<bool>,
       "invalid type: floating point `9007199254740992.0`, expected a boolean at line 1 column 18"},
      {R"("a\"b\\c\nd\t\u0001")", tree_error<std::uint8_t>,
       R"(invalid type: string "a\"b\\c\nd\t\u{1}", expected u8)"},
      {"[\"a\", 1]", tree_error<std::vector<std::string>>, "invalid type: integer `1`, expected a string"},
      {"{}", tree_error<std::vector<std::string>>, "invalid type: map, expected a sequence"},
      {"[]", tree_error<std::map<std::string, std::uint8_t>>, "invalid type: sequence, expected a map"},
      {R"({"a": 300})", tree_error<std::map<std::string, std::uint8_t>>,
       "invalid value: integer `300`, expected u8"},
  });
}

TEST(CodecRead, HugeInputIsNotRepeatedInFullByTheErrorText) {
  const std::string huge(1'000'000, 'x');
  const std::string head = "\"" + std::string(256, 'x') + "…\"";
  EXPECT_EQ(from_value<std::uint16_t>(nlohmann::json(huge)).error(),
            "invalid type: string " + head + ", expected u16");
  auto variant = from_value<Severity>(nlohmann::json(huge)).error();
  EXPECT_LT(variant.size(), 400u);
  EXPECT_TRUE(variant.starts_with("unknown variant `" + std::string(256, 'x') + "…`")) << variant;
  // A cut never splits a character.
  EXPECT_EQ(corvane::base::capped_echo("xяz", 2), "x…");
  EXPECT_EQ(corvane::base::capped_echo("xяz", 3), "xя…");
  EXPECT_EQ(corvane::base::capped_echo("short"), "short");
}

TEST(CodecRead, SetOfTextsKeepsEachTextOnce) {
  auto set = from_json<std::set<std::string>>(R"(["a","a","b"])");
  ASSERT_TRUE(set);
  EXPECT_EQ(*set, (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(tree_error<std::set<std::string>>("[\"a\", 2]"), "invalid type: integer `2`, expected a string");
}

TEST(CodecRead, RecordForms) {
  const std::string eleven = R"(["i","t","d","info","c","resolved",[],[],1,"s",2])";
  const std::string twelve = R"(["i","t","d","info","c","resolved",[],[],1,"s",2,3])";
  run_table({
      {"[]", tree_error<DetectedProblem>,
       "invalid length 0, expected struct DetectedProblem with 11 elements"},
      {R"(["i","t","d","info","c"])", tree_error<DetectedProblem>,
       "invalid length 6, expected struct DetectedProblem with 11 elements"},
      {eleven.c_str(), tree_error<DetectedProblem>, "ok"},
      {twelve.c_str(), tree_error<DetectedProblem>, "invalid length 12, expected fewer elements in array"},
      {twelve.c_str(), text_error<DetectedProblem>, "trailing characters at line 1 column 50"},
      {"5", tree_error<DetectedProblem>, "invalid type: integer `5`, expected struct DetectedProblem"},
      {"\"abc\"", tree_error<DetectedProblem>,
       "invalid type: string \"abc\", expected struct DetectedProblem"},
      {"null", tree_error<DetectedProblem>, "invalid type: null, expected struct DetectedProblem"},
      {R"({"id":"i","title":"t","description":"d","severity":"info","category":"c","status":null})",
       tree_error<DetectedProblem>, "invalid type: null, expected string or map"},
      // Array form: trailing defaulted fields may be left out, nothing else.
      {R"(["m","p",null])", tree_error<WatchConfig>, "ok"},
      {R"(["m","p"])", tree_error<WatchConfig>,
       "invalid length 2, expected struct WatchConfig with 5 elements"},
      {R"(["m","p",null,false,1,2])", tree_error<WatchConfig>,
       "invalid length 6, expected fewer elements in array"},
      {R"(["a",1])", text_error<Three>,
       "invalid length 2, expected struct Three with 3 elements at line 1 column 7"},
      {R"(["a",1,true,4])", text_error<Three>, "trailing characters at line 1 column 13"},
      {R"(["a",1,true,])", text_error<Three>, "trailing comma at line 1 column 13"},
      // Object form: unknown keys skipped, first bad value wins over missing fields.
      {"{}", tree_error<WatchConfig>, "missing field `modpack_name`"},
      {"{}", text_error<WatchConfig>, "missing field `modpack_name` at line 1 column 2"},
      {R"({"modpack_name":"m","peerId":"p"})", tree_error<WatchConfig>, "missing field `peer_id`"},
      {R"({"modpack_name":5})", tree_error<WatchConfig>, "invalid type: integer `5`, expected a string"},
      {R"({"peer_id":1,"enabled":"x"})", tree_error<WatchConfig>,
       "invalid type: string \"x\", expected a boolean"},
      {R"({"peer_id":1,"enabled":"x"})", text_error<WatchConfig>,
       "invalid type: integer `1`, expected a string at line 1 column 12"},
      {R"({"modpack_name":"m","peer_id":"p","enabled":null})", tree_error<WatchConfig>,
       "invalid type: null, expected a boolean"},
      {R"({"modpack_name":"m","peer_id":"p","Enabled":{"x":[1,{"y":[[[]]]}]},"EXTRA":[}]})",
       text_error<WatchConfig>, "expected value at line 1 column 77"},
      {R"({"modpack_name":"m","peer_id":"p","Enabled":{"x":[1,{"y":[[[]]]}]},"interval":70000})",
       tree_error<WatchConfig>, "invalid value: integer `70000`, expected u16"},
      {R"({"modpack_name":"m","modpack_name":"n"})", text_error<WatchConfig>,
       "duplicate field `modpack_name` at line 1 column 34"},
      {R"({"modpack_name":"m","modpack_name":"n","peer_id":"p"})", tree_error<WatchConfig>, "ok"},
      {R"({"modpack_name":"m","peer_id":"p","note":null,"note":"x"})", text_error<WatchConfig>,
       "duplicate field `note` at line 1 column 52"},
      // Aliases, the usize name, refused unknown keys.
      {R"({"identifier":"a"})", tree_error<Aliased>, "ok"},
      {R"({"id":"a","identifier":"b"})", text_error<Aliased>, "duplicate field `id` at line 1 column 22"},
      {R"({"id":"a","size":-1})", tree_error<Aliased>, "invalid value: integer `-1`, expected usize"},
      {R"({"a":"x","b":1})", tree_error<Strict>, "unknown field `b`, expected `a`"},
  });
}

TEST(CodecRead, RecordValuesLandInTheirFields) {
  auto w = from_json<WatchConfig>(R"(["m","p",null,false])");
  ASSERT_TRUE(w) << w.error();
  EXPECT_EQ(w->modpack_name, "m");
  EXPECT_FALSE(w->note);
  EXPECT_FALSE(w->enabled);
  EXPECT_EQ(w->interval, 60);
  auto p = from_json<DetectedProblem>(R"({"id":"i","title":"t","description":"d","severity":"warning",
      "category":"c","log_lines":["x"],"solutions":[],"detected_at":7,"signature":"s","count":2})");
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->severity, Severity::Warning);
  EXPECT_EQ(p->status, ProblemStatus::Detected);
  EXPECT_EQ(p->log_lines, std::vector<std::string>{"x"});
  auto dup =
      from_value<WatchConfig>(nlohmann::json::parse(R"({"modpack_name":"m","peer_id":"p","interval":5})"));
  ASSERT_TRUE(dup);
  EXPECT_EQ(dup->interval, 5);
}

TEST(CodecRead, DocumentSyntaxAndPositions) {
  run_table({
      {"", text_error<AllOptional>, "EOF while parsing a value at line 1 column 0"},
      {"  \n", text_error<AllOptional>, "EOF while parsing a value at line 2 column 0"},
      {"\xEF\xBB\xBF{}", text_error<AllOptional>, "expected value at line 1 column 1"},
      {"{} \t\r\n", text_error<AllOptional>, "ok"},
      {"{}{}", text_error<AllOptional>, "trailing characters at line 1 column 3"},
      {"{} a", text_error<AllOptional>, "trailing characters at line 1 column 4"},
      {"null", text_error<AllOptional>, "invalid type: null, expected struct AllOptional at line 1 column 4"},
      {"{}", text_error<std::vector<AllOptional>>,
       "invalid type: map, expected a sequence at line 1 column 0"},
      {"[1,]", text_error<nlohmann::json>, "trailing comma at line 1 column 4"},
      {"[1 2]", text_error<nlohmann::json>, "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", text_error<nlohmann::json>, "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", text_error<nlohmann::json>, "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", text_error<nlohmann::json>, "key must be a string at line 1 column 2"},
      {"{\"a\":1,}", text_error<nlohmann::json>, "trailing comma at line 1 column 8"},
      {"[", text_error<nlohmann::json>, "EOF while parsing a list at line 1 column 1"},
      {"[1,", text_error<nlohmann::json>, "EOF while parsing a value at line 1 column 3"},
      {"{", text_error<nlohmann::json>, "EOF while parsing an object at line 1 column 1"},
      {"\"abc", text_error<nlohmann::json>, "EOF while parsing a string at line 1 column 4"},
      {"tru", text_error<nlohmann::json>, "EOF while parsing a value at line 1 column 3"},
      {"trux", text_error<nlohmann::json>, "expected ident at line 1 column 4"},
      {"\n\n  @", text_error<nlohmann::json>, "expected value at line 3 column 3"},
      {R"("\x")", text_error<nlohmann::json>, "invalid escape at line 1 column 3"},
      {"01", text_error<nlohmann::json>, "invalid number at line 1 column 2"},
      {"-", text_error<nlohmann::json>, "EOF while parsing a value at line 1 column 1"},
      {"1.", text_error<nlohmann::json>, "EOF while parsing a value at line 1 column 2"},
      {"1e400", text_error<nlohmann::json>, "number out of range at line 1 column 5"},
      {R"("\udc00")", text_error<nlohmann::json>, "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\ud800")", text_error<nlohmann::json>, "unexpected end of hex escape at line 1 column 7"},
      {"\"a\x01\"", text_error<nlohmann::json>,
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
  });
}

TEST(CodecRead, EscapesAndUnicodeAreDecoded) {
  auto s = from_json<std::string>(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(*s, "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(CodecRead, BytesEntryPointChecksUtf8) {
  const std::string bad = "[\"a\xFF\"]";
  std::vector<std::uint8_t> bytes(bad.begin(), bad.end());
  auto r = from_json_bytes<std::vector<std::string>>(bytes);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("invalid unicode code point at line 1", 0), 0u) << r.error();
  EXPECT_TRUE(from_json<std::vector<std::string>>(bad));
}

TEST(CodecRead, NestingBudget) {
  auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  EXPECT_TRUE(from_json<nlohmann::json>(nested(127)));
  EXPECT_EQ(text_error<nlohmann::json>(nested(128)), "recursion limit exceeded at line 1 column 128");
  // Inside a record the record's own brace counts as the first level.
  EXPECT_EQ(text_error<Holder>("{\"value\":" + nested(126) + "}"), "ok");
  EXPECT_EQ(text_error<Holder>("{\"value\":" + nested(127) + "}"),
            "recursion limit exceeded at line 1 column 136");
  // Values under unknown keys are skipped without a budget.
  EXPECT_EQ(text_error<AllOptional>("{\"deep\":" + nested(1000) + "}"), "ok");
}

TEST(CodecRead, FreeValuesKeepNumberKindsAndLaterKeys) {
  auto v = from_json<nlohmann::json>(R"({"b":[1,-2,2.5,null,true],"a":{"k":1,"k":2}})");
  ASSERT_TRUE(v) << v.error();
  EXPECT_TRUE((*v)["b"][0].is_number_unsigned());
  EXPECT_TRUE((*v)["b"][1].is_number_integer());
  EXPECT_TRUE((*v)["b"][2].is_number_float());
  EXPECT_EQ((*v)["a"]["k"], 2);
}

TEST(CodecRead, CommandArgumentDecoders) {
  using corvane::base::codec::decode_arg;
  auto from_text = decode_arg<WatchConfig>(std::string_view(R"({"modpack_name":"m"})"));
  ASSERT_FALSE(from_text);
  EXPECT_EQ(from_text.error(), "missing field `peer_id`");
  auto from_tree = decode_arg<WatchConfig>(nlohmann::json("x"));
  ASSERT_FALSE(from_tree);
  EXPECT_EQ(from_tree.error(), "invalid type: string \"x\", expected struct WatchConfig");
}

}  // namespace
}  // namespace codec_test
