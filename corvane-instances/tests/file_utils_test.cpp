// SPDX-License-Identifier: MIT
#include "corvane/instances/file_utils.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "corvane/base/paths.hpp"
#include "corvane/instances/open_folder.hpp"
#include "instances_fixture.hpp"

namespace corvane::instances {
namespace {

namespace fs = std::filesystem;
using testing::outside_dir;
using testing::write_file;

// What the desktop was asked to do, and what it answers.
struct FakeDesktop {
  std::vector<std::string> opened;
  std::vector<std::string> revealed;
  std::vector<std::vector<std::string>> started;
  std::optional<std::string> refusal;
  std::optional<std::string> vscode = "code";
  int lookups = 0;

  Opener opener() {
    auto answer = [this](std::vector<std::string>& log) {
      return [this, &log](const std::string& path) -> std::expected<void, std::string> {
        log.push_back(path);
        if (refusal) return std::unexpected(*refusal);
        return {};
      };
    };
    return {answer(opened), answer(revealed)};
  }
  VsCodeFinder finder() {
    return [this] {
      ++lookups;
      return vscode;
    };
  }
  ProgramStarter starter() {
    return [this](const std::vector<std::string>& argv) -> base::Status {
      started.push_back(argv);
      return {};
    };
  }
};

// An instance "abc" whose folder sits beside a neighbour "abcd" and an
// outside folder, all inside the test's own temporary folder.
class InstanceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::reset_instances();
    root_ = outside_dir() / "files";
    fs::remove_all(root_);
    dir_ = root_ / "abc";
    testing::insert_row("abc", dir_.string());
    write_file(dir_ / "options.txt", "fov:90");
    write_file(dir_ / "config/mod.toml", "x");
    write_file(dir_ / "backup..old/keep.txt", "x");
    write_file(root_ / "abcd/secret.txt", "neighbour");
    write_file(root_ / "outside/secret.txt", "outside");
    fs::create_directory_symlink(root_ / "outside", dir_ / "link-out");
    fs::create_directory_symlink(dir_ / "config", dir_ / "link-in");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path canonical(const fs::path& p) { return fs::canonical(p); }

