// SPDX-License-Identifier: MIT
// Where Java runtimes live on this operating system, what their files are
// called, and how the Adoptium service names the machine.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "corvane/platform/os.hpp"

namespace corvane::game {

inline constexpr std::string_view kSystemJvmFolder = "/usr/lib/jvm";
inline constexpr std::string_view kOptFolder = "/opt";

// The launcher inside a Java home ("bin/java").
inline std::filesystem::path java_binary() { return platform::game_os().java_executable; }
// Its file name ("java").
inline std::filesystem::path java_executable_name() { return java_binary().filename(); }
// PATH pieces are separated like classpath entries.
inline char path_list_separator() { return platform::game_os().classpath_separator.front(); }

// The service's own spellings: "mac" for osx, "x64" and "aarch64" for the
// architectures the game calls x86_64 and arm64.
inline std::string adoptium_os() {
  const std::string& name = platform::game_os().name;
  return name == "osx" ? "mac" : name;
}
inline std::string adoptium_arch() {
  const std::string& arch = platform::game_os().arch;
  if (arch == "x86_64") return "x64";
  if (arch == "arm64") return "aarch64";
  return arch;
}

}  // namespace corvane::game
