// SPDX-License-Identifier: MIT
// The desktop entry that makes the desktop hand "corvane:" links to us.
#include "corvane/platform/shell/link_scheme.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace corvane::platform::shell {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string exec_line(const std::string& entry) {
  const auto start = entry.find("\nExec=");
  if (start == std::string::npos) return {};
  return entry.substr(start + 6, entry.find('\n', start + 1) - start - 6);
}

TEST(LinkScheme, ExecLineQuotesWhatTheEntryFormatReserves) {
  struct Case {
    const char* path;
    const char* exec;
  };
  for (const auto& c : {
           Case{"/opt/corvane/bin/corvane", "/opt/corvane/bin/corvane %u"},
           Case{"/home/a b/corvane", R"("/home/a b/corvane" %u)"},
           Case{"/srv/100%/corvane", "/srv/100%%/corvane %u"},
           Case{"/x/$HOME/c", R"("/x/\\$HOME/c" %u)"},
           Case{"/x/back\\slash", R"("/x/back\\\\slash" %u)"},
           Case{"/x/\"q\"", R"("/x/\\"q\\"" %u)"},
       }) {
    auto text = desktop_entry_text(c.path);
    ASSERT_TRUE(text) << c.path;
    EXPECT_EQ(exec_line(*text), c.exec) << c.path;
    EXPECT_NE(text->find("\nMimeType=x-scheme-handler/corvane;\n"), std::string::npos);
    EXPECT_TRUE(text->starts_with("[Desktop Entry]\nType=Application\nName=Corvane\n"));
  }
  EXPECT_FALSE(desktop_entry_text("/x/line\nbreak"));
}

class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("corvane-scheme-" + std::to_string(::getpid()));
    fs::create_directories(root_);
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      if (const char* old = std::getenv(v)) saved_.emplace_back(v, old);
    }
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    fs::remove_all(root_);
  }
  fs::path root_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(Registration, WritesTheEntryAndNamesItTheDefaultHandler) {
  if (::access("/usr/bin/xdg-mime", X_OK) != 0) GTEST_SKIP() << "xdg-mime is not installed";
  auto entry = register_link_scheme("/opt/corvane/corvane");
  ASSERT_TRUE(entry) << entry.error();
  EXPECT_EQ(*entry, root_ / "data" / "applications" / "ru.velmoradev.corvane.desktop");
  EXPECT_EQ(exec_line(read(*entry)), "/opt/corvane/corvane %u");
  EXPECT_NE(
      read(root_ / "config" / "mimeapps.list").find("x-scheme-handler/corvane=ru.velmoradev.corvane.desktop"),
      std::string::npos);

  // A moved program rewrites its entry.
  ASSERT_TRUE(register_link_scheme("/usr/local/bin/corvane"));
  EXPECT_EQ(exec_line(read(*entry)), "/usr/local/bin/corvane %u");
}

}  // namespace
}  // namespace corvane::platform::shell