  fs::path root_;
  fs::path dir_;
  FakeDesktop desktop_;
};

struct Refusal {
  base::ErrorKind kind;
  std::string text;
};

template <class T>
void expect_refusal(const base::Result<T>& result, const Refusal& want, const std::string& label) {
  ASSERT_FALSE(result.has_value()) << label;
  EXPECT_EQ(result.error().kind, want.kind) << label;
  if (!want.text.empty()) {
    EXPECT_EQ(result.error().text, want.text) << label;
  }
}

TEST_F(InstanceFiles, FileResolutionKeepsEveryPathInsideTheInstanceFolder) {
  struct Case {
    std::string relative;
    std::optional<fs::path> resolved;
    Refusal refusal;
  };
  const auto outside = [](std::string text) {
    return Refusal{base::ErrorKind::InvalidConfig, std::move(text)};
  };
  const std::vector<Case> cases = {
      {"", dir_, {}},
      {"options.txt", dir_ / "options.txt", {}},
      {"./config/mod.toml", dir_ / "config/mod.toml", {}},
      {"link-in/mod.toml", dir_ / "config/mod.toml", {}},
      {"config/../options.txt", {}, outside("Invalid file path: path traversal detected")},
      {"backup..old/keep.txt", {}, outside("Invalid file path: path traversal detected")},
      {"..hidden", {}, outside("Invalid file path: path traversal detected")},
      {"link-out/secret.txt", {}, outside("Path is outside instance directory")},
      {(root_ / "abcd/secret.txt").string(), {}, outside("Path is outside instance directory")},
      {(root_ / "outside/none.txt").string(),
       {},
       {base::ErrorKind::NotFound, "File not found: " + (root_ / "outside/none.txt").string()}},
      {"missing.txt", {}, {base::ErrorKind::NotFound, "File not found: " + (dir_ / "missing.txt").string()}},
  };
  for (const auto& c : cases) {
    auto resolved = resolve_instance_file("abc", c.relative);
    if (c.resolved) {
      ASSERT_TRUE(resolved.has_value()) << c.relative << ": " << resolved.error().display();
      EXPECT_EQ(*resolved, canonical(*c.resolved)) << c.relative;
    } else {
      ASSERT_FALSE(resolved.has_value()) << c.relative;
      EXPECT_EQ(resolved.error().kind, c.refusal.kind) << c.relative;
      EXPECT_EQ(resolved.error().text, c.refusal.text) << c.relative;
    }
  }
}

TEST_F(InstanceFiles, FolderResolutionChecksComponentsNotDots) {
  struct Case {
    std::optional<std::string> subfolder;
    std::optional<fs::path> resolved;
    Refusal refusal;
  };
  const Refusal traversal{base::ErrorKind::InvalidConfig, "Invalid subfolder path: path traversal detected"};
  const std::vector<Case> cases = {
      {std::nullopt, dir_, {}},
      {"", dir_, {}},
      {".", dir_, {}},
      {"config/./", dir_ / "config", {}},
      {"backup..old", dir_ / "backup..old", {}},
      {"options.txt", dir_ / "options.txt", {}},
      {"link-in", dir_ / "config", {}},
      {"config/../config", {}, traversal},
      {"/etc", {}, traversal},
      {"C:\\Users", {}, traversal},
      {"link-out", {}, {base::ErrorKind::InvalidConfig, "Path is outside instance directory"}},
      {"saves", {}, {base::ErrorKind::NotFound, "Folder not found: " + (dir_ / "saves").string()}},
  };
  for (const auto& c : cases) {
    const std::string label = c.subfolder.value_or("<none>");
    auto resolved = resolve_instance_folder("abc", c.subfolder);
    if (c.resolved) {
      ASSERT_TRUE(resolved.has_value()) << label << ": " << resolved.error().display();
      EXPECT_EQ(*resolved, canonical(*c.resolved)) << label;
    } else {
      ASSERT_FALSE(resolved.has_value()) << label;
      EXPECT_EQ(resolved.error().kind, c.refusal.kind) << label;
      EXPECT_EQ(resolved.error().text, c.refusal.text) << label;
    }
  }
  // A missing folder is reported, never made.
  EXPECT_FALSE(fs::exists(dir_ / "saves"));
}

TEST_F(InstanceFiles, OpenerReceivesTheResolvedPlaceAndItsRefusalIsAnApiError) {
  ASSERT_TRUE(open_instance_folder("abc", "link-in", desktop_.opener()));
  ASSERT_TRUE(open_file_in_editor("abc", "link-in/mod.toml", desktop_.opener()));
  ASSERT_TRUE(reveal_instance_file("abc", "options.txt", desktop_.opener()));
  EXPECT_EQ(desktop_.opened, (std::vector<std::string>{canonical(dir_ / "config").string(),
                                                       canonical(dir_ / "config/mod.toml").string()}));
  EXPECT_EQ(desktop_.revealed, std::vector<std::string>{canonical(dir_ / "options.txt").string()});

  desktop_.refusal = "no file manager";
  const Refusal api{base::ErrorKind::ApiError, "no file manager"};
  expect_refusal(open_instance_folder("abc", std::nullopt, desktop_.opener()), api, "open folder");
  expect_refusal(open_file_in_editor("abc", "options.txt", desktop_.opener()), api, "open file");
  expect_refusal(reveal_instance_file("abc", "options.txt", desktop_.opener()), api, "reveal");
}

TEST_F(InstanceFiles, VsCodeStartsWithTheFolderOrTheCanonicalFile) {
  ASSERT_TRUE(open_folder_in_vscode("abc", desktop_.finder(), desktop_.starter()));
  ASSERT_TRUE(open_file_in_vscode("abc", "link-in/mod.toml", desktop_.finder(), desktop_.starter()));
  EXPECT_EQ(desktop_.started,
            (std::vector<std::vector<std::string>>{{"code", dir_.string()},
                                                   {"code", canonical(dir_ / "config/mod.toml").string()}}));

  desktop_.vscode.reset();
  const Refusal no_code{base::ErrorKind::NotFound, "VS Code not found. Please install VS Code."};
  expect_refusal(open_folder_in_vscode("abc", desktop_.finder(), desktop_.starter()), no_code, "folder");
  // Path checks come first: a bad path reports itself even without VS Code.
  expect_refusal(open_file_in_vscode("abc", "missing.txt", desktop_.finder(), desktop_.starter()),
                 {base::ErrorKind::NotFound, "File not found: " + (dir_ / "missing.txt").string()}, "file");

  const int lookups = desktop_.lookups;
  fs::remove_all(dir_);
  expect_refusal(open_folder_in_vscode("abc", desktop_.finder(), desktop_.starter()),
                 {base::ErrorKind::NotFound, "Instance folder not found: " + dir_.string()},
                 "missing folder");
  EXPECT_EQ(desktop_.lookups, lookups);
  EXPECT_EQ(desktop_.started.size(), 2u);
}

void touch(const fs::path& path, std::chrono::system_clock::time_point when) {
  write_file(path, "image");
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  const auto sec = ns >= 0 ? ns / 1'000'000'000 : -((-ns + 999'999'999) / 1'000'000'000);
  const struct timespec times[2] = {{sec, ns - sec * 1'000'000'000}, {sec, ns - sec * 1'000'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(InstanceFiles, ScreenshotsListOnlyPicturesNewestFirst) {
  auto list = list_instance_screenshots("abc");
  ASSERT_TRUE(list.has_value()) << list.error().display();
  EXPECT_TRUE(list->empty());

  using namespace std::chrono;
  const fs::path shots = dir_ / "screenshots";
  const auto base_time = sys_days{2024y / 5 / 1} + 12h;
  touch(shots / "a.PNG", base_time + 1500ms);
  touch(shots / "b.Jpeg", base_time + 2s);
  touch(shots / "old.webp", sys_days{1960y / 1 / 1});
  touch(shots / "c.gif", base_time + 9s);
  touch(shots / "noext", base_time + 9s);
  touch(shots / ".png", base_time + 9s);
  fs::create_directories(shots / "d.png");
  fs::create_symlink(shots / "a.PNG", shots / "e.png");

  list = list_instance_screenshots("abc");
  ASSERT_TRUE(list.has_value()) << list.error().display();
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].file_name, "b.Jpeg");
  EXPECT_EQ((*list)[0].path, (shots / "b.Jpeg").string());
  EXPECT_EQ((*list)[0].size, 5u);
  EXPECT_EQ((*list)[0].modified, duration_cast<milliseconds>((base_time + 2s).time_since_epoch()).count());
  EXPECT_EQ((*list)[1].file_name, "a.PNG");
  EXPECT_EQ((*list)[1].modified,
            duration_cast<milliseconds>((base_time + 1500ms).time_since_epoch()).count());
  EXPECT_EQ((*list)[2].file_name, "old.webp");
  EXPECT_EQ((*list)[2].modified, 0u);
  EXPECT_EQ(
      base::codec::to_json((*list)[2]),
      R"({"fileName":"old.webp","path":")" + (shots / "old.webp").string() + R"(","size":5,"modified":0})");
}

