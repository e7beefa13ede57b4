// SPDX-License-Identifier: MIT
// Small helpers shared by the features: short random ids, lenient versions
// and version ranges, safe file names and the checks that keep outside
// relative paths inside a folder. None of them logs.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::base {

// The 62 characters short ids are drawn from.
inline constexpr std::string_view ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// `length` characters of ALPHABET, uniformly drawn from the OS random source.
std::string gen_short_id(std::size_t length);
// A random version-4 UUID in lower-case hyphenated form.
std::string random_uuid_v4();

// The text as one URL component: ASCII letters, digits and "-._~" stay, every
// other byte becomes %XX (upper-case hex).
std::string percent_encode(std::string_view text);

// A Semantic Versioning 2.0.0 version.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers, empty when none
  std::string build;             // build metadata without its "+", empty when none

  bool operator==(const Version&) const = default;
};

// Strict SemVer 2.0.0: three numeric parts without leading zeros, optional
// "-pre" and "+build", nothing else.
std::optional<Version> parse_semver(std::string_view text);

// SemVer precedence: build metadata never takes part.
std::strong_ordering compare_precedence(const Version& a, const Version& b);

// "1.2.3", "1.2.3-rc.1+build".
std::string to_string(const Version& v);

// Strict parse, then without leading "v"s, then with ".0" appended to a two-part text.
std::optional<Version> parse_semver_lenient(std::string_view text);

// Result of the version-range helpers. Invalid means the range or the version
// does not parse; each caller decides what that means for it.
enum class VersionMatch : std::uint8_t { Holds, DoesNotHold, Invalid };

// One comparator: "^1.2", "~1.2.3", ">=1.0", "<2", "1.20.x", "=1.2.3", "*".
VersionMatch version_matches_comparator(const Version& version, std::string_view comparator);

// A dependency range as mod authors write them: "*", alternatives joined by
// "||", Maven interval lists ("[1.0,2.0)"), or white-space separated comparators.
VersionMatch version_satisfies_range(std::string_view version_text, std::string_view range);

// True when `version` occurs in `text` not directly touching a digit or a dot.
bool contains_version_token(std::string_view text, std::string_view version);

// True when `text` starts with `prefix` and the prefix ends a word there.
bool starts_with_word(std::string_view text, std::string_view prefix);

// Replaces each of " * / : < > ? \ | by "_".
std::string sanitize_file_name(std::string_view name);

// Relative-path checks. Both "/" and "\" separate components, and drive
// ("C:") and UNC/device ("\\server\share", "\\?\") prefixes are refused on
// every platform, because such paths come from archives and peers made anywhere.
bool is_safe_relative_path(std::string_view path);      // non-empty, only names and "."
bool is_confined_relative_path(std::string_view path);  // the same, the empty path allowed
bool is_plain_file_name(std::string_view name);         // exactly one normal name

// `folder` joined with `name` by the platform's rule, as text.
std::string join_path_string(const std::filesystem::path& folder, std::string_view name);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// Outside input repeated in an error text is cut to this many bytes, so a huge
// argument never comes back as a huge error.
inline constexpr std::size_t kMaxEchoBytes = 256;
// The text itself when it is short enough; otherwise its first `max_bytes`
// bytes, cut before a character that would be split, and "…".
std::string capped_echo(std::string_view text, std::size_t max_bytes = kMaxEchoBytes);
// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t cp);
// Each character of well-formed UTF-8 text mapped to its lower case (simple
// Unicode case mapping of the C.UTF-8 locale); ill-formed bytes pass unchanged.
std::string to_lower_unicode(std::string_view text);
// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view text);
// A path as text, characters that can't be represented replaced by U+FFFD.
std::string path_to_string_lossy(const std::filesystem::path& path);

// Equal when ASCII letters are compared without regard to case.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

// Leading and trailing Unicode white space removed.
std::string_view trim_unicode(std::string_view text);
// The words of the text between runs of Unicode white space (no empty words).
std::vector<std::string_view> split_unicode_whitespace(std::string_view text);

}  // namespace corvane::base
