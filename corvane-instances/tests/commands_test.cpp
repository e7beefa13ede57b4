// SPDX-License-Identifier: MIT
// The command bodies on the roles and child registry handed over by `init`:
// repair and deletion consult the registry the launch fills.
#include "corvane/instances/commands.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "corvane/base/cancellation_registry.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/instances/store.hpp"
#include "corvane/platform/process.hpp"
#include "instances_fixture.hpp"

namespace corvane::instances {
namespace {

namespace fs = std::filesystem;
using testing::RecordingConsole;
using testing::RecordingEvents;

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::reset_instances();
    Roles roles;
    roles.events = events_;
    roles.console = console_;
    roles.pool = &base::rt::workers();
    init(std::move(roles), children_);
  }

  std::shared_ptr<RecordingEvents> events_ = std::make_shared<RecordingEvents>();
  std::shared_ptr<RecordingConsole> console_ = std::make_shared<RecordingConsole>();
  // The library keeps the registry after the test, as the program's lives on.
  static inline ChildRegistry children_;
};

TEST_F(CommandsTest, RepairRefusesAnInstanceWithARegisteredProcess) {
  testing::insert_row("live", (base::instances_dir() / "live").string());
  children_.insert("live", {nullptr, ::getpid(), 1, false});
  const auto refused = commands::repair_instance("live");
  children_.take("live");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), "INVALID_CONFIG");
  EXPECT_EQ(refused.error().text, "Cannot repair running instance. Please stop it first.");
  EXPECT_EQ(read_instance_by_id("live")->status, InstanceStatus::Stopped);
  EXPECT_TRUE(events_->events().empty());
}

TEST_F(CommandsTest, DeleteEndsTheRegisteredProcessAndCancelsOperations) {
  testing::insert_row("doomed", (base::instances_dir() / "doomed").string());
  fs::create_directories(base::instances_dir() / "doomed" / "saves");
  auto install = base::register_cancellation_token("instance-install-doomed");
  auto spawned = platform::Child::spawn(platform::shell_command("exec sleep 300"));
  ASSERT_TRUE(spawned.has_value());
  auto child = std::make_shared<platform::Child>(std::move(*spawned));
  const pid_t pid = child->id();
  children_.insert("doomed", {child, pid, 1, false});

  const auto deleted = commands::delete_instance("doomed");
  EXPECT_TRUE(deleted) << deleted.error().display();
  EXPECT_FALSE(children_.contains("doomed"));
  // Ended and already waited for by the deletion.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_TRUE(install.is_cancelled());
  EXPECT_FALSE(fs::exists(base::instances_dir() / "doomed"));
  EXPECT_FALSE(read_instance_by_id("doomed"));
  EXPECT_EQ(console_->unregistered(), std::vector<std::string>{"doomed"});
}

TEST_F(CommandsTest, CancellingAnOperationAnnouncesItOnce) {
  auto token = base::register_cancellation_token("instance-repair-op");
  EXPECT_TRUE(commands::cancel_operation("instance-repair-op"));
  EXPECT_TRUE(token.is_cancelled());
  EXPECT_FALSE(commands::cancel_operation("instance-repair-op"));
  const auto sent = events_->events();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "operation-cancelled");
  EXPECT_EQ(sent[0].text, R"({"id":"instance-repair-op","status":"cancelled"})");
}

}  // namespace
}  // namespace corvane::instances
