// SPDX-License-Identifier: MIT
// Events of commands reach the page's event stream once the set-up has
// connected the application's events to the bridge.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "corvane/base/cancellation_registry.hpp"
#include "corvane/download/events.hpp"
#include "corvane/instances/events.hpp"
#include "dispatch/dispatch.hpp"
#include "handle/events.hpp"
#include "instances_wiring.hpp"
#include "program_bridge.hpp"
#include "startup/setup.hpp"

namespace corvane::app {
namespace {

class BridgeApp final : public AppHandle {
 public:
  explicit BridgeApp(platform::shell::Bridge& bridge) : bridge_(bridge) {}
  std::expected<void, std::string> emit(std::string_view event, std::string payload_json) override {
    bridge_.emit(event, std::move(payload_json));
    return {};
  }
  platform::shell::MainWindow* main_window() override { return nullptr; }
  void exit(int) override {}

 private:
  platform::shell::Bridge& bridge_;
};

class BridgeEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = testing::start_program_bridge();
    ASSERT_TRUE(started) << started.error();
    bridge_ = std::move(*started);
    app_ = std::make_unique<BridgeApp>(*bridge_);
    connect_app_events(app_.get());
    testing::connected_child_map();
    reader_ = std::thread([this] {
      httplib::Client cli("127.0.0.1", bridge_->port());
      cli.Get("/events", {{"Authorization", "Bearer " + bridge_->token()}},
              [this](const char* data, size_t n) {
                std::lock_guard lock(mutex_);
                stream_.append(data, n);
                changed_.notify_all();
                return true;
              });
    });
    ASSERT_TRUE(wait_for(": connected\n\n"));
  }
  void TearDown() override {
    set_app_event_emitter({});
    bridge_->stop();
    reader_.join();
  }

  // The bound only keeps a broken test from hanging the suite.
  bool wait_for(std::string_view text) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return stream_.find(text) != std::string::npos; });
  }
  std::string stream() {
    std::lock_guard lock(mutex_);
    return stream_;
  }

  std::pair<int, std::string> call(std::string_view name, std::string body) const {
    httplib::Client cli("127.0.0.1", bridge_->port());
    auto res = cli.Post(fmt::format("/ipc/{}", name), {{"Authorization", "Bearer " + bridge_->token()}}, body,
                        "application/json");
    if (!res) return {0, ""};
    return {res->status, res->body};
  }

  std::unique_ptr<platform::shell::Bridge> bridge_;
  std::unique_ptr<BridgeApp> app_;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string stream_;
};

TEST_F(BridgeEvents, CancelledOperationIsAnnouncedOnTheStreamOnce) {
  auto token = base::register_cancellation_token("instance-repair-wire");
  const std::string announced =
      "event: operation-cancelled\ndata: {\"id\":\"instance-repair-wire\",\"status\":\"cancelled\"}\n\n";

  EXPECT_EQ(call("cancel_operation", R"({"operationId": "instance-repair-wire"})"),
            std::make_pair(200, std::string("true")));
  ASSERT_TRUE(wait_for(announced));
  EXPECT_TRUE(token.is_cancelled());

  // Gone from the registry: a second cancel and an unknown id find nothing.
  EXPECT_EQ(call("cancel_operation", R"({"operationId": "instance-repair-wire"})").second, "false");
  EXPECT_EQ(call("cancel_operation", R"({"operationId": "never-registered"})").second, "false");
  EXPECT_EQ(call("cancel_operation", R"({"operationId": 7})").first, 400);

  // An event sent after the calls arrives behind whatever they announced.
  emit_app_event("instance-status-changed", {{"id", "wire"}, {"status", "stopped"}});
  ASSERT_TRUE(wait_for("event: instance-status-changed\n"));
  const std::string seen = stream();
  EXPECT_EQ(seen.find(announced), seen.rfind(announced));
  EXPECT_EQ(seen.find("never-registered"), std::string::npos);
}

// Payloads reach the page as their records are written: fields in declaration order.
TEST_F(BridgeEvents, LibraryEventsReachTheStreamAsTheirRecordsAreWritten) {
  instances::emit_install_progress(*app_event_sink(), "wire", "java", "Загрузка Java + Minecraft...");
  EXPECT_TRUE(
      wait_for("event: instance-install-progress\ndata: {\"id\":\"wire\",\"message\":\"Загрузка "
               "Java + Minecraft...\",\"step\":\"java\"}\n\n"));
  download::DownloadProgress progress;
  progress.id = "d1";
  progress.name = "client.jar";
  progress.downloaded = 50;
  progress.total = 200;
  progress.percentage = download::progress_percentage(50, 200);
  progress.status = download::DownloadStatus::Downloading;
  progress.instance_id = "wire";
  download::progress_events(app_event_sink())->report(progress);
  EXPECT_TRUE(
      wait_for("event: download-progress\ndata: {\"id\":\"d1\",\"name\":\"client.jar\",\"downloaded\":50,"
               "\"total\":200,\"speed\":0,\"percentage\":25,\"status\":\"downloading\",\"operation_id\":null,"
               "\"instance_id\":\"wire\",\"cancellable\":false}\n\n"))
      << stream();
}

}  // namespace
}  // namespace corvane::app
