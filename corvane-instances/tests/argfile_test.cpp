// SPDX-License-Identifier: MIT
#include "corvane/instances/argfile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <mutex>

#include "launch_test_support.hpp"

namespace corvane::instances {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

TEST(LaunchArgfile, EstimateThreshold) {
  platform::ProcessSpec spec;
  spec.program = "java";                  // 4 + 8
  spec.args = {std::string(27985, 'a')};  // + 27985 + 3 = 28000
  EXPECT_EQ(estimate_command_line_length(spec), kSafeCommandLineLimit);
  spec.args[0] += "ж";  // one character, two bytes
  EXPECT_EQ(estimate_command_line_length(spec), kSafeCommandLineLimit + 1);
}

TEST(LaunchArgfile, QuotesLikeJavasReader) {
  EXPECT_EQ(launch_argfile_text({"-cp", "C:\\My Games\\a.jar", "say \"hi\"", "C:\\plain", ""}),
            "-cp\n\"C:\\\\My Games\\\\a.jar\"\n\"say \\\"hi\\\"\"\nC:\\plain\n\n");
}

TEST(LaunchArgfile, StaleNames) {
  for (std::string_view name : {"launch_args.txt", "launch_args-123.txt", "launch_argsX.txt"}) {
    EXPECT_TRUE(is_stale_argfile_name(name)) << name;
  }
  for (std::string_view name : {"launch_args-1.log", "my_launch_args.txt", "launch_args"}) {
    EXPECT_FALSE(is_stale_argfile_name(name)) << name;
  }
  TempDir dir;
  testing::write_file(dir / "launch_args-1.txt", "x");
  testing::write_file(dir / "options.txt", "x");
  remove_stale_argfiles(dir.path());
  EXPECT_FALSE(fs::exists(dir / "launch_args-1.txt"));
  EXPECT_TRUE(fs::exists(dir / "options.txt"));
}

TEST(LaunchArgfile, PrivateFileReplacesArgumentsAndGoesWhenNotStarted) {
  TempDir dir;
  platform::ProcessSpec spec;
  spec.program = "/usr/bin/java";
  spec.args = {"-Xmx1G", "--accessToken", "secret token"};
  spec.env = {{"MESA_VK_DEVICE_SELECT", "pci:0"}};
  fs::path path;
  {
    auto file = LaunchArgfile::write(spec, dir.path());
    ASSERT_TRUE(file) << file.error().display();
    path = file->path();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(testing::read_file(path), "-Xmx1G\n--accessToken\n\"secret token\"\n");
    EXPECT_EQ(spec.args, std::vector<std::string>{"@" + path.string()});
    EXPECT_EQ(spec.env.at("MESA_VK_DEVICE_SELECT"), "pci:0");
    EXPECT_EQ(spec.working_dir, dir.path());
  }  // dropped without a start: removed
  EXPECT_FALSE(fs::exists(path));
}

TEST(LaunchArgfile, RemovedOnceTheProgramHasReadIt) {
  TempDir dir;
  platform::ProcessSpec spec;
  spec.program = "/bin/cat";
  spec.args = {"a b"};
  auto file = LaunchArgfile::write(spec, dir.path());
  ASSERT_TRUE(file);
  const auto path = file->path();
  // cat reads the file the way Java reads its "@" file; the file goes after that read,
  // long before the (deliberately huge) limit.
  platform::ProcessSpec reader;
  reader.program = "/bin/cat";
  reader.args = {path.string()};
  reader.stdout_mode = platform::Stdio::Pipe;
  auto child = platform::Child::spawn(reader);
  ASSERT_TRUE(child);
  file->release(true, std::chrono::hours(1));
  auto out = child->wait_with_output(std::nullopt);
  ASSERT_TRUE(out && out->status);
  EXPECT_EQ(out->stdout_bytes, "\"a b\"\n");
  // Wait for the removal by watching the folder, not by timing.
  for (int i = 0; i < 2000 && fs::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace corvane::instances
