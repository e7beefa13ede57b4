// SPDX-License-Identifier: MIT
// Where Java runtimes live on this operating system and what their files are called.
#pragma once

#include <string_view>

namespace corvane::game {

inline constexpr std::string_view kJavaExecutable = "java";
inline constexpr std::string_view kJavaBinary = "bin/java";
inline constexpr char kPathListSeparator = ':';
inline constexpr std::string_view kSystemJvmFolder = "/usr/lib/jvm";
inline constexpr std::string_view kOptFolder = "/opt";
// How the Adoptium service names this machine's operating system and architecture.
inline constexpr std::string_view kAdoptiumOs = "linux";
inline constexpr std::string_view kAdoptiumArch = "x64";

}  // namespace corvane::game
