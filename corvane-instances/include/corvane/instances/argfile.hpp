// SPDX-License-Identifier: MIT
// Java argument files for long command lines: above a safe length the
// arguments go into a file that Java reads itself ("@" + path). The file holds
// the access token, so only the user can read it, and it is removed as soon as
// Java has read it, or at once when the start fails.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/platform/process.hpp"

namespace corvane::instances {

inline constexpr std::size_t kSafeCommandLineLimit = 28000;

// Characters of the program text, plus each argument's characters plus 3, plus 8.
std::size_t estimate_command_line_length(const platform::ProcessSpec& command);

// One line per argument, each ended by a line feed. An argument holding a space
// or a double quote is written in double quotes with its backslashes doubled
// and its double quotes escaped, since Java's reader treats a backslash inside
// quotes as an escape; any other argument is written as it is.
std::string launch_argfile_text(const std::vector<std::string>& args);

// "launch_args.txt" and "launch_args-<anything>.txt": files of earlier launches.
bool is_stale_argfile_name(std::string_view name);
// Removes the argument files earlier launches left in the instance folder;
// never fails.
void remove_stale_argfiles(const std::filesystem::path& instance_dir);

class LaunchArgfile {
 public:
  // Writes the arguments of `command` to "launch_args-<ms>.txt" in the instance
  // folder (readable by the user only) and changes `command` to run the same
  // program with the single argument "@" + the file's path.
  static base::Result<LaunchArgfile> write(platform::ProcessSpec& command,
                                           const std::filesystem::path& instance_dir);

  LaunchArgfile(LaunchArgfile&&) noexcept;
  LaunchArgfile& operator=(LaunchArgfile&&) = delete;
  // A file never released (the start failed before the spawn) is removed here.
  ~LaunchArgfile();

  const std::filesystem::path& path() const { return path_; }

  // After the spawn: removes the file at once when the process did not start;
  // otherwise once Java has closed it after reading, at the latest after
  // `limit`, on the blocking pool without waiting for it.
  void release(bool spawned, std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  LaunchArgfile(std::filesystem::path path, int watch_fd);
  std::filesystem::path path_;
  int watch_fd_ = -1;  // inotify descriptor watching the file's reads; -1 when none
  bool released_ = false;
};

}  // namespace corvane::instances