TEST_F(InstanceFiles, ScreenshotDeletionTakesOnlyABareNameOfAnExistingFile) {
  const fs::path shots = dir_ / "screenshots";
  write_file(shots / "a.png", "image");
  write_file(shots / "notes.txt", "any file of the folder goes by its name");
  const Refusal invalid{base::ErrorKind::InvalidConfig, "Invalid screenshot name"};
  for (const std::string name : {"../options.txt", "sub/a.png", "sub\\a.png", "..", "a..png"}) {
    expect_refusal(delete_instance_screenshot("abc", name), invalid, name);
  }
  expect_refusal(delete_instance_screenshot("abc", "none.png"),
                 {base::ErrorKind::NotFound, "Screenshot not found: none.png"}, "unknown");

  ASSERT_TRUE(delete_instance_screenshot("abc", "a.png"));
  ASSERT_TRUE(delete_instance_screenshot("abc", "notes.txt"));
  EXPECT_FALSE(fs::exists(shots / "a.png"));
  // The empty name names the folder itself, which is never removed.
  expect_refusal(delete_instance_screenshot("abc", ""), {base::ErrorKind::Io, ""}, "empty name");
  EXPECT_TRUE(fs::is_directory(shots));
  fs::remove(shots);
  expect_refusal(delete_instance_screenshot("abc", ""), {base::ErrorKind::NotFound, "Screenshot not found: "},
                 "empty name without folder");
}

TEST_F(InstanceFiles, UnknownInstanceIsReportedBeforeAnyPathIsLookedAt) {
  const Refusal missing{base::ErrorKind::InstanceNotFound, "nope"};
  expect_refusal(resolve_instance_file("nope", "../x"), missing, "resolve");
  expect_refusal(resolve_instance_folder("nope", "../x"), missing, "folder");
  expect_refusal(open_folder_in_vscode("nope", desktop_.finder(), desktop_.starter()), missing, "vscode");
  expect_refusal(list_instance_screenshots("nope"), missing, "list");
  expect_refusal(delete_instance_screenshot("nope", "../x"), missing, "delete");
  EXPECT_EQ(desktop_.lookups, 0);
}

}  // namespace
}  // namespace corvane::instances
