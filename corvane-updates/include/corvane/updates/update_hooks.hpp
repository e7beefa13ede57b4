// SPDX-License-Identifier: MIT
// The two hooks of every update-endpoint check: the HTTP client's time-outs
// and the rule that decides whether an offered release is an update.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/net/client.hpp"

namespace corvane::updates {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;
  std::vector<std::string> build;

  // "1.4.2-beta.3+build.7"; none when the text is no such version.
  static std::optional<Version> parse(std::string_view text);
};

// Major, minor, patch by value; then the pre-release part by semantic-version
// precedence; then the build metadata, which this order does not ignore
// (digits by value, fewer leading zeros below, an empty part below any).
std::strong_ordering compare_versions(const Version& a, const Version& b);

// Connect time-out 4 s, read time-out 30 s; everything else unchanged.
base::net::ClientSettings configure_update_client(base::net::ClientSettings settings);

// True when `offered` ranks above `installed` and is no pre-release unless
// `allow_prerelease` lets those through.
bool accept_update_version(const Version& installed, const Version& offered, bool allow_prerelease);

}  // namespace corvane::updates
