// SPDX-License-Identifier: MIT
#include "corvane/game/java_adoptium.hpp"

#include <gtest/gtest.h>

namespace corvane::game {
namespace {

constexpr std::string_view kBinary =
    R"({"architecture":"x64","image_type":"jdk","os":"linux","package":{"link":"L","name":"N"}})";

std::string release_with(std::string_view binary_json) {
  return std::string(R"([{"binary":)") + std::string(binary_json) + "}]";
}

// The error text without the reader's position suffix.
std::string error_of(std::string_view body) {
  auto read = read_adoptium_releases(body);
  if (read) return "ok";
  const std::string& text = read.error();
  return text.substr(0, text.find(" at line "));
}

TEST(AdoptiumRecordsTest, BinaryIsOneObjectOrAList) {
  auto one = read_adoptium_releases(release_with(kBinary));
  ASSERT_TRUE(one) << one.error();
  ASSERT_EQ(one->at(0).binary.items().size(), 1U);
  EXPECT_EQ(one->at(0).binary.items()[0]->package.link, "L");
  EXPECT_EQ(one->at(0).release_link, "");
  EXPECT_FALSE(one->at(0).version_data);

  const std::string two =
      std::string(R"([{"binary":[)") + std::string(kBinary) +
      R"(,{"architecture":"aarch64","image_type":"jre","os":"mac","package":{"link":"M","name":"O"}}],)"
      R"("version":{"major":1},"unknown":[{"deep":[1,2]}]}])";
  auto many = read_adoptium_releases(two);
  ASSERT_TRUE(many) << many.error();
  const auto items = many->at(0).binary.items();
  ASSERT_EQ(items.size(), 2U);
  EXPECT_EQ(items[1]->architecture, "aarch64");
  EXPECT_FALSE(many->at(0).version_data);

  auto none = read_adoptium_releases(release_with("[]"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->at(0).binary.items().empty());
  EXPECT_TRUE(read_adoptium_releases(" [] ")->empty());
}

TEST(AdoptiumRecordsTest, VersionDataDefaultsAndNulls) {
  auto read = read_adoptium_releases(std::string(R"([{"binary":)") + std::string(kBinary) +
                                     R"(,"version_data":{}},{"binary":[],"version_data":null}])");
  ASSERT_TRUE(read) << read.error();
  const auto& version = read->at(0).version_data;
  ASSERT_TRUE(version);
  EXPECT_EQ(version->major, 0U);
  EXPECT_EQ(version->security, 0U);
  EXPECT_FALSE(version->build);
  EXPECT_FALSE(version->semver);
  EXPECT_FALSE(read->at(1).version_data);
}

TEST(AdoptiumRecordsTest, RefusesMalformedReplies) {
  const std::string one_or_many = "data did not match any variant of untagged enum OneOrMany";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {release_with("null"), one_or_many},
      {release_with(R"({"architecture":"x64","image_type":"jdk","package":{"link":"L","name":"N"}})"),
       one_or_many},
      {release_with(std::string("[") + std::string(kBinary) +
                    R"(,{"architecture":"x64","image_type":"jdk","os":"linux"}])"),
       one_or_many},
      {release_with(R"({"architecture":"x64","image_type":"jdk","os":"linux",)"
                    R"("package":{"link":"L","name":"N","checksum":"a","checksum":"b"}})"),
       one_or_many},
      {release_with(R"({"architecture":"x64","image_type":"jdk","os":"linux","download_count":-1,)"
                    R"("package":{"link":"L","name":"N"}})"),
       one_or_many},
      {R"([{"release_link":"x"}])", "missing field `binary`"},
      {R"([{"binary":[],"binary":[]}])", "duplicate field `binary`"},
      {R"([{"binary":[],"release_link":null}])", "invalid type: null, expected a string"},
      {R"([{"binary":[],"version_data":{"major":null}}])", "invalid type: null, expected u32"},
      {R"([[]])", "invalid length 0, expected struct AdoptiumRelease with 5 elements"},
      {R"([[[], "l", "n", "v", null, 1]])", "trailing characters"},
      {R"([{"binary":[],"version_data":[null,1,2,null]}])",
       "invalid length 5, expected struct AdoptiumVersion with 6 elements"},
      {R"({"binary":[]})", "invalid type: map, expected a sequence"},
      {R"([] x)", "trailing characters"},
  };
  for (const auto& [body, error] : cases) EXPECT_EQ(error_of(body), error) << body;
}

TEST(AdoptiumRecordsTest, PositionalRecordsFillTrailingDefaults) {
  auto read = read_adoptium_releases(
      R"([[[["x64",null,null,"jdk",null,null,"linux",[null,null,null,"L",null,"N",null,5],null,null,null]]]])");
  ASSERT_TRUE(read) << read.error();
  const auto items = read->at(0).binary.items();
  ASSERT_EQ(items.size(), 1U);
  EXPECT_EQ(items[0]->package.size, 5U);
  EXPECT_EQ(read->at(0).vendor, "");
}

}  // namespace
}  // namespace corvane::game
