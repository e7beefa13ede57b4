// SPDX-License-Identifier: MIT
// Launch requests: link parsing, invite codes and the queue before and after
// the page collects it.
#include "corvane/updates/launch_request.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/telemetry/state.hpp"
#include "corvane/updates/events.hpp"

namespace corvane::updates {
namespace {

using base::codec::to_json;

// Records what reaches the page.
class PageEvents final : public base::events::EventSink {
 public:
  void send(std::string_view name, std::string payload_json) override {
    events.emplace_back(std::string(name), std::move(payload_json));
  }
  std::vector<std::pair<std::string, std::string>> events;
};

class LaunchRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_launch_requests();
    init(&page);
  }
  void TearDown() override {
    init(nullptr);
    reset_launch_requests();
  }
  PageEvents page;
};

TEST(InviteCodes, NormalisedOrRefused) {
  EXPECT_EQ(normalize_invite_code("corvane-abcd-efgh"), "CORVANE-ABCD-EFGH");
  EXPECT_EQ(normalize_invite_code("CORVANEAB--CDEF-GH"), "CORVANE-ABCD-EFGH");
  for (std::string_view bad : {"CORVANE-ABCD-EFG", "CORVANE-ABCD-EFGHJ", "CORVANE-ABCD-EFG0",
                               "CORVANE-IBCD-EFGH", "RAVEN-ABCD-EFGH", ""}) {
    EXPECT_FALSE(normalize_invite_code(bad)) << bad;
  }
  EXPECT_FALSE(normalize_invite_code(std::string(121, '-') + "CORVANEABCDEFGH"));  // 129 bytes
}

TEST(LaunchRequestParsing, LinksAndArguments) {
  struct Case {
    std::string text;
    std::optional<std::string> json;
  };
  const Case cases[] = {
      {"corvane://join/corvane-abcd-efgh", R"({"kind":"join_server","code":"CORVANE-ABCD-EFGH"})"},
      {"CORVANE://JOIN/CORVANEABCDEFGH", R"({"kind":"join_server","code":"CORVANE-ABCD-EFGH"})"},
      {"corvane://ref/abc-lo9", R"({"kind":"referral","code":"ABC109"})"},
      {"corvane://join/CORVANE-ABCD-EFGH/more", std::nullopt},
      {"corvane://join/nope", std::nullopt},
      {"corvane://import/x.mrpack", std::nullopt},
      {"corvane://elsewhere/x", std::nullopt},
      {"corvane://join/" + std::string(120, 'A'), std::nullopt},
      {"/home/u/Pack.MRPACK", R"({"kind":"open_modpack_file","path":"/home/u/Pack.MRPACK"})"},
      {"pack.crvne", R"({"kind":"open_modpack_file","path":"pack.crvne"})"},
      {"--headless", std::nullopt},
      {"https://example.com/a.zip", std::nullopt},
      {"notes.txt", std::nullopt},
  };
  for (const auto& c : cases) {
    auto request = parse_launch_request(c.text);
    ASSERT_EQ(request.has_value(), c.json.has_value()) << c.text;
    if (request) {
      EXPECT_EQ(to_json(*request), *c.json) << c.text;
    }
  }
  EXPECT_TRUE(is_app_link("Corvane:x"));
  EXPECT_FALSE(is_app_link("corvane"));
  EXPECT_FALSE(is_app_link("corvanex:y"));
}

