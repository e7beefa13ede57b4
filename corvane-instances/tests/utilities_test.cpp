// SPDX-License-Identifier: MIT
#include "corvane/instances/utilities.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "corvane/instances/store.hpp"
#include "instances_fixture.hpp"

namespace corvane::instances {
namespace {

using namespace testing;

TEST(AdoptionTest, ReleasesDeadAndForeignProcessesAndFailsInterruptedInstalls) {
  reset_instances();
  const pid_t child = ::fork();
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);

  insert_row("foreign", "/x/f", "client", "status = 'running', pid = " + std::to_string(child));
  insert_row("dead", "/x/d", "client", "status = 'stopping', pid = " + std::to_string(gone));
  insert_row("stuck", "/x/s", "client", "status = 'starting'");
  insert_row("nopid", "/x/n", "client", "status = 'running'");
  insert_row("inst", "/x/i", "client", "status = 'installing'");
  insert_row("inst2", "/x/j", "client", "status = 'installing', installation_step = 'loader'");

  EXPECT_TRUE(is_process_alive(static_cast<std::uint32_t>(child)));
  EXPECT_FALSE(is_process_alive(static_cast<std::uint32_t>(gone)));
  EXPECT_FALSE(is_java_process(static_cast<std::uint32_t>(child)));

  auto adopted = adopt_running_sessions();
  ASSERT_TRUE(adopted.has_value()) << adopted.error().display();
  EXPECT_TRUE(adopted->empty());
  EXPECT_EQ(read_instance_by_id("foreign")->status, InstanceStatus::Stopped);
  EXPECT_TRUE(is_process_alive(static_cast<std::uint32_t>(child)));  // the foreign process is left alone
  EXPECT_EQ(read_instance_by_id("dead")->status, InstanceStatus::Stopped);
  EXPECT_EQ(read_instance_by_id("stuck")->status, InstanceStatus::Stopped);
  EXPECT_EQ(read_instance_by_id("nopid")->status, InstanceStatus::Running);
  EXPECT_EQ(read_instance_by_id("inst")->installation_error,
            std::optional<std::string>("Установка была прервана на этапе 'unknown'"));
  EXPECT_EQ(read_instance_by_id("inst2")->status, InstanceStatus::Error);
  EXPECT_EQ(conn()->query_value<std::int64_t>("SELECT COUNT(*) FROM instances WHERE pid IS NOT NULL").value(),
            0);

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace corvane::instances
