// SPDX-License-Identifier: MIT
#include "corvane/base/atomic_write.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "corvane/testing/files.hpp"

namespace corvane::base {
namespace {

namespace fs = std::filesystem;
using corvane::testing::read_file;
using corvane::testing::TempDir;
using corvane::testing::write_file;

using Writer = Status (*)(const fs::path&, std::string_view);

struct NamedWriter {
  const char* name;
  Writer write;
};

const NamedWriter kWriters[] = {
    {"sync", static_cast<Writer>(&write_file_atomic_sync)},
    {"async", static_cast<Writer>(&write_file_atomic)},
};

std::vector<std::string> entry_names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicWrite, CreatesReplacesAndTruncatesLeavingNoTemporaryFile) {
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.name);
    TempDir dir;
    const fs::path target = dir / "a.json";
    ASSERT_TRUE(w.write(target, "a long first content").has_value());
    EXPECT_EQ(read_file(target), "a long first content");
    ASSERT_TRUE(w.write(target, "short").has_value());
    EXPECT_EQ(read_file(target), "short");
    ASSERT_TRUE(w.write(target, "").has_value());
    EXPECT_EQ(fs::file_size(target), 0u);
    const std::string binary("\0\xff\r\n", 4);
    ASSERT_TRUE(w.write(target, binary).has_value());
    EXPECT_EQ(read_file(target), binary);
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"a.json"});
  }
}

TEST(AtomicWrite, MissingFolderFailsWithoutCreatingAnything) {
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.name);
    TempDir dir;
    auto result = w.write(dir / "missing" / "a.json", "x");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ErrorKind::Io);
    EXPECT_EQ(result.error().io.kind, IoErrorKind::NotFound);
    EXPECT_TRUE(entry_names(dir.path()).empty());
  }
}

TEST(AtomicWrite, FolderAsTargetFailsAtTheRenameAndCleansUp) {
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.name);
    TempDir dir;
    fs::create_directory(dir / "target");
    write_file(dir / "target" / "inside.txt", "keep");
    auto result = w.write(dir / "target", "x");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ErrorKind::Io);
    EXPECT_EQ(result.error().io.kind, IoErrorKind::IsADirectory);
    EXPECT_EQ(read_file(dir / "target" / "inside.txt"), "keep");
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"target"});
  }
}

TEST(AtomicWrite, ConcurrentWritesToOneTargetEachLeaveOneWholeVersion) {
  TempDir dir;
  const fs::path target = dir / "shared.json";
  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  std::vector<std::string> contents;
  for (int t = 0; t < kThreads; ++t)
    contents.push_back(std::string(1000 + 100 * t, static_cast<char>('a' + t)));
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        auto result =
            t % 2 == 0 ? write_file_atomic_sync(target, contents[t]) : write_file_atomic(target, contents[t]);
        if (!result) ++failures[t];
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  auto final_content = read_file(target);
  EXPECT_NE(std::find(contents.begin(), contents.end(), final_content), contents.end());
  EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"shared.json"});
}

TEST(TempPathFor, NamesTheFileBesideItsTargetWithACountingSuffix) {
  const auto pid = std::to_string(::getpid());
  auto counter_of = [&](const fs::path& tmp, const std::string& name) {
    auto file = tmp.filename().string();
    const std::string head = "." + name + "." + pid + ".";
    EXPECT_TRUE(file.starts_with(head)) << file;
    EXPECT_TRUE(file.ends_with(".tmp")) << file;
    return std::stoull(file.substr(head.size(), file.size() - head.size() - 4));
  };
  auto first = temp_path_for("/data/F/a.json");
  EXPECT_EQ(first.parent_path(), "/data/F");
  auto n = counter_of(first, "a.json");
  auto second = temp_path_for("other.txt");
  EXPECT_EQ(second.parent_path(), "");
  EXPECT_EQ(counter_of(second, "other.txt"), n + 1);
  auto third = temp_path_for("/data/F/sub/..");
  EXPECT_EQ(third.parent_path(), "/data/F/sub/..");
  EXPECT_EQ(counter_of(third, "file"), n + 2);
  auto fourth = temp_path_for("/data/F/b.json/");
  EXPECT_EQ(fourth.parent_path(), "/data/F");
  EXPECT_EQ(counter_of(fourth, "b.json"), n + 3);
  EXPECT_TRUE(temp_path_for("/data/\xff.json").filename().string().starts_with(".\xEF\xBF\xBD.json."));
}

}  // namespace
}  // namespace corvane::base
