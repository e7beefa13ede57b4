// SPDX-License-Identifier: MIT
#include "corvane/game/java_download.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <mutex>
#include <thread>

#include "corvane/base/hash.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/game/java_detect.hpp"
#include "corvane/game/java_store.hpp"
#include "corvane/testing/game_fixture.hpp"
#include "corvane/testing/http_server.hpp"

namespace corvane::game {
namespace {

namespace fs = std::filesystem;
using testing::exec_sql;
using testing::TempDir;
using testing::write_file;

struct TarEntry {
  std::string path;
  std::string body;  // file contents
  int mode = 0644;
  std::optional<std::string> link;  // makes the entry a symbolic link
  bool directory = false;
};

TarEntry file(std::string path, std::string body, int mode = 0644) {
  return {std::move(path), std::move(body), mode, std::nullopt, false};
}
TarEntry folder(std::string path) { return {std::move(path), "", 0755, std::nullopt, true}; }
TarEntry symlink(std::string path, std::string target) {
  return {std::move(path), "", 0777, std::move(target), false};
}

// A gzip-compressed tar made in memory with libarchive.
std::string make_tar_gz(const std::vector<TarEntry>& entries) {
  std::vector<char> buffer(1 << 20);
  size_t used = 0;
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const TarEntry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    if (e.link) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, e.link->c_str());
      archive_entry_set_perm(entry, 0777);
    } else if (e.directory) {
      archive_entry_set_filetype(entry, AE_IFDIR);
      archive_entry_set_perm(entry, 0755);
    } else {
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_perm(entry, e.mode);
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.body.size()));
    }
    archive_write_header(a, entry);
    if (!e.link && !e.directory) archive_write_data(a, e.body.data(), e.body.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

std::string fake_java_body(const std::string& version) {
  return "#!/bin/sh\necho 'openjdk version \"" + version + "\" 2024-01-16' >&2\n";
}

std::string sha256_hex(const std::string& data, const fs::path& scratch) {
  write_file(scratch, data);
  return *base::sha256_file_hex(scratch);
}

class RecordingSink : public download::DownloadProgressSink {
 public:
  void report(const download::DownloadProgress& progress) override {
    std::lock_guard lock(mutex_);
    names_.push_back(progress.name);
  }
  std::vector<std::string> names() const {
    std::lock_guard lock(mutex_);
    return names_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> names_;
};

// Answers release queries and archive downloads on 127.0.0.1 from what each
// test puts into `releases` and `files`.
class AdoptiumFixture {
 public:
  AdoptiumFixture() {
    server_.Get(R"(/v3/assets/latest/(\d+)/hotspot)",
                [this](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(mutex_);
                  queries.push_back(req.path + "?" + query_of(req));
                  auto found = releases.find(req.matches[1]);
                  if (found == releases.end()) {
                    res.status = 500;
                    return;
                  }
                  res.set_content(found->second, "application/json");
                });
    server_.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      auto found = files.find(req.matches[1]);
      if (found == files.end()) {
        res.status = 404;
        return;
      }
      res.set_content(found->second, "application/gzip");
    });
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = corvane::testing::serve_in_background(server_);
  }
  ~AdoptiumFixture() {
    server_.stop();
    thread_.join();
  }

  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

  // One release with the given binaries ({os, arch, image, name, checksum}).
  void serve_release(const std::string& major, const std::string& binaries_json) {
    std::lock_guard lock(mutex_);
    releases[major] = R"([{"binary":)" + binaries_json + R"(,"release_name":"jdk-)" + major + R"("}])";
  }
  std::string binary_json(const std::string& os, const std::string& arch, const std::string& image,
                          const std::string& name, const std::optional<std::string>& checksum) const {
    return R"({"architecture":")" + arch + R"(","image_type":")" + image + R"(","os":")" + os +
           R"(","package":{"link":")" + url("/files/" + name) + R"(","name":")" + name + R"(","checksum":)" +
           (checksum ? "\"" + *checksum + "\"" : "null") + "}}";
  }

  std::map<std::string, std::string> releases;
  std::map<std::string, std::string> files;
  std::vector<std::string> queries;

 private:
  static std::string query_of(const httplib::Request& req) {
    std::string out;
    for (const char* key : {"architecture", "os", "image_type"}) {
      if (!out.empty()) out += "&";
      out += std::string(key) + "=" + req.get_param_value(key);
    }
    return out;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
};

class JavaDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::testing::process_data_root();
    data_dir = base::base_dir();
    exec_sql("DELETE FROM java_installations; DELETE FROM settings WHERE key LIKE 'active_java_%';");
    std::error_code ec;
    fs::remove_all(base::java_dir(), ec);
    source.api_base = server.url("/v3");
    source.policy.max_attempts = 1;
    source.policy.base_delay = std::chrono::milliseconds(1);
  }

  download::DownloadManager manager() {
    download::DownloadConfig config;
    config.stall_timeout = std::chrono::milliseconds(500);
    config.retry_base_delay_ms = 1;
    config.max_retries = 0;
    // The mirror copies point at a closed port: only the package link answers.
    return download::DownloadManager(sink, download::MirrorTable("127.0.0.1:9", "127.0.0.1:9"), config);
  }

  // Serves `archive` as the only Linux x64 JDK of the major.
  void serve_archive(const std::string& major, const std::string& name, const std::string& archive) {
    server.files[name] = archive;
    server.serve_release(
        major, server.binary_json("linux", "x64", "jdk", name, sha256_hex(archive, scratch / name)));
  }

  base::Result<fs::path> download(std::uint32_t major, const base::rt::CancellationToken& token = {}) {
    return download_java_runtime(major, manager(), token, std::nullopt, source);
  }

  fs::path data_dir;
  AdoptiumFixture server;
  AdoptiumSource source;
  TempDir scratch;
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
};

TEST_F(JavaDownloadTest, DownloadsUnpacksAndRegistersTheRuntime) {
  serve_archive(
      "17", "OpenJDK17U-jdk_x64_linux.tar.gz",
      make_tar_gz({folder("jdk-17.0.9+9"), file("jdk-17.0.9+9/bin/java", fake_java_body("17.0.9"), 0755),
                   symlink("jdk-17.0.9+9/lib/current", "../bin"),
                   file("jdk-17.0.9+9/release", "JAVA_VERSION=\"17.0.9\"\n")}));

  auto java = download(17);
  ASSERT_TRUE(java) << java.error().display();
  const fs::path target = base::java_dir() / "java-17";
  EXPECT_EQ(*java, target / "jdk-17.0.9+9/bin/java");
  EXPECT_EQ(get_java_version(*java), "17.0.9");  // unpacked with its executable bit
  EXPECT_TRUE(fs::is_symlink(target / "jdk-17.0.9+9/lib/current"));
  EXPECT_FALSE(fs::exists(target / "OpenJDK17U-jdk_x64_linux.tar.gz"));
  ASSERT_EQ(server.queries.size(), 1U);
  EXPECT_EQ(server.queries[0], "/v3/assets/latest/17/hotspot?architecture=x64&os=linux&image_type=jdk");
  EXPECT_FALSE(sink->names().empty());
  EXPECT_EQ(sink->names().back(), "Java 17");

  auto rows = read_java_installations();
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1U);
  EXPECT_EQ(rows->at(0).path, java->string());
  EXPECT_EQ(rows->at(0).vendor, "Adoptium");
  EXPECT_EQ(rows->at(0).architecture, "x64");
  EXPECT_TRUE(rows->at(0).is_auto_installed);

  // A second run downloads again into the same folder and keeps one row.
  auto again = download(17);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *java);
  EXPECT_EQ(read_java_installations()->size(), 1U);
}

TEST_F(JavaDownloadTest, HostileArchiveWritesNothingOutsideTheTarget) {
  TempDir outside;
  serve_archive(
      "21", "OpenJDK21U-jdk_x64_linux.tar.gz",
      make_tar_gz({file("../evil.txt", "climbed"), file("jdk-21/../../escaped.txt", "climbed twice"),
                   file((outside / "absolute.txt").string(), "absolute"),
                   symlink("jdk-21/out-abs", outside.path().string()),
                   symlink("jdk-21/out-rel", "../../../.."),
                   file("jdk-21/out-abs/through.txt", "through the link"),
                   file("jdk-21/out-rel/through.txt", "through the link"),
                   file("jdk-21/bin/java", fake_java_body("21.0.1"), 0755)}));

  auto java = download(21);
  ASSERT_TRUE(java) << java.error().display();
  const fs::path target = base::java_dir() / "java-21";
  EXPECT_EQ(*java, target / "jdk-21/bin/java");
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_FALSE(fs::exists(base::java_dir() / "evil.txt"));
  EXPECT_FALSE(fs::exists(base::shared_dir() / "escaped.txt"));
  // The refused links are not made; the files behind them land in plain folders.
  EXPECT_FALSE(fs::is_symlink(target / "jdk-21/out-abs"));
  EXPECT_FALSE(fs::is_symlink(target / "jdk-21/out-rel"));
  EXPECT_TRUE(fs::is_regular_file(target / "jdk-21/out-abs/through.txt"));
  // Everything that was written lies inside the target folder.
  for (const auto& entry : fs::recursive_directory_iterator(data_dir)) {
    const fs::path rel = entry.path().lexically_relative(base::java_dir());
    if (!rel.empty() && *rel.begin() != ".." && rel != ".") {
      EXPECT_EQ(*rel.begin(), "java-21") << entry.path();
    }
  }
}

