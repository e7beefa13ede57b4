// SPDX-License-Identifier: MIT
// What the loader installer tests share: a loader and Maven server on
// 127.0.0.1 (the game services fixture), a recording progress sink, a quick
// download manager, and a real installer jar compiled from a tiny Java
// program that writes what the real installers write.
#pragma once

#include <fmt/format.h>
#include <zip.h>

#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "corvane/base/endpoints.hpp"
#include "corvane/game/loader_install.hpp"
#include "corvane/game/loader_records.hpp"
#include "corvane/testing/game_fixture.hpp"

namespace corvane::game::testing {

// The versions of loader entries in their order, an unstable one marked "?".
inline std::vector<std::string> stable_marked(const std::vector<FabricLoader>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.version + (e.stable ? "" : "?"));
  return out;
}

class RecordingSink : public InstallProgressSink {
 public:
  void report(const std::string& instance_id, const std::string& message) override {
    std::lock_guard lock(mutex_);
    messages_.push_back(instance_id + ": " + message);
  }
  std::vector<std::string> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
};

class NoDownloadProgress : public download::DownloadProgressSink {
 public:
  void report(const download::DownloadProgress&) override {}
};

// Downloads from the fixture fail at once instead of retrying.
inline LoaderInstaller quick_installer(std::shared_ptr<RecordingSink> sink) {
  download::DownloadConfig config;
  config.stall_timeout = std::chrono::seconds(5);
  config.retry_base_delay_ms = 1;
  config.max_retries = 0;
  return LoaderInstaller{
      download::DownloadManager(std::make_shared<NoDownloadProgress>(), download::MirrorTable(), config),
      std::move(sink)};
}

// Points the loader services and the Forge and NeoForge repositories at the
// fixture. Repositories are told apart by host, so the Fabric and Quilt ones
// get hosts of their own that never answer; the mirror and Maven Central stay
// off, so a library is fetched from its own address or its loader's repository.
inline void point_loader_endpoints_at(const GameServices& services) {
  namespace ep = base::endpoints;
  set_setting(ep::kFabricMeta, services.url("/fabric/v2"));
  set_setting(ep::kQuiltMeta, services.url("/quilt/v3"));
  set_setting(ep::kFabricMaven, "http://fabric-maven.invalid");
  set_setting(ep::kQuiltMaven, "http://quilt-maven.invalid");
  set_setting(ep::kForgeMaven, services.url("/forge-maven"));
  set_setting(ep::kForgeFiles, "http://forge-files.invalid");
  set_setting(ep::kNeoForgeMaven, services.url("/neoforge-maven"));
  set_setting(ep::kGameLibraries, services.url("/libraries"));
  set_setting(ep::kMavenMirror, "");
  set_setting(ep::kMavenCentral, "");
  set_setting(ep::kMavenCentralAlt, "");
}

// The installer program: in the instance folder it writes run scripts for a
// server, or for a client the version folder named by its "fake-id.txt"
// entry holding its own "version.json". CORVANE_FAKE_INSTALLER=fail prints
// 100 lines and exits 1, =hang sleeps.
constexpr std::string_view kInstallerSource = R"(
import java.io.*;
import java.nio.charset.StandardCharsets;
import java.nio.file.*;
public class Installer {
  static String resource(String name) throws IOException {
    try (InputStream in = Installer.class.getResourceAsStream("/" + name)) {
      return new String(in.readAllBytes(), StandardCharsets.UTF_8).trim();
    }
  }
  public static void main(String[] args) throws Exception {
    String mode = System.getenv("CORVANE_FAKE_INSTALLER");
    if ("hang".equals(mode)) Thread.sleep(60000);
    if ("fail".equals(mode)) {
      for (int i = 1; i <= 100; i++) System.out.println("line " + i);
      System.err.println("Processor failed");
      System.exit(1);
    }
    System.out.println("Downloading libraries");
    System.out.println("Downloading libraries");
    System.out.println("MESSAGE: Patching client jar");
    System.err.println("a warning");
    Path dir = Paths.get("").toAbsolutePath();
    if (args[0].equals("--installServer")) {
      Files.writeString(dir.resolve("run.sh"), "#!/bin/sh\njava @user_jvm_args.txt @libraries/args.txt \"$@\"");
      Files.writeString(dir.resolve("run.bat"), "@echo off\r\njava @user_jvm_args.txt %*\r\npause\r\n");
      return;
    }
    if (!Files.exists(dir.resolve("launcher_profiles.json"))) System.exit(3);
    Path target = Paths.get(args[1]);
    String id = resource("fake-id.txt");
    Path folder = target.resolve("versions").resolve(id);
    Files.createDirectories(folder);
    Files.writeString(folder.resolve(id + ".json"), resource("version.json"));
    Files.writeString(folder.resolve(id + ".jar"), "patched");
    Files.writeString(dir.resolve("installed.txt"), String.join(" ", args));
  }
}
)";

// Adds entries to a jar, the padding stored so the file stays large.
inline void add_jar_entries(const fs::path& jar,
                            const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  zip_t* archive = zip_open(jar.c_str(), 0, &error);
  if (archive == nullptr) std::abort();
  for (const auto& [name, content] : entries) {
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    const zip_int64_t index =
        zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) std::abort();
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  if (zip_close(archive) != 0) std::abort();
}

inline std::string random_bytes(std::size_t size) {
  std::mt19937 generator(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xff);
  return bytes;
}

// The compiled installer program as a jar (built once per test program).
inline const std::string& installer_program_jar() {
  static const std::string bytes = [] {
    TempDir work;
    write_file(work / "Installer.java", kInstallerSource);
    const std::string command = fmt::format(
        "cd '{0}' && javac -d classes Installer.java && jar --create --file '{0}/installer.jar' "
        "--main-class Installer -C classes .",
        work.path().string());
    if (std::system(command.c_str()) != 0) std::abort();
    return read_file(work / "installer.jar");
  }();
  return bytes;
}

// A full installer: the program, its profile entries and padding that lifts
// it over the size an installer must at least have.
inline std::string installer_jar(const std::string& id, const std::string& install_profile,
                                 const std::string& version_json) {
  TempDir work;
  const fs::path jar = work / "installer.jar";
  write_file(jar, installer_program_jar());
  add_jar_entries(jar, {{"fake-id.txt", id},
                        {"install_profile.json", install_profile},
                        {"version.json", version_json},
                        {"padding.bin", random_bytes(1'000'000)}});
  return read_file(jar);
}

}  // namespace corvane::game::testing
