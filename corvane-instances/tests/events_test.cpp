// SPDX-License-Identifier: MIT
// The events' payload texts are the ones the page has always received: what
// the launcher used to build as JSON objects, keys in ascending order.
#include "corvane/instances/events.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "instances_fixture.hpp"

namespace corvane::instances {
namespace {

using base::events::emit;
using nlohmann::json;
using testing::RecordingEvents;

struct Case {
  std::string name;
  std::function<void(base::events::EventSink&)> send;
  std::string expected;
};

TEST(InstanceEvents, PayloadTextsAreUnchanged) {
  const json problems = json::array({{{"id", "x"}, {"log_line", "a\nb"}, {"severity", "critical"}}});
  const std::string output = "line \"1\"\n\ttab \x01 Привет";
  const std::vector<Case> cases{
      // Written out in full: the texts as they stand in the page's event stream.
      {"instance-status-changed", [](auto& e) { emit_status(e, "c1", "running"); },
       R"({"id":"c1","status":"running"})"},
      {"instance-install-progress",
       [](auto& e) { emit_install_progress(e, "c1", "java", "Загрузка Java + Minecraft..."); },
       R"({"id":"c1","message":"Загрузка Java + Minecraft...","step":"java"})"},
      {"playtime-session",
       [](auto& e) {
         emit<PlaytimeSessionEvent>(e, {"a", "stopped", 7, 30, std::nullopt,
                                        std::optional<std::optional<std::int64_t>>(std::in_place), "ended"});
       },
       R"({"instance_id":"a","outcome":"stopped","session_id":7,"session_secs":30,"total_playtime":null,"type":"ended"})"},
      {"instance-repair-failed",
       [](auto& e) {
         emit<InstanceRepairFailedEvent>(e, {"Восстановление отменено", "r", "error"});
       },
       R"({"error":"Восстановление отменено","id":"r","status":"error"})"},
      // The others against the objects the launcher built for them.
      {"live-crash-event",
       [&](auto& e) {
         emit<LiveCrashEventEvent>(e, {.instance_id = "c1",
                                       .output = output,
                                       .problems = problems,
                                       .timestamp = "2025-03-01T12:00:05Z",
                                       .type = "crash"});
       },
       json{{"type", "crash"},
            {"instance_id", "c1"},
            {"problems", problems},
            {"output", output},
            {"timestamp", "2025-03-01T12:00:05Z"}}
           .dump()},
      {"live-crash-event",
       [&](auto& e) {
         emit<LiveCrashEventEvent>(e, {.instance_id = "c1",
                                       .line_number = 12,
                                       .message = output,
                                       .timestamp = "T",
                                       .type = "warning"});
       },
       json{{"type", "warning"},
            {"instance_id", "c1"},
            {"message", output},
            {"line_number", 12},
            {"timestamp", "T"}}
           .dump()},
      {"live-crash-event",
       [](auto& e) { emit<LiveCrashEventEvent>(e, {.instance_id = "c1", .type = "stopped"}); },
       json{{"type", "stopped"}, {"instance_id", "c1"}}.dump()},
      {"playtime-session",
       [](auto& e) {
         emit<PlaytimeSessionEvent>(
             e, {"a", std::nullopt, 7, std::nullopt, "2025-03-01T12:00:05Z", std::nullopt, "started"});
       },
       json{{"type", "started"},
            {"instance_id", "a"},
            {"session_id", 7},
            {"started_at", "2025-03-01T12:00:05Z"}}
           .dump()},
      {"playtime-session",
       [](auto& e) {
         emit<PlaytimeSessionEvent>(e, {"a", "exited", 7, 0, std::nullopt,
                                        std::optional<std::optional<std::int64_t>>(9000), "ended"});
       },
       json{{"type", "ended"},
            {"instance_id", "a"},
            {"session_id", 7},
            {"outcome", "exited"},
            {"session_secs", 0},
            {"total_playtime", 9000}}
           .dump()},
      {"server-auto-restart",
       [](auto& e) {
         emit<ServerAutoRestartEvent>(e, {5, false, "s"});
       },
       json{{"instance_id", "s"}, {"delay_seconds", 5}, {"gave_up", false}}.dump()},
      {"conversion-progress",
       [](auto& e) {
         emit<ConversionProgressEvent>(e, {std::nullopt, "Preparing conversion...", "preparing"});
       },
       json{{"stage", "preparing"}, {"message", "Preparing conversion..."}}.dump()},
      {"conversion-progress",
       [](auto& e) {
         emit<ConversionProgressEvent>(e, {3, "Conversion complete!", "complete"});
       },
       json{{"stage", "complete"}, {"message", "Conversion complete!"}, {"disabled_mods", 3}}.dump()},
      {"duplication-progress",
       [](auto& e) {
         emit<DuplicationProgressEvent>(e, {"Copying instance files...", "copying"});
       },
       json{{"stage", "copying"}, {"message", "Copying instance files..."}}.dump()},
      {"instance-creating",
       [](auto& e) {
         emit<InstanceCreatingEvent>(e, {"i", "Pack", "creating"});
       },
       json{{"id", "i"}, {"name", "Pack"}, {"status", "creating"}}.dump()},
      {"instance-operation-started",
       [](auto& e) {
         emit<InstanceOperationStartedEvent>(e, {"i", "instance-install-i"});
       },
       json{{"operation_id", "instance-install-i"}, {"instance_id", "i"}}.dump()},
      {"instance-creation-failed",
       [](auto& e) {
         emit<InstanceCreationFailedEvent>(e, {"boom", "i"});
       },
       json{{"id", "i"}, {"error", "boom"}}.dump()},
      {"instance-repair-failed",
       [](auto& e) {
         emit<InstanceRepairFailedEvent>(e, {"boom", "i", std::nullopt});
       },
       json{{"id", "i"}, {"error", "boom"}}.dump()},
      {"instance-install-progress",
       [](auto& e) { install_progress_events(e)->report("f", "Forge: Downloading libraries"); },
       json{{"id", "f"}, {"step", "loader"}, {"message", "Forge: Downloading libraries"}}.dump()},
  };
  for (const auto& c : cases) {
    RecordingEvents events;
    c.send(events);
    const auto sent = events.events();
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0].name, c.name);
    EXPECT_EQ(sent[0].text, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace corvane::instances
