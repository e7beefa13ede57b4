// SPDX-License-Identifier: MIT
// Installing a game version into the shared folders: record, client or server
// JAR, libraries and natives JARs, and for clients the asset index, the asset
// objects and the virtual tree. Present files whose content checks out are
// kept; everything else is downloaded in one running batch.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/base/rt/cancellation.hpp"
#include "corvane/download/manager.hpp"
#include "corvane/game/version.hpp"
#include "corvane/platform/os.hpp"

namespace corvane::game {

// Downloads in flight at once within an install's batch (the user's number
// of parallel downloads bounds them too).
inline constexpr std::size_t kInstallDownloadLimit = 64;

base::Status install_version_files(std::string_view version_id, bool server,
                                   const download::DownloadManager& downloader,
                                   const std::optional<base::rt::CancellationToken>& cancel,
                                   const platform::GameOs& os = platform::game_os());

// Queues the artifact unless the destination already holds its content.
void queue_library_download(const std::filesystem::path& dest, std::string_view name,
                            const Artifact& artifact, std::vector<download::DownloadItem>& queue);

// The file's digest matches (kind by the expected text's length); false when
// it differs, the kind is unknown or the file can't be read.
bool file_matches_hash(const std::filesystem::path& path, std::string_view expected);

}  // namespace corvane::game