TEST_F(JavaDownloadTest, ReportsWhyNoRuntimeCouldBeChosen) {
  server.releases["8"] = "[]";
  server.serve_release("11", "[" + server.binary_json("linux", "x86", "jdk", "a.tar.gz", "ab") + "," +
                                 server.binary_json("linux", "x64", "jre", "b.tar.gz", "ab") + "," +
                                 server.binary_json("linux", "x64", "jdk", "c.tar.gz", std::nullopt) + "," +
                                 server.binary_json("linux", "x64", "jdk", "d\\\\e.tar.gz", "ab") + "]");
  const std::vector<std::pair<std::uint32_t, std::string>> cases = {
      {8, "No Java 8 releases found for linux/x64"},
      {11, "No compatible Java 11 binary found for linux/x64"},
  };
  for (const auto& [major, text] : cases) {
    auto java = download(major);
    ASSERT_FALSE(java);
    EXPECT_EQ(java.error().code(), "JAVA_NOT_FOUND");
    EXPECT_EQ(java.error().text, text);
  }
  auto failed = download(16);  // the server answers 500
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code(), "JAVA_NOT_FOUND");
  EXPECT_TRUE(failed.error().text.starts_with(
      "Failed to download Java 16 — check your internet connection and try again. Error: "))
      << failed.error().text;
  EXPECT_FALSE(fs::exists(base::java_dir()));
}

TEST_F(JavaDownloadTest, CancelledTokenStopsBeforeAnyFolderIsMade) {
  serve_archive("17", "jdk.tar.gz", make_tar_gz({file("jdk/bin/java", fake_java_body("17"), 0755)}));
  base::rt::CancellationToken token;
  token.cancel();
  auto java = download(17, token);
  ASSERT_FALSE(java);
  EXPECT_EQ(java.error().code(), "CANCELLED");
  EXPECT_EQ(server.queries.size(), 1U);
  EXPECT_FALSE(fs::exists(base::java_dir() / "java-17"));
}

TEST_F(JavaDownloadTest, ChecksumMismatchAndBrokenArchivesFail) {
  server.files["jdk.tar.gz"] = make_tar_gz({file("jdk/bin/java", fake_java_body("17"), 0755)});
  server.serve_release("17", server.binary_json("linux", "x64", "jdk", "jdk.tar.gz", std::string(64, 'a')));
  // The mirrors are tried after the mismatch; whichever failure comes last, nothing is kept.
  auto mismatch = download(17);
  ASSERT_FALSE(mismatch);
  EXPECT_FALSE(fs::exists(base::java_dir() / "java-17/jdk.tar.gz"));
  EXPECT_FALSE(fs::exists(base::java_dir() / "java-17/jdk"));

  serve_archive("18", "broken.tar.gz", "this is not a gzip stream");
  auto broken = download(18);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().code(), "IO_ERROR");
  EXPECT_FALSE(fs::exists(base::java_dir() / "java-18"));

  serve_archive("19", "empty.tar.gz", make_tar_gz({file("jdk/readme.txt", "no runtime here")}));
  auto empty = download(19);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text, "Could not find java executable in extracted archive");
  EXPECT_TRUE(fs::exists(base::java_dir() / "java-19/jdk/readme.txt"));
  EXPECT_TRUE(read_java_installations()->empty());
}

TEST_F(JavaDownloadTest, InstalledLookupPrefersAnExistingActiveThenRegisteredRuntime) {
  TempDir dir;
  write_file(dir / "hand/bin/java", "");
  write_file(dir / "auto/bin/java", "");
  ASSERT_TRUE(upsert_java_installation({"17", (dir / "gone/bin/java").string(), "Adoptium", "x64", true}));
  ASSERT_TRUE(upsert_java_installation({"17", (dir / "hand/bin/java").string(), "Unknown", "x86_64", false}));
  EXPECT_EQ(**find_installed_java(17), dir / "hand/bin/java");
  EXPECT_FALSE(*find_installed_java(21));

  ASSERT_TRUE(upsert_java_installation({"17", (dir / "auto/bin/java").string(), "Adoptium", "x64", true}));
  EXPECT_EQ(**find_installed_java(17), dir / "auto/bin/java");
  ASSERT_TRUE(set_active_java(17, (dir / "missing/java").string()));
  EXPECT_EQ(**find_installed_java(17), dir / "auto/bin/java");
  ASSERT_TRUE(set_active_java(17, (dir / "hand/bin/java").string()));
  EXPECT_EQ(**find_installed_java(17), dir / "hand/bin/java");
}

TEST_F(JavaDownloadTest, EnsureUsesAnInstalledRuntimeAndDownloadsOnlyWhenNoneFits) {
  TempDir dir;
  write_file(dir / "jdk17/bin/java", "");
  ASSERT_TRUE(
      upsert_java_installation({"17", (dir / "jdk17/bin/java").string(), "Unknown", "x86_64", false}));
  auto installed = ensure_java_for_version("1.20.1", manager(), {}, std::nullopt, source);
  ASSERT_TRUE(installed);
  EXPECT_EQ(*installed, dir / "jdk17/bin/java");
  EXPECT_TRUE(server.queries.empty());

  serve_archive("21", "jdk21.tar.gz", make_tar_gz({file("jdk-21/bin/java", fake_java_body("21"), 0755)}));
  auto downloaded = ensure_java_for_version("1.20.5", manager(), {}, std::nullopt, source);
  ASSERT_TRUE(downloaded) << downloaded.error().display();
  EXPECT_EQ(*downloaded, base::java_dir() / "java-21/jdk-21/bin/java");
  EXPECT_EQ(server.queries.size(), 1U);
}

}  // namespace
}  // namespace corvane::game
