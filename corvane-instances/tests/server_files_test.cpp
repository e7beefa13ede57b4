// SPDX-License-Identifier: MIT
#include "corvane/instances/server_files.hpp"

#include <gtest/gtest.h>

namespace corvane::instances {
namespace {

PropertiesLine prop(std::string key, std::string value) {
  return PropertyLine{std::move(key), std::move(value)};
}
PropertiesLine other(std::string text) { return OtherLine{std::move(text)}; }

// The lines as "key=value" or "#text" for comparison.
std::vector<std::string> render(const ServerProperties& properties) {
  std::vector<std::string> out;
  for (const auto& line : properties.lines) {
    if (const auto* p = std::get_if<PropertyLine>(&line)) {
      out.push_back(p->key + "=" + p->value);
    } else {
      out.push_back("#" + std::get<OtherLine>(line).text);
    }
  }
  return out;
}

ServerProperties read_file_shape() {
  ServerProperties properties;
  properties.lines = {other("Minecraft server properties"),
                      other(""),
                      prop("motd", "A server"),
                      prop("pvp", "true"),
                      prop("server-port", "25565"),
                      prop("motd", "second")};
  properties.values = {{"motd", "second"}, {"pvp", "true"}, {"server-port", "25565"}};
  return properties;
}

TEST(SetProperty, NewKeysAppendInOrderOnAnEmptyRecord) {
  ServerProperties properties;
  set_property(properties, "server-port", "25566");
  set_property(properties, "motd", "hi");
  set_property(properties, "pvp", "false");
  EXPECT_EQ(render(properties), (std::vector<std::string>{"server-port=25566", "motd=hi", "pvp=false"}));
  EXPECT_EQ(properties.values.size(), 3u);
  EXPECT_EQ(properties.values.at("motd"), "hi");
}

TEST(SetProperty, ExistingKeyChangesInPlaceAndOnlyTheFirstOccurrence) {
  auto properties = read_file_shape();
  set_property(properties, "server-port", "30000");
  set_property(properties, "motd", "new");
  EXPECT_EQ(render(properties), (std::vector<std::string>{"#Minecraft server properties", "#", "motd=new",
                                                          "pvp=true", "server-port=30000", "motd=second"}));
  EXPECT_EQ(properties.values.at("motd"), "new");
  EXPECT_EQ(properties.values.at("server-port"), "30000");
}

TEST(SetProperty, KeysMatchByExactBytesOnly) {
  struct Case {
    std::string key;
    std::string appended_line;
  };
  // Letter case, a leading space and a comment's own text each make a new key
  // at the very end, behind every other line.
  for (const auto& c : {Case{"MOTD", "MOTD=x"}, Case{" motd", " motd=x"},
                        Case{"Minecraft server properties", "Minecraft server properties=x"}}) {
    auto properties = read_file_shape();
    const auto before = render(properties);
    set_property(properties, c.key, "x");
    auto expected = before;
    expected.push_back(c.appended_line);
    EXPECT_EQ(render(properties), expected) << c.key;
    EXPECT_EQ(properties.values.at(c.key), "x");
    EXPECT_EQ(properties.values.at("motd"), "second");
  }
}

TEST(SetProperty, SettingTwiceKeepsOneEntryWithTheLastValue) {
  ServerProperties properties;
  set_property(properties, "difficulty", "easy");
  set_property(properties, "difficulty", "hard");
  EXPECT_EQ(render(properties), (std::vector<std::string>{"difficulty=hard"}));
  EXPECT_EQ(properties.values.at("difficulty"), "hard");
}

TEST(EulaStatus, DefaultIsNotThereNotAcceptedWithThePageAddress) {
  const auto status = default_eula_status();
  EXPECT_FALSE(status.exists);
  EXPECT_FALSE(status.accepted);
  EXPECT_EQ(status.url, kEulaUrl);
  EXPECT_EQ(base::codec::to_json(status),
            R"({"exists":false,"accepted":false,"url":"https://aka.ms/MinecraftEULA"})");
}

}  // namespace
}  // namespace corvane::instances
