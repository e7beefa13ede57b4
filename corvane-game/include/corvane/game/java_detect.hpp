// SPDX-License-Identifier: MIT
// Finding Java runtimes and learning what they are: the folders runtimes
// usually live in, the scan of those folders and of JAVA_HOME and PATH, the
// "-version" probe, the major version and vendor read from its text, and the
// search for the executable inside a freshly unpacked runtime.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"

namespace corvane::game {

// How long one "-version" probe may take.
inline constexpr std::chrono::milliseconds kJavaProbeTimeout{5000};

// The system's JVM folder, /opt and the launcher's own runtime folder, in
// that order; none is tested for existence.
std::vector<std::filesystem::path> java_search_roots();

// Executables under the roots (root/bin/java, root/java, and entry/bin/java
// for every folder directly inside a root), then under JAVA_HOME, then in each
// PATH piece; each path once, in discovery order.
std::vector<std::filesystem::path> find_java_executables(std::span<const std::filesystem::path> roots);
std::vector<std::filesystem::path> find_java_executables();

// The quoted version text of the first standard-error line that holds
// "version" and a double quote; none when the program can't be run, prints no
// such line or runs past `timeout`.
std::optional<std::string> get_java_version(const std::filesystem::path& java_path,
                                            std::chrono::milliseconds timeout = kJavaProbeTimeout);

// "17.0.2" gives 17, "1.8.0_292" gives 8.
std::optional<std::uint32_t> parse_java_major(std::string_view version);

// "Adoptium", "OpenJDK", "Oracle", ... by the words the text contains.
std::optional<std::string> detect_java_vendor(std::string_view text);

// The executable of an unpacked runtime: the usual places first, then the
// first entry named exactly like the executable anywhere below the folder.
base::Result<std::filesystem::path> find_java_in_extracted(const std::filesystem::path& folder);

}  // namespace corvane::game
