// SPDX-License-Identifier: MIT
// Making a Java runtime of one major available: a registered runtime that is
// still on disk, or else the latest Adoptium JDK of that major, downloaded,
// verified, unpacked under shared/java/java-{major} and registered as a
// runtime the launcher installed itself. All calls block; callers run them on
// the worker pool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"
#include "corvane/base/net/retry.hpp"
#include "corvane/base/rt/cancellation.hpp"
#include "corvane/download/manager.hpp"

namespace corvane::game {

using base::Result;
using base::Status;

// Where release lists are asked for.
struct AdoptiumSource {
  // The API base including its "/v3" segment, without a trailing "/".
  std::string api_base;
  base::net::RetryPolicy policy{};
};

// The release request of one major for this machine's OS and architecture.
std::string adoptium_release_url(std::string_view api_base, std::uint32_t major);

// The pinned runtime of the major when its file exists, else the first
// registered one that exists (self-installed first); none when none does.
Result<std::optional<std::filesystem::path>> find_installed_java(std::uint32_t major);

// Always downloads: asks for the latest release, fetches its archive through
// the download manager (checksum verified), unpacks it, finds the executable
// and registers it. Answers the executable's path.
Result<std::filesystem::path> download_java_runtime(std::uint32_t major,
                                                    const download::DownloadManager& downloads,
                                                    const base::rt::CancellationToken& cancel,
                                                    const std::optional<std::string>& operation_id,
                                                    const AdoptiumSource& source);

// The runtime a game version needs: an installed one of its major when there
// is one, else a fresh download.
Result<std::filesystem::path> ensure_java_for_version(std::string_view version_id,
                                                      const download::DownloadManager& downloads,
                                                      const base::rt::CancellationToken& cancel,
                                                      const std::optional<std::string>& operation_id,
                                                      const AdoptiumSource& source);

// A zip archive when the file name's extension is exactly "zip", otherwise a
// gzip-compressed tar. Entries land under `target` as stored; entries whose
// path is absolute or climbs out, and links that point out of `target`, are
// refused and skipped. Blocking.
Status unpack_java_archive(const std::filesystem::path& archive, const std::filesystem::path& target);

}  // namespace corvane::game
