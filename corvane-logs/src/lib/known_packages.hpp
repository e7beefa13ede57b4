// SPDX-License-Identifier: MIT
// Which code a Java package belongs to, for the crash analysis' culprit
// search and its code-owner classifier alike.
#pragma once

#include <span>
#include <string_view>

namespace corvane::logs {

struct KnownPackage {
  std::string_view prefix;  // dotted segments, compared segment by segment
  std::string_view owner;   // a mod id, or "__minecraft__", "__loader_<name>__", "__library_<name>__"
};

// The published root packages of popular mods, the game and its loaders. The
// first row whose prefix fits a name decides; no row sits below a shorter
// prefix of an earlier row, so every row can decide.
std::span<const KnownPackage> known_packages();

}  // namespace corvane::logs
