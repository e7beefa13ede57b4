// SPDX-License-Identifier: MIT
// What the outside-edit watch of a co-op build remembers between two looks
// at the build: the watched text files and the texts it keeps of them, so
// that an edit made on the host's disk can be shown with its old text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace corvane::p2p {

// One watched file as last seen.
struct FileStamp {
  std::string hash;  // SHA-256 of the bytes, lower-case hex
  std::uint64_t size = 0;
  std::optional<std::filesystem::file_time_type> modified;
};

// Texts are kept up to this many bytes in total.
inline constexpr std::uint64_t kOutsideTextBudget = 8 * 1024 * 1024;

struct OutsideEditBaseline {
  // By relative path ("config/a.toml"), in path order.
  std::map<std::string, FileStamp> files;
  // Relative path -> the file's text.
  std::map<std::string, std::string> texts;
};

// Drops the texts of files no longer watched, then keeps texts in path order
// while their total stays within the budget; the text that goes over it and
// every text after it are dropped, even one that would still fit, so the
// files earliest in path order are the ones whose texts survive.
void prune_text_cache(OutsideEditBaseline& baseline);

}  // namespace corvane::p2p
