// SPDX-License-Identifier: MIT
#include "corvane/instances/status.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "instances_fixture.hpp"

namespace corvane::instances {
namespace {

using testing::conn;

// The columns a status change may touch, as text ("NULL" for none).
std::vector<std::string> columns(const std::string& id) {
  std::vector<std::string> out;
  for (std::string_view column :
       {"status", "pid", "installation_step", "installation_error", "last_played", "updated_at"}) {
    // Column names are this test's own constants.
    auto value = conn()->query_value<std::string>(
        fmt::format("SELECT COALESCE(CAST({} AS TEXT), 'NULL') FROM instances WHERE id = ?1", column), id);
    out.push_back(value && *value ? **value : "?");
  }
  return out;
}

TEST(InstanceStatus, WritesTheStatusWithWhatChangesAlongAndLeavesTheRest) {
  testing::reset_instances();
  struct Case {
    std::string name;
    StatusChange change;
    bool changed;
    std::vector<std::string> after;  // status, pid, step, error, last played, updated at
  };
  const std::vector<Case> cases{
      {"status alone", {.status = "stopping"}, true, {"stopping", "7", "java", "old", "NULL", "T"}},
      {"pid cleared",
       {.status = "stopped", .pid = cleared<std::uint32_t>()},
       true,
       {"stopped", "NULL", "java", "old", "NULL", "T"}},
      {"launch",
       {.status = "running",
        .pid = set_to<std::uint32_t>(42),
        .installation_step = cleared<std::string>(),
        .installation_error = cleared<std::string>(),
        .played = true},
       true,
       {"running", "42", "NULL", "NULL", "T", "T"}},
      {"failure",
       {.status = "error",
        .installation_step = set_to<std::string>("repair"),
        .installation_error = set_to<std::string>("boom")},
       true,
       {"error", "7", "repair", "boom", "NULL", "T"}},
      {"allowed from",
       {.status = "crashed", .only_from = {"stopped", "running"}},
       true,
       {"crashed", "7", "java", "old", "NULL", "T"}},
      {"refused from",
       {.status = "crashed", .only_from = {"restarting", "stopping"}},
       false,
       {"running", "7", "java", "old", "NULL", "u"}},
  };
  for (const auto& c : cases) {
    testing::reset_instances();
    testing::insert_row(
        "i", "/x/i", "client",
        "status = 'running', pid = 7, installation_step = 'java', installation_error = 'old'");
    StatusChange change = c.change;
    change.at = "T";
    auto written = change_instance_status(*conn(), "i", change);
    ASSERT_TRUE(written) << c.name << ": " << written.error().display();
    EXPECT_EQ(*written, c.changed) << c.name;
    EXPECT_EQ(columns("i"), c.after) << c.name;
  }
  auto missing = change_instance_status(*conn(), "nope", {.status = "stopped"});
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
}

TEST(InstanceStatus, StampsTheCurrentTimeWhenNoneIsGiven) {
  testing::reset_instances();
  testing::insert_row("i", "/x/i");
  change_instance_status_quietly("i", {.status = "installing"});
  const auto after = columns("i");
  EXPECT_EQ(after[0], "installing");
  EXPECT_NE(after[5], "u");
  EXPECT_TRUE(after[5].starts_with("20")) << after[5];
}

}  // namespace
}  // namespace corvane::instances
