// SPDX-License-Identifier: MIT
// The file and opener services reach only what their scopes admit.
#include "corvane/platform/shell/services.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace corvane::platform::shell {
namespace {

namespace fs = std::filesystem;

class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("corvane-services-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "app" / "webview");
    fs::create_directories(root_ / "home");
    std::ofstream(root_ / "home" / "picked.txt") << "picked";
    std::ofstream(root_ / "home" / "other.txt") << "other";
    fs::create_directory_symlink(root_ / "home", root_ / "app" / "escape");
  }
  void TearDown() override { fs::remove_all(root_); }
  Answer call(std::string_view id, nlohmann::json args) {
    return answer_service(host_, id, args).value_or(Answer{false, "none"});
  }
  fs::path root_;
  FileScope scope_{
      {fs::temp_directory_path() / ("corvane-services-" + std::to_string(::getpid())) / "app"},
      {fs::temp_directory_path() / ("corvane-services-" + std::to_string(::getpid())) / "app" / "webview"}};
  ServiceHost host_{nullptr, &scope_, {}, {}, {}};
};

TEST_F(Services, FilesOnlyInTheApplicationFoldersAndPickedFiles) {
  const std::string inside = (root_ / "app" / "notes.txt").string();
  EXPECT_EQ(call("plugin:fs|write_text_file", {{"path", inside}, {"data", "hello"}}).json, "null");
  auto read = call("plugin:fs|read_text_file", {{"path", inside}});
  EXPECT_EQ(read.json, R"("hello")");
  EXPECT_TRUE(call("plugin:fs|mkdir", {{"path", (root_ / "app").string()}}).ok);  // the folder itself
  for (const fs::path& refused : {root_ / "home" / "other.txt", root_ / "app" / "webview" / "cookies",
                                  root_ / "app" / "escape" / "other.txt",
                                  root_ / "app" / ".." / "home" / "other.txt", fs::path("relative.txt")}) {
    auto answer = call("plugin:fs|read_text_file", {{"path", refused.string()}});
    EXPECT_FALSE(answer.ok) << refused;
    EXPECT_EQ(answer.json, nlohmann::json("forbidden path: " + refused.string()).dump()) << refused;
  }
  scope_.allow_file(root_ / "home" / "picked.txt");
  EXPECT_EQ(call("plugin:fs|read_text_file", {{"path", (root_ / "home" / "picked.txt").string()}}).json,
            R"("picked")");
  EXPECT_FALSE(call("plugin:fs|read_text_file", {{"path", (root_ / "home" / "other.txt").string()}}).ok);
}

TEST_F(Services, OpenerTakesOnlyWebMailAndPhoneLinks) {
  std::vector<std::string> opened;
  host_.open_url = [&](std::string_view url) -> std::expected<void, std::string> {
    opened.emplace_back(url);
    return {};
  };
  for (std::string_view ok : {"https://example.org", "mailto:a@b.c", "tel:+100"}) {
    EXPECT_TRUE(call("plugin:opener|open_url", {{"url", ok}}).ok) << ok;
  }
  for (std::string_view bad : {"file:///etc/passwd", "ftp://x", "corvane://join/x"}) {
    EXPECT_EQ(call("plugin:opener|open_url", {{"url", bad}}).json,
              nlohmann::json(std::string("Not allowed to open url ") + std::string(bad)).dump());
  }
  EXPECT_FALSE(call("plugin:opener|open_path", {{"path", "/tmp"}}).ok);
  EXPECT_EQ(opened.size(), 3u);
  EXPECT_EQ(call("plugin:dialog|open", nlohmann::json::object()).json, R"("dialogs need a desktop session")");
}

}  // namespace
}  // namespace corvane::platform::shell
