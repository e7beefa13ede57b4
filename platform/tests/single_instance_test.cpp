// SPDX-License-Identifier: MIT
// The running copy takes a later start's arguments over its socket.
#include "corvane/platform/single_instance.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "corvane/testing/files.hpp"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

TEST(SingleInstance, LaterStartsHandTheirArgumentsOver) {
  const corvane::testing::TempDir dir;
  const fs::path socket = dir / "corvane.sock";
  std::promise<std::pair<std::vector<std::string>, std::string>> received;
  auto first =
      InstanceClaim::claim(socket, {"corvane"}, "/", [&](std::vector<std::string> args, std::string cwd) {
        received.set_value({std::move(args), std::move(cwd)});
        return std::string("http://127.0.0.1:1/?token=t");
      });
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(first->listener);

  auto second = InstanceClaim::claim(socket, {"corvane", "pack.mrpack"}, "/work",
                                     [](auto, auto) { return std::string(); });
  ASSERT_TRUE(second) << second.error();
  EXPECT_FALSE(second->listener);
  // The running copy tells the later start where it serves the page.
  EXPECT_EQ(second->reply, "http://127.0.0.1:1/?token=t");
  auto [args, cwd] = received.get_future().get();
  EXPECT_EQ(args, (std::vector<std::string>{"corvane", "pack.mrpack"}));
  EXPECT_EQ(cwd, "/work");

  // A socket left behind by a copy that ended is taken over.
  first->listener->stop();
  { std::ofstream(socket) << ""; }
  auto third = InstanceClaim::claim(socket, {"corvane"}, "/", [](auto, auto) { return std::string(); });
  ASSERT_TRUE(third) << third.error();
  EXPECT_TRUE(third->listener);
  third->listener->stop();
}

}  // namespace
}  // namespace corvane::platform
