// SPDX-License-Identifier: MIT
#include "corvane/platform/open_path.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

// A folder of stand-in desktop programs that is the whole search path while
// the test runs. A program the caller waits for writes its arguments to a log
// file; a detached one reports through a FIFO, which the test reads with a
// generous bound so that a broken program can't hang it.
class FakeDesktop {
 public:
  FakeDesktop() {
    std::string pattern = (fs::temp_directory_path() / "corvane-open-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    fifo_ = dir_ / "said";
    ::mkfifo(fifo_.c_str(), 0600);
    if (const char* path = std::getenv("PATH")) old_path_ = path;
    ::setenv("PATH", dir_.c_str(), 1);
  }
  ~FakeDesktop() {
    if (old_path_) ::setenv("PATH", old_path_->c_str(), 1);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  FakeDesktop(const FakeDesktop&) = delete;
  FakeDesktop& operator=(const FakeDesktop&) = delete;

  // A program that writes "<its name> <its arguments>" and exits with `status`.
  void add(const std::string& name, bool detached, int status = 0) {
    const fs::path program = dir_ / name;
    const fs::path out = detached ? fifo_ : dir_ / "log";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"" << name << " $*\" >> '" << out.string()
                           << "'\nexit " << status << "\n";
    fs::permissions(program, fs::perms::owner_all);
  }

  std::string log() const {
    std::ifstream in(dir_ / "log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string heard() {
    const int fd = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
    std::string out;
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 20000) > 0) {
      char buf[512];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
      if (out.ends_with('\n')) break;
    }
    ::close(fd);
    return out;
  }

  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  fs::path fifo_;
  std::optional<std::string> old_path_;
};

TEST(OpenPath, OpensThroughTheDesktopsDefaultProgram) {
  FakeDesktop desktop;
  desktop.add("xdg-open", true);
  ASSERT_TRUE(open_path(desktop.dir() / "my folder"));
  EXPECT_EQ(desktop.heard(), "xdg-open " + (desktop.dir() / "my folder").string() + "\n");
}

TEST(OpenPath, RevealAsksTheFileManagerServiceForTheItem) {
  FakeDesktop desktop;
  desktop.add("dbus-send", false);
  ASSERT_TRUE(reveal_path("/games/a b,c/options.txt"));
  EXPECT_EQ(desktop.log(),
            "dbus-send --session --print-reply --reply-timeout=3000 --dest=org.freedesktop.FileManager1 "
            "/org/freedesktop/FileManager1 org.freedesktop.FileManager1.ShowItems "
            "array:string:file:///games/a%20b%2Cc/options.txt string:\n");
}

TEST(OpenPath, RevealFallsBackToTheHoldingFolder) {
  for (const bool has_service : {false, true}) {
    FakeDesktop desktop;
    // Without the service program, or with one that reports failure.
    if (has_service) desktop.add("dbus-send", false, 1);
    desktop.add("xdg-open", true);
    ASSERT_TRUE(reveal_path("/games/pack/options.txt"));
    EXPECT_EQ(desktop.heard(), "xdg-open /games/pack\n") << has_service;
    EXPECT_EQ(desktop.log().empty(), !has_service);
  }
}

TEST(OpenPath, AProgramThatCantStartIsAnIoError) {
  FakeDesktop desktop;
  auto started = start_detached({"no-such-program-here"});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().kind, base::ErrorKind::Io);
  EXPECT_EQ(open_path("/tmp").error().kind, base::ErrorKind::Io);
  EXPECT_FALSE(run_and_wait({"no-such-program-here"}).has_value());
}

TEST(OpenPath, RunAndWaitAnswersTheExitStatus) {
  FakeDesktop desktop;
  desktop.add("fails", false, 3);
  auto status = run_and_wait({"fails", "x"});
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 3);
  EXPECT_EQ(desktop.log(), "fails x\n");
}

}  // namespace
}  // namespace corvane::platform
