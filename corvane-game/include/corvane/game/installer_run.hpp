// SPDX-License-Identifier: MIT
// Running a Forge or NeoForge installer jar offline inside an instance
// folder: the download and checks of the jar, the folder prepared with what
// the installer would otherwise fetch, the Java process under a time limit and
// the operation's cancellation, its output turned into progress texts, and the
// tidy-up afterwards.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/base/rt/cancellation.hpp"
#include "corvane/game/loader_install.hpp"

namespace corvane::game {

inline constexpr std::chrono::seconds INSTALLER_TIMEOUT{600};
inline constexpr std::size_t OUTPUT_TAIL_LINES = 60;
// Installer files smaller than this are broken downloads (error pages).
inline constexpr std::uint64_t kMinInstallerSize = 1'000'000;

struct InstallerRunRequest {
  std::string installer_url;
  // Placed after "-jar" and the jar's path.
  std::vector<std::string> args;
  // "Forge" or "NeoForge"; part of every message.
  std::string label;
  // The jar's file name inside the instance folder.
  std::string installer_file_name;
  std::string game_version;
  // Write launcher_profiles.json before the run, remove it after a success.
  bool write_launcher_profiles = false;
  // Fetch the installer's libraries into <dir>/libraries first.
  bool predownload_libraries = false;
  // Copy the vanilla version files and libraries into the instance first.
  bool prepare_vanilla = false;
  // The jar is already in place: no checksum lookup, no download.
  bool installer_downloaded = false;
};

// Downloads (unless already there), validates, prepares, runs and tidies up.
// `timeout` bounds the installer process; callers other than tests keep the
// default.
base::Status run_loader_installer(std::string_view instance_id, const InstallerRunRequest& request,
                                  const LoaderInstaller& installer, const base::rt::CancellationToken& cancel,
                                  std::chrono::seconds timeout = INSTALLER_TIMEOUT);

// The published SHA-1 of the file at `url` ("{url}.sha1"), lower case; none
// when it can't be had.
std::optional<std::string> fetch_official_sha1(std::string_view url, std::string_view label);

// Refuses (and deletes, where the file can't be an installer at all) a
// downloaded installer that is too small, not a jar, or a damaged archive.
base::Status validate_installer_jar(const std::filesystem::path& path, std::string_view label);

// Makes sure the vanilla files exist in the shared folders and copies the
// version record, the client jar and the vanilla libraries into `dir`.
base::Status prepare_vanilla_for_installer(std::string_view game_version, const std::filesystem::path& dir,
                                           const LoaderInstaller& installer);

// The minimal launcher_profiles.json an installer looks for, with a fresh
// client token.
std::string launcher_profiles_text();

// Adds " nogui" to the java line of a server start script; never fails.
void inject_nogui_into_run_script(const std::filesystem::path& path);

// The last lines of one output stream.
class InstallerOutputTail {
 public:
  void push(std::string line);
  // Oldest first, each line followed by "\n".
  std::string text() const;

 private:
  std::deque<std::string> lines_;
};

// The progress text an installer output line stands for, or none; a text
// equal to `last` is not repeated, a new one becomes `last`.
std::optional<std::string> installer_progress_message(std::optional<std::string>& last,
                                                      std::string_view label, std::string_view line);

// Reads one of the installer's streams line by line: logs each line, keeps
// the tail and, for standard output, reports progress texts. The first line
// that is not UTF-8 ends the reading, as a failed read does.
class InstallerStreamReader {
 public:
  // Standard output when `progress` is set, standard error otherwise.
  InstallerStreamReader(std::string label, std::string instance_id, const LoaderInstaller* progress);
  void line(std::string_view text);
  std::string tail_text() const { return tail_.text(); }

 private:
  std::string label_;
  std::string instance_id_;
  const LoaderInstaller* progress_;
  std::optional<std::string> last_message_;
  InstallerOutputTail tail_;
  bool ended_ = false;
};

}  // namespace corvane::game
