// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec_records.hpp"

namespace codec_test {
namespace {

using namespace corvane::base::codec;
using Bytes = std::vector<std::uint8_t>;

std::string msgpack_error_of(const Bytes& bytes, auto decode) {
  auto r = decode(bytes);
  return r ? std::string("ok") : r.error();
}

TEST(CodecMsgpack, IntegersTakeTheSmallestForm) {
  EXPECT_EQ(to_msgpack(std::int64_t{127}), (Bytes{0x7F}));
  EXPECT_EQ(to_msgpack(std::uint32_t{128}), (Bytes{0xCC, 0x80}));
  EXPECT_EQ(to_msgpack(std::int32_t{-1}), (Bytes{0xFF}));
  EXPECT_EQ(to_msgpack(std::int32_t{-33}), (Bytes{0xD0, 0xDF}));
  EXPECT_EQ(to_msgpack(std::int64_t{5}), (Bytes{0x05}));
  EXPECT_EQ(to_msgpack(std::uint64_t{65536}), (Bytes{0xCE, 0x00, 0x01, 0x00, 0x00}));
  EXPECT_EQ(to_msgpack(1.5f), (Bytes{0xCA, 0x3F, 0xC0, 0x00, 0x00}));
  EXPECT_EQ(to_msgpack(std::string(31, 'a'))[0], 0xBF);
  auto str8 = to_msgpack(std::string(32, 'a'));
  EXPECT_EQ(str8[0], 0xD9);
  EXPECT_EQ(str8[1], 0x20);
}

TEST(CodecMsgpack, RecordsAsNamedMapsAndPositionalArrays) {
  AllOptional none;
  EXPECT_EQ(to_msgpack(none), (Bytes{0x81, 0xA1, 'a', 0xC0}));
  EXPECT_EQ(to_msgpack_positional(none), (Bytes{0x91, 0xC0}));
  WatchConfig w{"m", "p", std::nullopt, false, 300};
  for (const Bytes& encoded : {to_msgpack(w), to_msgpack_positional(w)}) {
    auto back = from_msgpack<WatchConfig>(encoded);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->modpack_name, "m");
    EXPECT_EQ(back->interval, 300);
    EXPECT_FALSE(back->enabled);
  }
}

TEST(CodecMsgpack, ReaderRules) {
  auto three = [](const Bytes& b) { return from_msgpack<Three>(b); };
  auto u8 = [](const Bytes& b) { return from_msgpack<std::uint8_t>(b); };
  auto change = [](const Bytes& b) { return from_msgpack<CoopChange>(b); };
  struct Case {
    Bytes input;
    std::function<std::string(const Bytes&)> decode;
    const char* expected;
  };
  std::vector<Case> cases = {
      // Keys by name, as byte strings, or as field positions of any width.
      {{0x83, 0xA1, 'a', 0xA1, 'x', 0xC4, 1, 'b', 0xCD, 0, 7, 0xCC, 2, 0xC3},
       [&](auto& b) { return msgpack_error_of(b, three); },
       "ok"},
      {{0x82, 0xA1, 'a', 0xA1, 'x', 0xA1, 'b', 0xA1, 'y'},
       [&](auto& b) { return msgpack_error_of(b, three); },
       "invalid type: string \"y\", expected u32"},
      {{0x92, 0xA1, 'a', 0x01},
       [&](auto& b) { return msgpack_error_of(b, three); },
       "invalid length 2, expected struct Three with 3 elements"},
      {{0x94, 0xA1, 'a', 0x01, 0xC2, 0x01},
       [&](auto& b) { return msgpack_error_of(b, three); },
       "array had incorrect length, expected 3"},
      {{0x81, 0xC0, 0x01},
       [&](auto& b) { return msgpack_error_of(b, three); },
       "invalid type: unit value, expected field identifier"},
      {{0xCD, 0x01, 0x2C},
       [&](auto& b) { return msgpack_error_of(b, u8); },
       "invalid value: integer `300`, expected u8"},
      {{0xC0}, [&](auto& b) { return msgpack_error_of(b, u8); }, "invalid type: unit value, expected u8"},
      {{0xC1}, [&](auto& b) { return msgpack_error_of(b, u8); }, "wrong msgpack marker Reserved"},
      {{},
       [&](auto& b) { return msgpack_error_of(b, u8); },
       "IO error while reading marker: failed to fill whole buffer"},
      {{0xCD, 0x01},
       [&](auto& b) { return msgpack_error_of(b, u8); },
       "IO error while reading data: failed to fill whole buffer"},
      // Tags: texts, byte strings, or positions stored 8 or 64 bits wide.
      {{0x82, 0xA9, 'f', 'i', 'l', 'e', '_', 'n', 'a', 'm', 'e', 0xA1, 'x', 0xA4, 't', 'y', 'p', 'e', 0x01},
       [&](auto& b) { return msgpack_error_of(b, change); },
       "ok"},
      {{0x82, 0xA9, 'f',  'i', 'l', 'e', '_', 'n',  'a', 'm', 'e',
        0xA1, 'x',  0xA4, 't', 'y', 'p', 'e', 0xCD, 0,   1},
       [&](auto& b) { return msgpack_error_of(b, change); },
       "invalid type: integer `1`, expected variant identifier"},
      {{0x81, 0xA4, 't', 'y', 'p', 'e', 0x02},
       [&](auto& b) { return msgpack_error_of(b, change); },
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {{0x82, 0xA4, 't', 'y', 'p',  'e', 0xC4, 7,   'a', 'd',  'd',
        '_',  'm',  'o', 'd', 0xA4, 'n', 'a',  'm', 'e', 0xA1, 'n'},
       [&](auto& b) { return msgpack_error_of(b, change); },
       "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.decode(c.input), c.expected);
}

TEST(CodecMsgpack, TruncatedInputIsRefusedAtEveryLength) {
  Everything e;
  e.name = "name";
  e.numbers = {1, 2, 300};
  e.watches["w"] = WatchConfig{"m", "p", "n", true, 1};
  e.fix = AutoFix{RemoveMod{"a.jar"}};
  e.extra = nlohmann::json::parse(R"({"k":[1,2.5,"x"]})");
  for (const Bytes& full : {to_msgpack(e), to_msgpack_positional(e)}) {
    ASSERT_TRUE(from_msgpack<Everything>(full));
    for (std::size_t n = 0; n < full.size(); ++n) {
      auto r = from_msgpack<Everything>(std::span(full.data(), n));
      ASSERT_FALSE(r) << "prefix " << n;
      EXPECT_EQ(r.error().rfind("IO error while reading ", 0), 0u) << r.error();
    }
  }
}

TEST(CodecMsgpack, DepthLimit) {
  Bytes deep(1100, 0x91);
  deep.push_back(0xC0);
  auto r = from_msgpack<nlohmann::json>(deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "depth limit exceeded");
  Bytes shallow(100, 0x91);
  shallow.push_back(0xC0);
  EXPECT_TRUE(from_msgpack<nlohmann::json>(shallow));
}

}  // namespace
}  // namespace codec_test
