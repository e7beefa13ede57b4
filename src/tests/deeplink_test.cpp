// SPDX-License-Identifier: MIT
// Launch requests: link parsing, invite codes and the queue before and after
// the page collects it.
#include <gtest/gtest.h>

#include "lib/launch_request.hpp"

namespace corvane::app {
namespace {

// Records what reaches the page; can be told to fail.
class FakeApp final : public AppHandle {
 public:
  std::expected<void, std::string> emit(std::string_view event, const nlohmann::json& payload) override {
    if (fail) return std::unexpected(std::string("page gone"));
    events.emplace_back(std::string(event), payload);
    return {};
  }
  platform::shell::MainWindow* main_window() override { return nullptr; }
  void exit(int) override {}
  bool fail = false;
  std::vector<std::pair<std::string, nlohmann::json>> events;
};

class LaunchRequests : public ::testing::Test {
 protected:
  void SetUp() override { reset_launch_requests(); }
  void TearDown() override { reset_launch_requests(); }
  FakeApp app;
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
      EXPECT_EQ(to_json(*request).dump(), *c.json) << c.text;
    }
  }
  EXPECT_TRUE(is_app_link("Corvane:x"));
  EXPECT_FALSE(is_app_link("corvane"));
  EXPECT_FALSE(is_app_link("corvanex:y"));
}

TEST_F(LaunchRequests, QueueUntilCollectedThenDeliver) {
  handle_launch_request(&app, JoinServer{"CORVANE-ABCD-EFGH"});
  handle_launch_request(&app, JoinServer{"CORVANE-ABCD-EFGH"});  // a repeat
  handle_launch_request(&app, Notification{TargetInstance{"a"}});
  handle_launch_request(&app, Notification{TargetInstance{"b"}});
  handle_launch_request(&app, Notification{TargetWindow{}});
  handle_launch_request(&app, Notification{TargetWindow{}});
  for (int i = 0; i < 20; ++i) handle_launch_request(&app, OpenModpackFile{std::to_string(i) + ".zip"});
  auto taken = take_launch_requests();
  ASSERT_EQ(taken.size(), kMaxPendingRequests);
  EXPECT_EQ(debug_text(taken[0]), R"(JoinServer { code: "CORVANE-ABCD-EFGH" })");
  EXPECT_EQ(debug_text(taken[1]), R"(Notification { target: Instance { instance_id: "a" } })");
  EXPECT_EQ(debug_text(taken[3]), "Notification { target: Window }");
  EXPECT_EQ(debug_text(taken[15]), R"(OpenModpackFile { path: "11.zip" })");
  EXPECT_TRUE(take_launch_requests().empty());
  EXPECT_TRUE(app.events.empty());

  // Collected once: new requests go to the page at once.
  handle_launch_request(&app, Referral{"ABCD"});
  ASSERT_EQ(app.events.size(), 1u);
  EXPECT_EQ(app.events[0].first, "launch-request");
  EXPECT_EQ(app.events[0].second.dump(), R"({"code":"ABCD","kind":"referral"})");

  // The window went away: requests wait again.
  mark_interface_gone();
  handle_launch_request(&app, Referral{"EFGH"});
  EXPECT_EQ(app.events.size(), 1u);
  EXPECT_EQ(take_launch_requests().size(), 1u);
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

TEST_F(LaunchRequests, AFailedEmitKeepsTheRequestQueued) {
  (void)take_launch_requests();
  app.fail = true;
  handle_launch_request(&app, OpenModpackFile{"a.mrpack"});
  auto taken = take_launch_requests();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(to_json(taken[0])["path"], "a.mrpack");
}

TEST_F(LaunchRequests, SecondStartHandsOverFilesButNotLinks) {
  on_second_instance(&app, {"/usr/bin/corvane", "/tmp/pack.mrpack", "corvane://join/CORVANE-ABCD-EFGH"});
  auto taken = take_launch_requests();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(debug_text(taken[0]), R"(OpenModpackFile { path: "/tmp/pack.mrpack" })");
  // A lone link arrives as a deep link.
  mark_interface_gone();
  on_second_instance(&app, {"/usr/bin/corvane", "corvane://join/CORVANE-ABCD-EFGH"});
  taken = take_launch_requests();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(debug_text(taken[0]), R"(JoinServer { code: "CORVANE-ABCD-EFGH" })");
}

}  // namespace
}  // namespace corvane::app
