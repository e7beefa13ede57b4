// SPDX-License-Identifier: MIT
// The checks that stored ids, names and Java paths pass where they come in
// and again where they become part of a path or a program to run. A record
// written before these checks existed, or edited by hand, must not lead the
// launcher outside its folders, so the path builders repeat them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "corvane/base/error.hpp"

namespace corvane::base {

// Real ids are short ("1.20.1-forge-47.2.0", "24w14a", "rd-132211"); the
// bound leaves ample room for the longest custom version names.
inline constexpr std::size_t kMaxIdBytes = 128;
// Names the user types (instances, groups, players), in characters.
inline constexpr std::size_t kMaxNameChars = 256;
// An instance's notes, in characters.
inline constexpr std::size_t kMaxNotesChars = 64 * 1024;
// A Java program's path, in bytes (the longest path Linux accepts).
inline constexpr std::size_t kMaxJavaPathBytes = 4096;

// An id that names one file or folder: a game version, a loader version, an
// asset index, a snapshot or a report. It is non-empty, at most kMaxIdBytes,
// well-formed UTF-8 without control characters, and exactly one plain path
// component: no "/" or "\", not "." or "..", no drive prefix. Refused with
// InvalidConfig "Invalid {what}: ..." (`what` as "version id").
Status validate_path_id(std::string_view what, std::string_view id);
inline Status validate_version_id(std::string_view id) { return validate_path_id("version id", id); }
inline Status validate_loader_version(std::string_view id) { return validate_path_id("loader version", id); }

// A name the user gives: well-formed UTF-8, no control characters, at most
// kMaxNameChars characters. Whether it may be empty is the caller's rule.
// `what` starts the error text ("Instance name", "Group name").
Status validate_name(std::string_view what, std::string_view name);
// Notes: like a name, but line breaks and tabs are allowed and the bound is
// kMaxNotesChars.
Status validate_notes(std::string_view notes);

// The Java program a stored or given path names: an absolute path of at most
// kMaxJavaPathBytes, well-formed UTF-8 without control characters
// (InvalidConfig "Invalid Java path: ..." otherwise).
Result<std::filesystem::path> java_program_path(std::string_view path);

}  // namespace corvane::base