TEST_F(LaunchRequests, QueueUntilCollectedThenDeliver) {
  handle_launch_request(JoinServer{"CORVANE-ABCD-EFGH"});
  handle_launch_request(JoinServer{"CORVANE-ABCD-EFGH"});  // a repeat
  handle_launch_request(Notification{TargetInstance{"a"}});
  handle_launch_request(Notification{TargetInstance{"b"}});
  handle_launch_request(Notification{TargetWindow{}});
  handle_launch_request(Notification{TargetWindow{}});
  for (int i = 0; i < 20; ++i) handle_launch_request(OpenModpackFile{std::to_string(i) + ".zip"});
  auto taken = take_launch_requests();
  ASSERT_EQ(taken.size(), kMaxPendingRequests);
  EXPECT_EQ(debug_text(taken[0]), R"(JoinServer { code: "CORVANE-ABCD-EFGH" })");
  EXPECT_EQ(debug_text(taken[1]), R"(Notification { target: Instance { instance_id: "a" } })");
  EXPECT_EQ(debug_text(taken[3]), "Notification { target: Window }");
  EXPECT_EQ(debug_text(taken[15]), R"(OpenModpackFile { path: "11.zip" })");
  EXPECT_TRUE(take_launch_requests().empty());
  EXPECT_TRUE(page.events.empty());

  // Collected once: new requests go to the page at once.
  handle_launch_request(Referral{"ABCD"});
  handle_launch_request(Notification{TargetCoopRoom{"s"}});
  EXPECT_EQ(
      page.events,
      (std::vector<std::pair<std::string, std::string>>{
          {"launch-request", R"({"kind":"referral","code":"ABCD"})"},
          {"launch-request", R"({"kind":"notification","target":{"to":"coop_room","session_id":"s"}})"}}));

  // The window went away: requests wait again.
  mark_interface_gone();
  handle_launch_request(Referral{"EFGH"});
  EXPECT_EQ(page.events.size(), 2u);
  EXPECT_EQ(take_launch_requests().size(), 1u);
}

TEST(LaunchRequestAnswer, KindFirstAndTheTargetTaggedByTo) {
  const std::vector<LaunchRequest> taken = {OpenModpackFile{"a \"b\".zip"}, JoinServer{"CORVANE-ABCD-EFGH"},
                                            Notification{TargetWindow{}}, Notification{TargetInstance{"i"}}};
  EXPECT_EQ(
      to_json(taken),
      R"([{"kind":"open_modpack_file","path":"a \"b\".zip"},{"kind":"join_server","code":"CORVANE-ABCD-EFGH"},)"
      R"({"kind":"notification","target":{"to":"window"}},)"
      R"({"kind":"notification","target":{"to":"instance","instance_id":"i"}}])");
}

TEST_F(LaunchRequests, OnlyAReferralHoldsTheFirstReport) {
  telemetry::release_first_report();
  handle_launch_request(JoinServer{"CORVANE-ABCD-EFGH"});
  EXPECT_FALSE(telemetry::first_report_held_until());
  handle_launch_request(Referral{"ABCD"});  // only queued: the page is not there yet
  EXPECT_TRUE(telemetry::first_report_held_until());
  telemetry::release_first_report();
}

TEST(QueueLaunchRequest, KeepsDistinctRequestsUntilThePageIsReady) {
  PendingLaunchRequests queue;
  EXPECT_FALSE(queue_launch_request(queue, JoinServer{"CORVANE-ABCD-EFGH"}));
  EXPECT_FALSE(queue_launch_request(queue, Referral{"CORVANE-ABCD-EFGH"}));  // another kind
  EXPECT_FALSE(queue_launch_request(queue, Notification{TargetInbox{}}));
  EXPECT_FALSE(queue_launch_request(queue, Notification{TargetInbox{}}));  // equal by kind
  EXPECT_FALSE(queue_launch_request(queue, Notification{TargetCoopRoom{"s"}}));
  EXPECT_FALSE(queue_launch_request(queue, Notification{TargetCoopRoom{"t"}}));
  EXPECT_EQ(queue.pending.size(), 5u);
  queue.ready = true;
  EXPECT_TRUE(queue_launch_request(queue, OpenModpackFile{"a.zip"}));
  EXPECT_EQ(queue.pending.size(), 5u);
}

TEST_F(LaunchRequests, WithoutASinkARequestWaitsEvenAfterTheCollection) {
  (void)take_launch_requests();
  init(nullptr);
  handle_launch_request(OpenModpackFile{"a.mrpack"});
  EXPECT_TRUE(page.events.empty());
  auto taken = take_launch_requests();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(std::get<OpenModpackFile>(taken[0]).path, "a.mrpack");
}

}  // namespace
}  // namespace corvane::updates
