// SPDX-License-Identifier: MIT
// Embedded records, byte strings and the writers that may fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "codec_records.hpp"

namespace codec_test {
namespace {

using namespace corvane::base::codec;
using Bytes = std::vector<std::uint8_t>;

enum class PeerStatus { Online, InGame, Away };
CORVANE_ENUM(PeerStatus, "PeerStatus", "online", "in_game", "away")

// A peer record, and the connect-by-code answer that embeds it flat beside its own key.
struct PeerInfo {
  std::string id;
  std::optional<std::string> nickname;
  std::string address;
  std::vector<std::string> addresses;
  std::uint16_t port = 0;
  PeerStatus status = PeerStatus::Online;
  bool ephemeral_id = false;
};
CORVANE_RECORD(PeerInfo, "PeerInfo", field(&PeerInfo::id, "id"), field(&PeerInfo::nickname, "nickname"),
               field(&PeerInfo::address, "address"), field(&PeerInfo::addresses, "addresses").defaulted(),
               field(&PeerInfo::port, "port"), field(&PeerInfo::status, "status"),
               field(&PeerInfo::ephemeral_id, "ephemeral_id").defaulted())

struct InviteResponse {
  PeerInfo peer;
  std::optional<std::string> identity_key;
};
CORVANE_RECORD(InviteResponse, "InviteResponse", flatten(&InviteResponse::peer),
               field(&InviteResponse::identity_key, "identity_key"))

struct Chunk {
  std::uint64_t offset = 0;
  Bytes data;
  std::optional<Bytes> digest;
};
CORVANE_RECORD(Chunk, "Chunk", field(&Chunk::offset, "offset"), field(&Chunk::data, "data").bytes(),
               field(&Chunk::digest, "digest").bytes())

struct Detection {
  std::optional<std::filesystem::path> server_jar;
};
CORVANE_RECORD(Detection, "Detection", field(&Detection::server_jar, "server_jar"))

InviteResponse sample_response() {
  InviteResponse r;
  r.peer = PeerInfo{"p1", std::nullopt, "10.0.0.2", {"10.0.0.2"}, 25565, PeerStatus::InGame, true};
  r.identity_key = "k";
  return r;
}

TEST(CodecEmbed, WrittenInTheEnclosingObject) {
  const auto r = sample_response();
  const std::string compact =
      R"({"id":"p1","nickname":null,"address":"10.0.0.2","addresses":["10.0.0.2"],"port":25565,)"
      R"("status":"in_game","ephemeral_id":true,"identity_key":"k"})";
  EXPECT_EQ(to_json(r), compact);
  EXPECT_EQ(to_value(r).size(), 8u);
  // One map of all entries, keyed by name even where records are written by position.
  EXPECT_EQ(to_msgpack(r)[0], 0x88);
  EXPECT_EQ(to_msgpack_positional(r)[0], 0x88);
  for (const auto& tree :
       {from_json<InviteResponse>(compact), from_json<InviteResponse>(to_json_pretty(r)),
        from_value<InviteResponse>(to_value(r)), from_msgpack<InviteResponse>(to_msgpack(r)),
        from_msgpack<InviteResponse>(to_msgpack_positional(r))}) {
    ASSERT_TRUE(tree) << tree.error();
    EXPECT_EQ(to_json(*tree), compact);
  }
}

TEST(CodecEmbed, ReadThroughTheHeldEntries) {
  const std::string peer = R"("id":"p","address":"a","port":1,"status":"online")";
  run_table({
      {("{" + peer + "}").c_str(), tree_error<InviteResponse>, "ok"},
      {("{" + peer + R"(,"identity_key":null,"extra":[1,{"x":2}]})").c_str(), text_error<InviteResponse>,
       "ok"},
      {("{\"identity_key\":\"k\"," + peer + "}").c_str(), text_error<InviteResponse>, "ok"},
      {"[]", tree_error<InviteResponse>, "invalid type: sequence, expected struct InviteResponse"},
      {"[]", text_error<InviteResponse>,
       "invalid type: sequence, expected struct InviteResponse at line 1 column 0"},
      {"null", tree_error<InviteResponse>, "invalid type: null, expected struct InviteResponse"},
      {"{}", tree_error<InviteResponse>, "missing field `id`"},
      {R"({"port":1,"identity_key":"k"})", tree_error<InviteResponse>, "missing field `id`"},
      // A parsed tree keeps the later of two equal keys; text shows both.
      {("{" + peer + R"(,"port":2})").c_str(), tree_error<InviteResponse>, "ok"},
      {("{" + peer + R"(,"port":2})").c_str(), text_error<InviteResponse>,
       "duplicate field `port` at line 1 column 60"},
      {("{" + peer + R"(,"identity_key":"a","identity_key":"b"})").c_str(), text_error<InviteResponse>,
       "duplicate field `identity_key` at line 1 column 84"},
      // The own field is read in place; the embedded part after the closing brace.
      {R"({"identity_key":5})", text_error<InviteResponse>,
       "invalid type: integer `5`, expected a string at line 1 column 17"},
      {("{" + peer + R"(,"ephemeral_id":1} )").c_str(), text_error<InviteResponse>,
       "invalid type: integer `1`, expected a boolean at line 1 column 68"},
      // Held values are buffered: null is the unit value there.
      {R"({"id":null,"address":"a","port":1,"status":"online"})", tree_error<InviteResponse>,
       "invalid type: unit value, expected a string"},
      {R"({"id":"p","address":"a","port":65536,"status":"online"})", tree_error<InviteResponse>,
       "invalid value: integer `65536`, expected u16"},
      {R"({"id":"p","address":"a","port":1,"status":"offline"})", tree_error<InviteResponse>,
       "unknown variant `offline`, expected one of `online`, `in_game`, `away`"},
  });
  auto r = from_json<InviteResponse>(R"({"status":"away","port":7,"address":"a","id":"p","nickname":"n"})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->peer.port, 7);
  EXPECT_EQ(r->peer.status, PeerStatus::Away);
  EXPECT_EQ(r->peer.nickname, "n");
  EXPECT_FALSE(r->identity_key);
  EXPECT_FALSE(r->peer.ephemeral_id);
}

TEST(CodecEmbed, MessagePackKeys) {
  auto decode = [](const Bytes& b) {
    auto r = from_msgpack<InviteResponse>(b);
    return r ? std::string("ok") : r.error();
  };
  // id, address, port and status as text keys; a fifth entry varies.
  auto with = [](Bytes fifth) {
    Bytes b{0x85, 0xA2, 'i', 'd', 0xA1, 'p',  0xA7, 'a', 'd', 'd', 'r', 'e', 's',  's', 0xA1, 'a', 0xA4,
            'p',  'o',  'r', 't', 0x01, 0xA6, 's',  't', 'a', 't', 'u', 's', 0xA4, 'a', 'w',  'a', 'y'};
    b.insert(b.end(), fifth.begin(), fifth.end());
    return b;
  };
  EXPECT_EQ(decode(with({0xC4, 12, 'i', 'd', 'e', 'n', 't', 'i', 't', 'y', '_', 'k', 'e', 'y', 0xA1, 'k'})),
            "ok");
  // Integer keys, and byte-string keys that are not UTF-8, never name an embedded field.
  EXPECT_EQ(decode(with({0x00, 0xA1, 'x'})), "ok");
  EXPECT_EQ(decode(with({0xD3, 0, 0, 0, 0, 0, 0, 0, 4, 0x02})), "ok");
  EXPECT_EQ(decode(with({0xC4, 1, 0xFF, 0x02})), "ok");
  EXPECT_EQ(decode(with({0xC4, 4, 'p', 'o', 'r', 't', 0x02})), "duplicate field `port`");
  EXPECT_EQ(decode(with({0x90, 0xC0})), "invalid type: sequence, expected field identifier");
  EXPECT_EQ(decode({0x81, 0x00, 0xA1, 'p'}), "missing field `id`");
  EXPECT_EQ(decode({0x90}), "invalid type: sequence, expected struct InviteResponse");
  EXPECT_EQ(decode({0xC4, 0x00}), "invalid type: byte array, expected struct InviteResponse");
}

TEST(CodecBytes, WrittenAsBinOrNumbers) {
  Chunk c{7, {1, 2, 255}, std::nullopt};
  EXPECT_EQ(to_json(c), R"({"offset":7,"data":[1,2,255],"digest":null})");
  EXPECT_EQ(to_json(to_value(c)), R"({"data":[1,2,255],"digest":null,"offset":7})");
  EXPECT_EQ(to_msgpack_positional(c), (Bytes{0x93, 0x07, 0xC4, 0x03, 1, 2, 255, 0xC0}));
  EXPECT_EQ(to_msgpack_positional(Chunk{0, {}, Bytes{}}), (Bytes{0x93, 0x00, 0xC4, 0x00, 0xC4, 0x00}));
  auto bin16 = to_msgpack(Bytes(256, 9));
  EXPECT_EQ(bin16.size(), 259u);  // no marking: a list of numbers
  Chunk big{0, Bytes(256, 9), Bytes(70000, 1)};
  auto packed = to_msgpack_positional(big);
  EXPECT_EQ(Bytes(packed.begin() + 2, packed.begin() + 5), (Bytes{0xC5, 0x01, 0x00}));
  EXPECT_EQ(Bytes(packed.begin() + 261, packed.begin() + 266), (Bytes{0xC6, 0x00, 0x01, 0x11, 0x70}));
  for (const Chunk& value : {c, big}) {
    for (const auto& back :
         {from_msgpack<Chunk>(to_msgpack(value)), from_msgpack<Chunk>(to_msgpack_positional(value)),
          from_json<Chunk>(to_json(value)), from_value<Chunk>(to_value(value))}) {
      ASSERT_TRUE(back) << back.error();
      EXPECT_EQ(back->data, value.data);
      EXPECT_EQ(back->digest, value.digest);
    }
  }
}

TEST(CodecBytes, ReadFromEveryAllowedForm) {
  auto data = [](std::string_view text) {
    auto r = from_json<Chunk>(text);
    if (!r) return r.error();
    return std::string(r->data.begin(), r->data.end());
  };
  EXPECT_EQ(data(R"({"offset":0,"data":[104,105],"digest":null})"), "hi");
  EXPECT_EQ(data(R"({"offset":0,"data":"h\u00e9","digest":null})"), "h\xC3\xA9");
  EXPECT_EQ(data(R"({"offset":0,"data":[],"digest":[1]})"), "");
  run_table({
      {R"({"offset":0,"data":[1,256],"digest":null})", tree_error<Chunk>,
       "invalid value: integer `256`, expected u8"},
      {R"({"offset":0,"data":[-1],"digest":null})", tree_error<Chunk>,
       "invalid value: integer `-1`, expected u8"},
      {R"({"offset":0,"data":["a"],"digest":null})", tree_error<Chunk>,
       "invalid type: string \"a\", expected u8"},
      {R"({"offset":0,"data":{},"digest":null})", tree_error<Chunk>,
       "invalid type: map, expected byte array"},
      {R"({"offset":0,"data":null,"digest":null})", tree_error<Chunk>,
       "invalid type: null, expected byte array"},
      {R"({"offset":0,"data":1.5,"digest":null})", text_error<Chunk>,
       "invalid type: floating point `1.5`, expected byte array at line 1 column 22"},
  });
  // MessagePack: bin, str (its bytes) or an array of small integers of any width.
  auto from = [](Bytes data_value) {
    Bytes b{0x93, 0x00};
    b.insert(b.end(), data_value.begin(), data_value.end());
    b.push_back(0xC0);
    auto r = from_msgpack<Chunk>(b);
    return r ? std::string(r->data.begin(), r->data.end()) : r.error();
  };
  EXPECT_EQ(from({0xC4, 0x02, 'o', 'k'}), "ok");
  EXPECT_EQ(from({0xA2, 'o', 'k'}), "ok");
  EXPECT_EQ(from({0x92, 0xCD, 0x00, 'o', 0xD0, 'k'}), "ok");
  EXPECT_EQ(from({0x91, 0xCD, 0x01, 0x00}), "invalid value: integer `256`, expected u8");
  EXPECT_EQ(from({0xC0}), "invalid type: unit value, expected byte array");
  EXPECT_EQ(from({0xC4, 0x05, 'o'}), "IO error while reading data: failed to fill whole buffer");
}

TEST(CodecCheckedWriters, PathsMustBeUtf8) {
  Detection good{std::filesystem::path("/srv/\xC3\xA9/server.jar")};
  EXPECT_EQ(try_to_json(good).value(), to_json(good));
  EXPECT_EQ(try_to_json_pretty(good).value(), to_json_pretty(good));
  EXPECT_EQ(try_to_value(good).value(), to_value(good));
  EXPECT_EQ(try_to_msgpack(good).value(), to_msgpack(good));
  EXPECT_EQ(try_to_msgpack_positional(Detection{}).value(), (Bytes{0x91, 0xC0}));
  Detection bad{std::filesystem::path("/srv/\xFF/server.jar")};
  const std::string message = "path contains invalid UTF-8 characters";
  EXPECT_EQ(try_to_json(bad).error(), message);
  EXPECT_EQ(try_to_json_pretty(bad).error(), message);
  EXPECT_EQ(try_to_value(bad).error(), message);
  EXPECT_EQ(try_to_msgpack(bad).error(), message);
  EXPECT_EQ(try_to_msgpack_positional(std::vector<Detection>{good, bad}).error(), message);
}

TEST(CodecCheckedWriters, MessagePackDepthMatchesTheReader) {
  auto nested = [](int depth) {
    nlohmann::json value = nullptr;
    for (int i = 0; i < depth; ++i) value = nlohmann::json::array({std::move(value)});
    return value;
  };
  auto deepest = try_to_msgpack(nested(1023));
  ASSERT_TRUE(deepest) << deepest.error();
  EXPECT_TRUE(from_msgpack<nlohmann::json>(*deepest));
  EXPECT_EQ(try_to_msgpack(nested(1024)).error(), "depth limit exceeded");
  // A record's own map is a level too.
  EXPECT_TRUE(try_to_msgpack(Holder{nested(1022)}));
  EXPECT_EQ(try_to_msgpack_positional(Holder{nested(1023)}).error(), "depth limit exceeded");
  // JSON has no writer limit.
  EXPECT_TRUE(try_to_json(nested(2000)));
}

}  // namespace
}  // namespace codec_test
