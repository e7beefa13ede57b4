// SPDX-License-Identifier: MIT
// A vanilla version of the usual shape served from Debian's nginx on a free
// 127.0.0.1 port, and the real program started headless with a private home
// and data folder whose endpoint settings point at that server, ready to
// install it: a version manifest, the version record, an asset index, a 20 MB
// client jar, 20 libraries of 5-30 MB and 3,000 asset objects of 1-50 KB.
#pragma once

#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/testing/files.hpp"
#include "corvane/testing/program.hpp"

namespace corvane::bench {

// nginx from the distribution on a loopback port, serving one folder with
// sendfile and keep-alive, writing nothing but errors.
class Nginx {
 public:
  Nginx() = default;
  ~Nginx();
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;

  bool start(const std::filesystem::path& prefix, const std::filesystem::path& served);
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

class InstallFixture {
 public:
  static constexpr std::string_view kVersion = "1.20.1";

  struct Served {
    std::string url_path;         // "/maven/..." under the server's root
    std::filesystem::path local;  // where the install puts it, relative to the data folder
  };

  // Starts nginx, writes the served version, starts `executable` against it
  // and gives it a Java for the version and the version list; false, with
  // the reason on stderr, when any of it failed.
  bool prepare(const char* executable);

  // Removes the last install and its files and syncs, so that no install
  // pays for the one before it.
  void clear();

  // `create_instance` of the version until "instance-created"; false when it
  // was refused, failed or took more than five minutes.
  bool install();

  testing::Program& program() { return program_; }
  const std::vector<Served>& files() const { return files_; }
  const std::string& base_url() const { return base_url_; }
  // The private folder everything lives in, removed at the end.
  const std::filesystem::path& root() const { return root_.path(); }

 private:
  std::filesystem::path data_dir() const;
  nlohmann::json serve(std::string url_path, std::string_view body, std::filesystem::path local);
  void generate();

  testing::TempDir root_;
  std::filesystem::path served_ = root_ / "served";
  Nginx nginx_;
  std::string base_url_;
  std::vector<Served> files_;
  testing::Program program_{root_ / "program"};
  std::optional<std::string> instance_id_;
};

}  // namespace corvane::bench
