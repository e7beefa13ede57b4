// SPDX-License-Identifier: MIT
#include "corvane/db/types.hpp"

#include <gtest/gtest.h>

namespace corvane::db {
namespace {

TEST(StoredEnums, ParseIgnoresCaseButNotSpaces) {
  EXPECT_EQ(parse_loader_type("NeoForge"), LoaderType::NeoForge);
  EXPECT_EQ(parse_loader_type("FORGE"), LoaderType::Forge);
  EXPECT_EQ(parse_loader_type("neo-forge"), std::nullopt);
  EXPECT_EQ(parse_loader_type(" forge"), std::nullopt);
  EXPECT_EQ(parse_game_type("HYTALE"), GameType::Hytale);
  EXPECT_EQ(parse_game_type("minecraft "), std::nullopt);
  EXPECT_EQ(parse_mod_source("Modrinth"), ModSourceKind::Modrinth);
  EXPECT_EQ(parse_mod_source("modpac\u212A"), ModSourceKind::Modpack);  // KELVIN SIGN lower-cases to k
  EXPECT_EQ(parse_instance_status("Running"), InstanceStatus::Running);
  EXPECT_EQ(parse_instance_status("restarting"), InstanceStatus::Error);
  EXPECT_EQ(parse_instance_status(""), InstanceStatus::Error);
  for (auto s : {InstanceStatus::Stopped, InstanceStatus::Starting, InstanceStatus::Running,
                 InstanceStatus::Stopping, InstanceStatus::Installing, InstanceStatus::Error}) {
    EXPECT_EQ(parse_instance_status(to_string(s)), s);
  }
  EXPECT_EQ(to_string(ModSourceKind::CurseForge), "curseforge");
  EXPECT_EQ(to_string(LoaderType::NeoForge), "neoforge");
}

TEST(StoredEnums, ModSourceColumnMustMatchExactly) {
  auto conn = Connection::open(":memory:", 0x8046);
  ASSERT_TRUE(conn.has_value());
  struct Case {
    const char* value_sql;
    std::optional<ModSourceKind> parsed;
    const char* error;
  };
  const Case cases[] = {
      {"'curseforge'", ModSourceKind::CurseForge, ""},
      {"'Modrinth'", std::nullopt, "Unknown ModSource: Modrinth"},
      {"42", std::nullopt, "Invalid column type Integer at index: 0, name: source"},
      {"CAST(x'ff' AS TEXT)", std::nullopt, "Invalid UTF-8 text at index: 0, name: source"},
  };
  for (const auto& c : cases) {
    auto got = conn->query_optional(std::string("SELECT ") + c.value_sql + " AS source",
                                    [](const Row& row) { return read_mod_source(row, 0); });
    if (c.parsed) {
      ASSERT_TRUE(got.has_value()) << c.value_sql;
      EXPECT_EQ(**got, *c.parsed);
    } else {
      ASSERT_FALSE(got.has_value()) << c.value_sql;
      EXPECT_EQ(got.error().code(), "DATABASE_ERROR");
      EXPECT_EQ(got.error().text, c.error);
    }
  }
}

TEST(BusyGuards, RefuseByStatus) {
  struct Case {
    InstanceStatus status;
    const char* not_running;  // empty: passes
    const char* not_busy;
  };
  const char* stop = "Остановите экземпляр перед копированием";
  const char* wait = "Дождитесь окончания текущей установки";
  const Case cases[] = {
      {InstanceStatus::Stopped, "", ""},      {InstanceStatus::Starting, stop, stop},
      {InstanceStatus::Running, stop, stop},  {InstanceStatus::Stopping, stop, stop},
      {InstanceStatus::Installing, "", wait}, {InstanceStatus::Error, "", ""},
  };
  for (const auto& c : cases) {
    for (auto [result, expected] : {std::pair{ensure_not_running(c.status, "копированием"), c.not_running},
                                    std::pair{ensure_not_busy(c.status, "копированием"), c.not_busy}}) {
      if (*expected == '\0') {
        EXPECT_TRUE(result.has_value()) << to_string(c.status);
      } else {
        ASSERT_FALSE(result.has_value()) << to_string(c.status);
        EXPECT_EQ(result.error().code(), "INVALID_CONFIG");
        EXPECT_EQ(result.error().text, expected);
      }
    }
  }
}

}  // namespace
}  // namespace corvane::db
